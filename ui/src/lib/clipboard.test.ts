import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CLIPBOARD_READ_UNAVAILABLE,
  CLIPBOARD_WRITE_UNAVAILABLE,
  type ClipboardLike,
  canReadClipboard,
  copyInputSelection,
  copySelectionWithin,
  cutInputSelection,
  insertAtSelection,
  readClipboardText,
  writeClipboardText,
} from './clipboard';

function fakeClipboard(initial = ''): ClipboardLike & { content: string } {
  const board = {
    content: initial,
    readText: vi.fn(async () => board.content),
    writeText: vi.fn(async (text: string) => {
      board.content = text;
    }),
  };
  return board;
}

function field(value: string, start: number, end: number): HTMLTextAreaElement {
  const element = document.createElement('textarea');
  element.value = value;
  document.body.append(element);
  element.setSelectionRange(start, end);
  return element;
}

afterEach(() => {
  document.body.innerHTML = '';
  document.getSelection()?.removeAllRanges();
});

describe('reading and writing', () => {
  it('writes the text and answers it, a missing text counting as empty', async () => {
    const board = fakeClipboard();
    await expect(writeClipboardText('abc', board)).resolves.toBe('abc');
    await expect(writeClipboardText(undefined, board)).resolves.toBe('');
    expect(board.writeText).toHaveBeenLastCalledWith('');
  });

  it('reports clipboards without the needed operation', async () => {
    await expect(writeClipboardText('x', {})).rejects.toThrow(CLIPBOARD_WRITE_UNAVAILABLE);
    await expect(readClipboardText({})).rejects.toThrow(CLIPBOARD_READ_UNAVAILABLE);
    expect(canReadClipboard({})).toBe(false);
    expect(canReadClipboard(undefined)).toBe(false);
    expect(canReadClipboard(fakeClipboard())).toBe(true);
  });

  it('passes on a refusal of the clipboard itself', async () => {
    const refusing: ClipboardLike = {
      writeText: () => Promise.reject(new Error('Permission denied')),
    };
    await expect(writeClipboardText('x', refusing)).rejects.toThrow('Permission denied');
  });
});

describe('copyInputSelection', () => {
  it.each([
    ['a selection copies the selected part', 2, 5, 'llo'],
    ['a caret copies the fallback', 3, 3, 'fallback'],
  ])('%s', async (_name, start, end, copied) => {
    const board = fakeClipboard();
    await copyInputSelection(field('hello world', start, end), 'fallback', board);
    expect(board.content).toBe(copied);
  });

  it('copies the fallback without an element', async () => {
    const board = fakeClipboard();
    await copyInputSelection(null, 'whole', board);
    expect(board.content).toBe('whole');
  });
});

describe('cutInputSelection', () => {
  it.each([
    ['a selection cuts the selected part', 2, 5, 'llo', 'he world'],
    ['a caret cuts the whole value', 3, 3, 'hello world', ''],
  ])('%s', async (_name, start, end, cut, rest) => {
    const board = fakeClipboard();
    await expect(
      cutInputSelection(field('hello world', start, end), 'hello world', board),
    ).resolves.toBe(rest);
    expect(board.content).toBe(cut);
  });

  it('keeps the value when the clipboard refuses the text', async () => {
    const refusing: ClipboardLike = { writeText: () => Promise.reject(new Error('denied')) };
    await expect(cutInputSelection(field('abc', 0, 3), 'abc', refusing)).rejects.toThrow('denied');
  });
});

describe('copySelectionWithin', () => {
  function selectText(start: Node, startOffset: number, end: Node, endOffset: number): Selection {
    const selection = document.getSelection() as Selection;
    selection.removeAllRanges();
    const range = document.createRange();
    range.setStart(start, startOffset);
    range.setEnd(end, endOffset);
    selection.addRange(range);
    return selection;
  }

  it('copies a selection lying inside the container', async () => {
    document.body.innerHTML = '<p id="before">SHA-256</p><p id="digest">abcdef0123</p>';
    const digest = document.getElementById('digest') as HTMLElement;
    const text = digest.firstChild as Node;
    const board = fakeClipboard();
    await copySelectionWithin(digest, 'abcdef0123', selectText(text, 2, text, 6), board);
    expect(board.content).toBe('cdef');
  });

  it('copies the whole value when the selection starts outside the container', async () => {
    document.body.innerHTML = '<p id="before">SHA-256</p><p id="digest">abcdef0123</p>';
    const digest = document.getElementById('digest') as HTMLElement;
    const before = document.getElementById('before')?.firstChild as Node;
    const board = fakeClipboard();
    await copySelectionWithin(
      digest,
      'abcdef0123',
      selectText(before, 1, digest.firstChild as Node, 3),
      board,
    );
    expect(board.content).toBe('abcdef0123');
  });

  it('copies the whole value without a selection', async () => {
    document.body.innerHTML = '<p id="digest">abcdef0123</p>';
    const board = fakeClipboard();
    await copySelectionWithin(document.getElementById('digest'), 'abcdef0123', null, board);
    expect(board.content).toBe('abcdef0123');
  });
});

describe('insertAtSelection', () => {
  it.each([
    ['at a caret in the middle', 3, 3, true, 'abcXYZdef'],
    ['over a selected range', 1, 4, true, 'aXYZef'],
    ['in place of everything without the focus', 3, 3, false, 'XYZ'],
  ])('inserts %s', (_name, start, end, focused, expected) => {
    const element = field('abcdef', start, end);
    expect(insertAtSelection(element, 'abcdef', 'XYZ', focused)).toBe(expected);
  });

  it('treats the focused element as having the focus by default', () => {
    const element = field('abcdef', 2, 2);
    element.focus();
    element.setSelectionRange(2, 2);
    expect(insertAtSelection(element, 'abcdef', '--')).toBe('ab--cdef');
    element.blur();
    expect(insertAtSelection(element, 'abcdef', '--')).toBe('--');
  });

  it('counts missing values as empty', () => {
    expect(insertAtSelection(null, undefined, undefined, true)).toBe('');
  });
});
