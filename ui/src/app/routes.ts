// The pages of the window, one row each: where it lives, what renders it and its entry in the
// navigation bar. The routes, the navigation bar and the router of opened and dropped paths all
// read this table, so a new page is its row here and the page itself.

import {
  type Icon,
  IconArrowsDiff,
  IconFile,
  IconFileCheck,
  IconFiles,
  IconFileText,
  IconInfoCircle,
  IconSettings,
} from '@tabler/icons-react';
import { type ComponentType, lazy } from 'react';
import type { MessageKey } from '../i18n/messages';
import { FileHashPage } from '../pages/FileHashPage';

/**
 * Where an entry sits in the navigation bar: folded under the Cryptography entry, on its own
 * (settings), or after the help document's entry.
 */
export type NavigationGroup = 'cryptography' | 'settings' | 'help';

export interface PageRow {
  id: string;
  path: string;
  /** The start page is part of the main script; every other page loads on first use. */
  page: ComponentType;
  label: MessageKey;
  icon: Icon;
  testId: string;
  group: NavigationGroup;
}

export const PAGES = [
  {
    id: 'file',
    path: '/file',
    page: FileHashPage,
    label: 'file',
    icon: IconFile,
    testId: 'nav-file',
    group: 'cryptography',
  },
  {
    id: 'text',
    path: '/text',
    page: lazy(() => import('../pages/TextHashPage')),
    label: 'text',
    icon: IconFileText,
    testId: 'nav-text',
    group: 'cryptography',
  },
  {
    id: 'files',
    path: '/files',
    page: lazy(() => import('../pages/ManyFilesPage')),
    label: 'manyFiles',
    icon: IconFiles,
    testId: 'nav-files',
    group: 'cryptography',
  },
  {
    id: 'verify',
    path: '/verify',
    page: lazy(() => import('../pages/VerifyPage')),
    label: 'verify',
    icon: IconFileCheck,
    testId: 'nav-verify',
    group: 'cryptography',
  },
  {
    id: 'compare',
    path: '/compare',
    page: lazy(() => import('../pages/ComparePage')),
    label: 'comparePage',
    icon: IconArrowsDiff,
    testId: 'nav-compare',
    group: 'cryptography',
  },
  {
    id: 'settings',
    path: '/settings',
    page: lazy(() => import('../pages/SettingsPage')),
    label: 'settings',
    icon: IconSettings,
    testId: 'nav-settings',
    group: 'settings',
  },
  {
    id: 'about',
    path: '/about',
    page: lazy(() => import('../pages/AboutPage')),
    label: 'about',
    icon: IconInfoCircle,
    testId: 'nav-about',
    group: 'help',
  },
] as const satisfies readonly PageRow[];

export type PageId = (typeof PAGES)[number]['id'];

/** The page the window starts on, shown at "/" as well as at its own path. */
export const START_PAGE: PageId = 'file';

export const START_PATH = '/';

export function pageRow(id: PageId): PageRow {
  const row = PAGES.find((page) => page.id === id);
  if (row === undefined) throw new Error(`no page ${id}`);
  return row;
}

/** The page an address shows, or null for one no page lives at. */
export function pageAt(pathname: string): PageId | null {
  if (pathname === START_PATH) return START_PAGE;
  return PAGES.find((page) => page.path === pathname)?.id ?? null;
}
