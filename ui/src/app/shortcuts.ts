// The application's keyboard shortcuts, as a pure reading of a key press.

export type Shortcut = 'chooseFile' | 'calculate' | 'cancel' | 'help' | 'selectAll';

export type KeyPress = Pick<
  KeyboardEvent,
  'key' | 'code' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'
>;

/**
 * The letter a shortcut means: the key's own letter on a Latin layout, and the key's place on
 * the keyboard otherwise, so Ctrl+O still opens a file with a Cyrillic layout active.
 */
function letterOf(press: KeyPress): string {
  if (/^[a-z]$/i.test(press.key)) return press.key.toLowerCase();
  return /^Key[A-Z]$/.test(press.code) ? press.code.slice(3).toLowerCase() : '';
}

export function shortcutOf(press: KeyPress): Shortcut | null {
  if (press.altKey || press.metaKey) return null;
  if (!press.ctrlKey && !press.shiftKey) {
    if (press.key === 'F1') return 'help';
    if (press.key === 'Escape') return 'cancel';
    return null;
  }
  if (!press.ctrlKey || press.shiftKey) return null;
  if (press.key === 'Enter') return 'calculate';
  const letter = letterOf(press);
  if (letter === 'o') return 'chooseFile';
  if (letter === 'a') return 'selectAll';
  return null;
}
