// Contrast between two colours as the accessibility guidelines define it: relative luminance of
// the sRGB channels, then (lighter + 0.05) / (darker + 0.05), from 1 (none) to 21 (black on white).

/** The channels of a colour written #rgb or #rrggbb, each 0 to 255. */
export function parseHexColour(colour: string): [number, number, number] {
  const digits = colour.trim().replace(/^#/, '');
  const full =
    digits.length === 3
      ? digits
          .split('')
          .map((digit) => digit + digit)
          .join('')
      : digits;
  if (!/^[0-9a-f]{6}$/i.test(full)) {
    throw new Error(`Not a colour of the form #rgb or #rrggbb: ${colour}`);
  }
  return [0, 2, 4].map((start) => Number.parseInt(full.slice(start, start + 2), 16)) as [
    number,
    number,
    number,
  ];
}

export function relativeLuminance(colour: string): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const [r, g, b] = parseHexColour(colour);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(foreground: string, background: string): number {
  const a = relativeLuminance(foreground);
  const b = relativeLuminance(background);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}
