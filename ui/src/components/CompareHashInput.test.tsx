import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installClipboard, removeClipboard } from '../../test-utils/clipboard';
import { installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { CompareHashInput } from './CompareHashInput';

beforeEach(() => {
  installFakeCore();
});

afterEach(() => {
  removeClipboard();
});

function Harness({
  initial = '',
  onError = () => {},
}: {
  initial?: string;
  onError?: (m: string) => void;
}) {
  const [value, setValue] = useState(initial);
  return <CompareHashInput value={value} onChange={setValue} onError={onError} />;
}

const type = (text: string) =>
  fireEvent.change(screen.getByTestId('compare-input'), { target: { value: text } });

describe('hints', () => {
  it('names the 64-character candidates only once the 64th digit is typed', () => {
    render(<Harness />);
    type('a'.repeat(63));
    expect(screen.queryByTestId('compare-hint-length')).toBeNull();
    expect(screen.getByTestId('compare-hint-unknown-length')).toHaveTextContent(
      '63 hex characters: no algorithm has digests of this length',
    );
    type('a'.repeat(64));
    expect(screen.getByTestId('compare-hint-length')).toHaveTextContent(
      '64 hex characters (SHA-256, BLAKE3, SHA3-256, BLAKE2s-256, BLAKE2b-256, SHA-512/256, SM3)',
    );
    expect(screen.queryByTestId('compare-hint-disabled')).toBeNull();
    expect(screen.queryByTestId('compare-hint-unknown-length')).toBeNull();
  });

  it('adds the disabled hint only when every candidate is switched off', () => {
    const storage = new FakeStorage({
      sha256: 'false',
      sha3256: 'false',
      blake2s256: 'false',
      blake3: 'false',
    });
    render(<Harness initial={'b'.repeat(64)} />, { storage });
    expect(screen.getByTestId('compare-hint-disabled')).toHaveTextContent(
      'Disabled in Settings: SHA-256, BLAKE3, SHA3-256, BLAKE2s-256, BLAKE2b-256, SHA-512/256, SM3',
    );
  });

  it.each([
    ['g123', 'invalid'],
    ['0x0xAB', 'invalid'],
    ['abcdef0123', 'unknown-length'],
    ['   ', 'none'],
    ['0xDE:AD:BE:EF', 'length'],
    [`sha256:${'ab'.repeat(32)}`, 'length'],
    [`${'ab'.repeat(16)}  notes.txt`, 'length'],
    [`MD5 (notes.txt) = ${'ab'.repeat(16)}`, 'length'],
    ['sha256:abc', 'unknown-length'],
  ])('%j shows the %s hint', (text, hint) => {
    render(<Harness initial={text} />);
    for (const kind of ['invalid', 'length', 'unknown-length']) {
      expect(screen.queryByTestId(`compare-hint-${kind}`) !== null, kind).toBe(hint === kind);
    }
  });
});

describe('context menu', () => {
  it('pastes the clipboard text at the caret of the focused field', async () => {
    installClipboard('FF');
    render(<Harness initial="abcd" />);
    const field = screen.getByTestId('compare-input') as HTMLInputElement;
    field.focus();
    field.setSelectionRange(2, 2);
    fireEvent.contextMenu(field, { clientX: 5, clientY: 5 });
    await act(async () => {
      fireEvent.click(screen.getByTestId('context-menu-paste'));
    });
    expect(field.value).toBe('abFFcd');
  });

  it('offers Copy only while there is a value', () => {
    installClipboard('');
    render(<Harness />);
    fireEvent.contextMenu(screen.getByTestId('compare-input'), { clientX: 5, clientY: 5 });
    expect(screen.queryByTestId('context-menu-copy')).toBeNull();
    expect(screen.getByTestId('context-menu-paste')).toBeInTheDocument();
  });

  it('reports a refused clipboard', async () => {
    const board = installClipboard('');
    board.readText = vi.fn(() => Promise.reject(new Error('Read permission denied')));
    const onError = vi.fn();
    render(<Harness onError={onError} />);
    fireEvent.contextMenu(screen.getByTestId('compare-input'), { clientX: 5, clientY: 5 });
    await act(async () => {
      fireEvent.click(screen.getByTestId('context-menu-paste'));
    });
    expect(onError).toHaveBeenCalledWith('Read permission denied');
  });
});
