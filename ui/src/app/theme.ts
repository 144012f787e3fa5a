// The kit's theme for the application: the desktop's own fonts, and the colour of a matched
// digest in each scheme.

import { type CSSVariablesResolver, createTheme, DEFAULT_THEME } from '@mantine/core';

// The desktop's interface font first; the names after it only serve an engine that does not
// know system-ui. The kit's own list would pick a metric clone of a commercial face instead.
export const UI_FONT_STACK =
  "system-ui, -apple-system, 'Segoe UI', Cantarell, 'Noto Sans', 'DejaVu Sans', sans-serif";

// Faces that are real monospace designs, before the generic family. The kit's list ends in a
// Courier name, which fontconfig answers with a thin Courier clone where no earlier face exists.
export const MONO_FONT_STACK =
  "ui-monospace, 'DejaVu Sans Mono', 'Noto Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace";

/**
 * A matched digest's text colour: at least 4.5:1 against the card and the page in its scheme.
 * The kit's green 9 reaches only 4.4:1 on white, so the light scheme takes it a tenth darker.
 */
export const MATCH_COLOURS = {
  light: '#277c38',
  dark: DEFAULT_THEME.colors.green[5],
} as const;

/** The backgrounds a digest sits on: the page and a card, in each scheme. */
export const DIGEST_BACKGROUNDS = {
  light: [DEFAULT_THEME.white, DEFAULT_THEME.white],
  dark: [DEFAULT_THEME.colors.dark[7], DEFAULT_THEME.colors.dark[6]],
} as const;

export const MATCH_COLOUR = 'var(--tarnvell-match-colour)';

export const THEME = createTheme({
  // The kit's shade 6 gives white button text 3.5:1; shade 8 gives more than 4.5:1.
  primaryShade: { light: 8, dark: 8 },
  fontFamily: UI_FONT_STACK,
  fontFamilyMonospace: MONO_FONT_STACK,
  headings: { fontFamily: UI_FONT_STACK },
});

// The text of the kit's light variants (badges, alerts, the active navigation entry): darker than
// shade 9 in the light scheme and shade 2 in the dark one, so it keeps 4.5:1 on its tinted
// background.
const lightVariantText = (pick: (name: string, shades: readonly string[]) => string) =>
  Object.fromEntries(
    Object.entries(DEFAULT_THEME.colors).map(([name, shades]) => [
      `--mantine-color-${name}-light-color`,
      pick(name, shades),
    ]),
  );
/** `hex` with each channel scaled by `factor` (below 1 darkens). */
function scaled(hex: string, factor: number): string {
  const channels = [1, 3, 5].map((at) =>
    Math.round(Number.parseInt(hex.slice(at, at + 2), 16) * factor),
  );
  return `#${channels.map((channel) => channel.toString(16).padStart(2, '0')).join('')}`;
}

// Shade 9 alone reaches only about 4.2:1 on the tinted background of a green or blue badge.
const LIGHT_VARIANT_TEXT = lightVariantText((_name, shades) =>
  scaled(shades[9] ?? '#000000', 0.75),
);
const DARK_VARIANT_TEXT = lightVariantText((_name, shades) => shades[2] ?? '');

export const cssVariablesResolver: CSSVariablesResolver = () => ({
  variables: {},
  light: {
    '--tarnvell-match-colour': MATCH_COLOURS.light,
    // Dimmed text 4.5:1 or more on the page and on cards.
    '--mantine-color-dimmed': DEFAULT_THEME.colors.gray[7],
    ...LIGHT_VARIANT_TEXT,
    '--mantine-primary-color-light-color': scaled(DEFAULT_THEME.colors.blue[9], 0.75),
  },
  dark: {
    '--tarnvell-match-colour': MATCH_COLOURS.dark,
    '--mantine-color-dimmed': DEFAULT_THEME.colors.dark[1],
    ...DARK_VARIANT_TEXT,
  },
});
