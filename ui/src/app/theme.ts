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
  fontFamily: UI_FONT_STACK,
  fontFamilyMonospace: MONO_FONT_STACK,
  headings: { fontFamily: UI_FONT_STACK },
});

export const cssVariablesResolver: CSSVariablesResolver = () => ({
  variables: {},
  light: { '--tarnvell-match-colour': MATCH_COLOURS.light },
  dark: { '--tarnvell-match-colour': MATCH_COLOURS.dark },
});
