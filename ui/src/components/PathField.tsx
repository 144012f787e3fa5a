// The file page's read-only path field. However long the path, the chosen file's name stays in
// view: the text shown is shortened in its middle to the field's width, and the whole path is
// the field's tooltip. Clicking it, or Enter or Space on it, opens the file dialog.

import { TextInput } from '@mantine/core';
import { type KeyboardEvent, type RefObject, useLayoutEffect, useRef, useState } from 'react';
import { fitPath } from '../lib/fitPath';
import { displayPath } from '../lib/pagePath';

export interface PathFieldProps {
  /** The path in its page form, or null when no file is chosen. */
  path: string | null;
  label: string;
  disabled: boolean;
  onOpen: () => void;
}

let measuringCanvas: HTMLCanvasElement | null = null;

/** A test of whether a text fits in the input's text box, or null where nothing is laid out. */
function fitsIn(input: HTMLInputElement): ((text: string) => boolean) | null {
  const style = getComputedStyle(input);
  const room =
    input.clientWidth -
    Number.parseFloat(style.paddingLeft) -
    Number.parseFloat(style.paddingRight);
  if (!(room > 0)) return null;
  measuringCanvas ??= document.createElement('canvas');
  const context = measuringCanvas.getContext('2d');
  if (context === null) return null;
  context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  // A pixel to spare, for the rounding between the canvas and the laid-out text.
  return (text) => context.measureText(text).width <= room - 1;
}

/** The text fitted to the input, measured again whenever the input's width changes. */
function useFittedText(text: string, ref: RefObject<HTMLInputElement | null>): string {
  const [fitted, setFitted] = useState(text);
  useLayoutEffect(() => {
    const input = ref.current;
    const refit = () => {
      const fits = input === null ? null : fitsIn(input);
      setFitted(fits === null ? text : fitPath(text, fits));
    };
    refit();
    if (input === null) return;
    const observer = new ResizeObserver(refit);
    observer.observe(input);
    return () => observer.disconnect();
  }, [text, ref]);
  return fitted;
}

export function PathField({ path, label, disabled, onOpen }: PathFieldProps) {
  const inputRef = useRef<HTMLInputElement>(null);
  const whole = path === null ? '' : displayPath(path);
  const shown = useFittedText(whole, inputRef);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    onOpen();
  };

  return (
    <TextInput
      ref={inputRef}
      readOnly
      aria-label={label}
      placeholder={label}
      value={shown}
      title={whole === '' ? undefined : whole}
      disabled={disabled}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      style={{ flex: 1, minWidth: 0 }}
      styles={{ input: { cursor: disabled ? undefined : 'pointer' } }}
      data-testid="file-path"
      data-path={whole}
    />
  );
}
