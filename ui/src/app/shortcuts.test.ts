import { describe, expect, it } from 'vitest';
import { type KeyPress, type Shortcut, shortcutOf } from './shortcuts';

const press = (key: string, modifiers: Partial<KeyPress> = {}, code = ''): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...modifiers,
});

const ctrl = { ctrlKey: true };

describe('shortcutOf', () => {
  it.each<[string, KeyPress, Shortcut | null]>([
    ['Ctrl+O', press('o', ctrl, 'KeyO'), 'chooseFile'],
    ['Ctrl+O with Caps Lock', press('O', ctrl, 'KeyO'), 'chooseFile'],
    ['Ctrl+O on a Cyrillic layout', press('щ', ctrl, 'KeyO'), 'chooseFile'],
    // On a Latin layout the letter counts, wherever the key sits (Dvorak's O is at KeyS).
    ['Ctrl+O on a Dvorak layout', press('o', ctrl, 'KeyS'), 'chooseFile'],
    ['Ctrl+S on a Dvorak layout', press('s', ctrl, 'KeyO'), null],
    ['Ctrl+Enter', press('Enter', ctrl, 'Enter'), 'calculate'],
    ['Escape', press('Escape', {}, 'Escape'), 'cancel'],
    ['F1', press('F1', {}, 'F1'), 'help'],
    ['Ctrl+A', press('a', ctrl, 'KeyA'), 'selectAll'],
    ['plain O', press('o', {}, 'KeyO'), null],
    ['plain Enter', press('Enter', {}, 'Enter'), null],
    ['Shift+Enter', press('Enter', { shiftKey: true }, 'Enter'), null],
    ['Ctrl+Shift+O', press('O', { ctrlKey: true, shiftKey: true }, 'KeyO'), null],
    ['Ctrl+Alt+O', press('o', { ctrlKey: true, altKey: true }, 'KeyO'), null],
    ['Shift+Escape', press('Escape', { shiftKey: true }, 'Escape'), null],
    ['Ctrl+F1', press('F1', ctrl, 'F1'), null],
    ['Ctrl+C', press('c', ctrl, 'KeyC'), null],
  ])('%s', (_name, keys, shortcut) => {
    expect(shortcutOf(keys)).toBe(shortcut);
  });
});
