import { localStorageColorSchemeManager, type MantineColorScheme } from '@mantine/core';

// The colour scheme is the one preference the component kit stores itself; the key is the kit's
// own default so schemes saved by earlier builds still apply.
export const COLOR_SCHEME_STORAGE_KEY = 'mantine-color-scheme-value';

export const DEFAULT_COLOR_SCHEME: MantineColorScheme = 'auto';

export const colorSchemeManager = localStorageColorSchemeManager({ key: COLOR_SCHEME_STORAGE_KEY });
