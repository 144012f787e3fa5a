// The frame of the web document: the kit's provider, the render-error catcher, the router, the
// window-wide drop target and the paths the program was asked to open (one road for both), and
// the application layout with header, navigation bar and the routes of the page table (routes.ts).
// Rendered inside the stores (main.tsx), which outlive every page change.

import { AppShell, Center, Loader, MantineProvider } from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { type ReactNode, Suspense, useCallback, useState } from 'react';
import { BrowserRouter, Navigate, Route, Routes } from 'react-router-dom';
import { ErrorDialog } from '../components/ErrorDialog';
import { UpdateDialog } from '../components/UpdateDialog';
import type { UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { PageShortcutRegistry, PageShortcutsContext } from '../state/pageShortcuts';
import {
  colorSchemeManager,
  DEFAULT_COLOR_SCHEME,
  useLocale,
  useSettings,
} from '../state/settings';
import { AppHeader } from './AppHeader';
import { DropZone } from './DropZone';
import { ErrorBoundary } from './ErrorBoundary';
import { KeyboardShortcuts } from './KeyboardShortcuts';
import { NavigationMenu } from './NavigationMenu';
import { OpenedPaths } from './OpenedPaths';
import { PAGES, pageRow, START_PAGE, START_PATH } from './routes';
import { ScrollToTop } from './ScrollToTop';
import { StartupUpdateCheck } from './StartupUpdateCheck';
import { cssVariablesResolver, THEME } from './theme';
import { usePathRouting } from './usePathRouting';

const StartPage = pageRow(START_PAGE).page;

export function AppRoutes() {
  return (
    <Suspense
      fallback={
        <Center mt="xl" data-testid="page-loader">
          <Loader />
        </Center>
      }
    >
      <Routes>
        <Route path={START_PATH} element={<StartPage />} />
        {PAGES.map(({ id, path, page: Page }) => (
          <Route key={id} path={path} element={<Page />} />
        ))}
        <Route path="*" element={<Navigate to={pageRow(START_PAGE).path} replace />} />
      </Routes>
    </Suspense>
  );
}

/**
 * Where paths come into the window: a drop anywhere on it and the paths the program was asked to
 * open, both through the one router. A component of its own so that the state the router reads
 * re-renders it alone, not the frame inside it.
 */
function PathsIntake({ children }: { children: ReactNode }) {
  const { canDragDrop } = useSettings();
  const route = usePathRouting();
  const routeDrop = useCallback((paths: string[]) => route(paths, 'drop'), [route]);
  return (
    <DropZone enabled={canDragDrop} onDropPaths={routeDrop}>
      <OpenedPaths route={route} />
      {children}
    </DropZone>
  );
}

const NARROW_WINDOW = '(max-width: 900px) and (min-width: 48em)';
const NARROW_NAV_WIDTH = 64;

/** The layout inside the router; split from App so tests can render it under a memory router. */
export function Shell() {
  const { t } = useLocale();
  const [shortcuts] = useState(() => new PageShortcutRegistry());
  const [navOpened, setNavOpened] = useState(false);
  const [shellError, setShellError] = useState<string | null>(null);
  const [pendingUpdate, setPendingUpdate] = useState<UpdateInfo | null>(null);

  // Below about 900 px the navigation keeps only its icons, so the page keeps the width; below the
  // small breakpoint it hides behind the burger as before.
  const narrow = useMediaQuery(NARROW_WINDOW) ?? false;
  const closeNav = useCallback(() => setNavOpened(false), []);
  const toggleNav = useCallback(() => setNavOpened((opened) => !opened), []);

  return (
    <PathsIntake>
      <StartupUpdateCheck onUpdateAvailable={setPendingUpdate} />
      <ScrollToTop />
      <KeyboardShortcuts registry={shortcuts} onError={setShellError} />
      <AppShell
        header={{ height: narrow ? 48 : 56 }}
        navbar={{
          width: narrow ? NARROW_NAV_WIDTH : 240,
          breakpoint: 'sm',
          collapsed: { mobile: !navOpened },
        }}
      >
        <AppShell.Header>
          <AppHeader navOpened={navOpened} onToggleNav={toggleNav} />
        </AppShell.Header>
        <AppShell.Navbar p="sm">
          <NavigationMenu onNavigate={closeNav} onError={setShellError} iconsOnly={narrow} />
        </AppShell.Navbar>
        <AppShell.Main>
          <ErrorDialog
            opened={shellError !== null}
            title={t.errorTitle}
            message={shellError ?? ''}
            onClose={() => setShellError(null)}
          />
          <UpdateDialog
            update={pendingUpdate}
            onClose={() => setPendingUpdate(null)}
            onError={setShellError}
          />
          <PageShortcutsContext.Provider value={shortcuts}>
            <AppRoutes />
          </PageShortcutsContext.Provider>
        </AppShell.Main>
      </AppShell>
    </PathsIntake>
  );
}

export function App() {
  const { t } = useLocale();
  return (
    <MantineProvider
      theme={THEME}
      cssVariablesResolver={cssVariablesResolver}
      defaultColorScheme={DEFAULT_COLOR_SCHEME}
      colorSchemeManager={colorSchemeManager}
    >
      <ErrorBoundary title={t.errorTitle} reloadLabel={t.reload}>
        <BrowserRouter>
          <Shell />
        </BrowserRouter>
      </ErrorBoundary>
    </MantineProvider>
  );
}

export default App;
