import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installClipboard, removeClipboard } from '../../test-utils/clipboard';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { TextHashPage } from './TextHashPage';

const CALCULATE = 'calculate_text_hash';
const EMPTY_MD5 = 'd41d8cd98f00b204e9800998ecf8427e';

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

afterEach(() => {
  removeClipboard();
});

const area = () => screen.getByTestId('text-input') as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(area(), { target: { value: text } });

async function pasteWithCaret(start: number, end: number) {
  area().focus();
  area().setSelectionRange(start, end);
  fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
  await act(async () => {
    fireEvent.click(screen.getByTestId('context-menu-paste'));
  });
}

describe('TextHashPage', () => {
  it('hashes the empty text and shows its digests', async () => {
    render(<TextHashPage />);
    expect(screen.queryByTestId('clear-button')).toBeNull();
    fireEvent.click(screen.getByTestId('calculate-button'));
    expect(core.last(CALCULATE).args.text).toBe('');
    await core.answer(core.last(CALCULATE), [{ type: 'MD5', hash: EMPTY_MD5 }]);
    expect(screen.getByTestId('digest')).toHaveTextContent(EMPTY_MD5);
    expect(screen.getByTestId('export-button')).toBeInTheDocument();
    expect(screen.queryByTestId('virustotal-button')).toBeNull();
    expect(screen.queryByTestId('stat-size')).toBeNull();
  });

  it('sends the text exactly as typed, untrimmed', () => {
    render(<TextHashPage />);
    type('  two\nlines \t');
    fireEvent.click(screen.getByTestId('calculate-button'));
    expect(core.last(CALCULATE).args.text).toBe('  two\nlines \t');
  });

  it('removes the results and the verdict as soon as the text changes', async () => {
    render(<TextHashPage />);
    type('abc');
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    fireEvent.change(screen.getByTestId('compare-input'), { target: { value: EMPTY_MD5 } });
    fireEvent.click(screen.getByTestId('calculate-button'));
    await core.answer(core.last(CALCULATE), {
      status: 'completed',
      hashes: [{ type: 'MD5', hash: EMPTY_MD5 }],
    });
    expect(screen.getByTestId('verdict')).toBeInTheDocument();
    type('abcd');
    expect(screen.queryByTestId('result-list')).toBeNull();
    expect(screen.queryByTestId('verdict')).toBeNull();
  });

  it('disables the input, hides Clear and Paste, and shows a loader while running', () => {
    installClipboard('x');
    render(<TextHashPage />);
    type('abc');
    fireEvent.click(screen.getByTestId('calculate-button'));
    expect(area()).toBeDisabled();
    expect(screen.queryByTestId('clear-button')).toBeNull();
    expect(screen.queryByTestId('calculate-button')).toBeNull();
    expect(screen.getByTestId('text-loader')).toBeInTheDocument();
    fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
    expect(screen.getByTestId('context-menu-copy')).toBeInTheDocument();
    expect(screen.queryByTestId('context-menu-paste')).toBeNull();
  });

  it.each([
    ['at a caret in the middle', 2, 2, 'heXYllo'],
    ['over a selected range', 1, 4, 'hXYo'],
  ])('pastes from the menu %s', async (_name, start, end, expected) => {
    installClipboard('XY');
    render(<TextHashPage />);
    type('hello');
    await pasteWithCaret(start, end);
    expect(area().value).toBe(expected);
  });

  it('replaces the whole text when the field has no focus', async () => {
    installClipboard('XY');
    render(<TextHashPage />);
    type('hello');
    fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
    await act(async () => {
      fireEvent.click(screen.getByTestId('context-menu-paste'));
    });
    expect(area().value).toBe('XY');
  });

  it('offers Paste only on an empty field', () => {
    installClipboard('XY');
    render(<TextHashPage />);
    fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
    expect(screen.queryByTestId('context-menu-copy')).toBeNull();
    expect(screen.getByTestId('context-menu-paste')).toBeInTheDocument();
  });

  it('copies the selection, or the whole text without one', async () => {
    const board = installClipboard();
    render(<TextHashPage />);
    type('hello world');
    area().setSelectionRange(6, 11);
    fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
    await act(async () => {
      fireEvent.click(screen.getByTestId('context-menu-copy'));
    });
    expect(board.content).toBe('world');
    area().setSelectionRange(3, 3);
    fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
    await act(async () => {
      fireEvent.click(screen.getByTestId('context-menu-copy'));
    });
    expect(board.content).toBe('hello world');
  });

  it('shows a clipboard failure in the error dialog', async () => {
    const board = installClipboard();
    board.readText = vi.fn(() => Promise.reject(new Error('Read permission denied')));
    render(<TextHashPage />);
    fireEvent.contextMenu(area(), { clientX: 10, clientY: 10 });
    await act(async () => {
      fireEvent.click(screen.getByTestId('context-menu-paste'));
    });
    expect(screen.getByRole('dialog')).toHaveTextContent('Read permission denied');
  });
});
