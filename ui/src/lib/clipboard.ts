// Copy and paste through the web view's asynchronous text clipboard. Copies take exactly what the
// user selected when there is a selection, and the whole value otherwise. Each helper that touches
// the clipboard takes it as an optional last argument so tests can hand in their own.

export interface ClipboardLike {
  readText?: () => Promise<string>;
  writeText?: (text: string) => Promise<void>;
}

export const CLIPBOARD_WRITE_UNAVAILABLE = 'Clipboard write is not available';
export const CLIPBOARD_READ_UNAVAILABLE = 'Clipboard read is not available';

type TextField = HTMLInputElement | HTMLTextAreaElement;

function systemClipboard(): ClipboardLike | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.clipboard;
}

export function canReadClipboard(
  clipboard: ClipboardLike | undefined = systemClipboard(),
): boolean {
  return typeof clipboard?.readText === 'function';
}

/** Writes the text and answers it; rejects when the clipboard cannot be written. */
export async function writeClipboardText(
  text: string | null | undefined,
  clipboard: ClipboardLike | undefined = systemClipboard(),
): Promise<string> {
  const value = text ?? '';
  if (typeof clipboard?.writeText !== 'function') {
    throw new Error(CLIPBOARD_WRITE_UNAVAILABLE);
  }
  await clipboard.writeText(value);
  return value;
}

/** Selection start and end of a field, or null where the field type has no selection API. */
function selectionRange(element: TextField): [number, number] | null {
  try {
    const { selectionStart, selectionEnd } = element;
    if (selectionStart === null || selectionEnd === null) return null;
    return [selectionStart, selectionEnd];
  } catch {
    // Some input types throw on reading the selection instead of answering null.
    return null;
  }
}

export function copyInputSelection(
  element: TextField | null | undefined,
  fallback: string | null | undefined,
  clipboard: ClipboardLike | undefined = systemClipboard(),
): Promise<string> {
  const range = element ? selectionRange(element) : null;
  if (element && range && range[0] !== range[1]) {
    return writeClipboardText(element.value.slice(range[0], range[1]), clipboard);
  }
  return writeClipboardText(fallback, clipboard);
}

/**
 * Cuts what copyInputSelection copies: the field's selected part or, with nothing selected, its
 * whole value. Answers the value that remains, once the clipboard holds the cut text.
 */
export async function cutInputSelection(
  element: TextField | null | undefined,
  value: string | null | undefined,
  clipboard: ClipboardLike | undefined = systemClipboard(),
): Promise<string> {
  const current = value ?? '';
  const range = element ? selectionRange(element) : null;
  if (range && range[0] !== range[1]) {
    const start = Math.min(range[0], range[1], current.length);
    const end = Math.min(Math.max(range[0], range[1]), current.length);
    await writeClipboardText(current.slice(start, end), clipboard);
    return current.slice(0, start) + current.slice(end);
  }
  await writeClipboardText(current, clipboard);
  return '';
}

/**
 * Copies the document selection when it starts and ends inside `container`, so a selection that
 * strays into a neighbouring row never leaks into the copy; otherwise the fallback.
 */
export function copySelectionWithin(
  container: Element | null | undefined,
  fallback: string | null | undefined,
  selection: Selection | null | undefined = typeof document === 'undefined'
    ? null
    : document.getSelection(),
  clipboard: ClipboardLike | undefined = systemClipboard(),
): Promise<string> {
  const text = selection && !selection.isCollapsed ? selection.toString() : '';
  if (
    container &&
    selection &&
    text !== '' &&
    selection.anchorNode !== null &&
    selection.focusNode !== null &&
    container.contains(selection.anchorNode) &&
    container.contains(selection.focusNode)
  ) {
    return writeClipboardText(text, clipboard);
  }
  return writeClipboardText(fallback, clipboard);
}

export async function readClipboardText(
  clipboard: ClipboardLike | undefined = systemClipboard(),
): Promise<string> {
  if (!clipboard || typeof clipboard.readText !== 'function') {
    throw new Error(CLIPBOARD_READ_UNAVAILABLE);
  }
  return clipboard.readText();
}

/**
 * The field's value with `inserted` put over its selection (or at its caret). Without the focus
 * the caret position is stale, so the inserted text replaces the whole value instead.
 */
export function insertAtSelection(
  element: TextField | null | undefined,
  value: string | null | undefined,
  inserted: string | null | undefined,
  hasFocus: boolean = element != null &&
    typeof document !== 'undefined' &&
    document.activeElement === element,
): string {
  const current = value ?? '';
  const addition = inserted ?? '';
  const range = element && hasFocus ? selectionRange(element) : null;
  if (!range) return addition;
  const start = Math.min(range[0], range[1], current.length);
  const end = Math.min(Math.max(range[0], range[1]), current.length);
  return current.slice(0, start) + addition + current.slice(end);
}
