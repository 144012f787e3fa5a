import { vi } from 'vitest';

/** Installs a clipboard on navigator for one test; returns it and its removal. */
export function installClipboard(initial = '', { readable = true } = {}) {
  const board = {
    content: initial,
    writeText: vi.fn(async (text: string) => {
      board.content = text;
    }),
    readText: readable ? vi.fn(async () => board.content) : undefined,
  };
  Object.defineProperty(navigator, 'clipboard', { value: board, configurable: true });
  return board;
}

export function removeClipboard() {
  Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
}
