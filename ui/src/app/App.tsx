// The frame of the web document: the kit's provider, the render-error catcher, the router, the
// window-wide drop target, the paths the program was asked to open, and the application layout
// with header, navigation bar and routes.
// Rendered inside SettingsProvider and HashProvider, which outlive every page change.

import { AppShell, Center, Loader, MantineProvider } from '@mantine/core';
import { lazy, type ReactNode, Suspense, useCallback, useState } from 'react';
import { BrowserRouter, Navigate, Route, Routes } from 'react-router-dom';
import { ErrorDialog } from '../components/ErrorDialog';
import { UpdateDialog } from '../components/UpdateDialog';
import type { UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { FileHashPage } from '../pages/FileHashPage';
import { useHashFile } from '../state/hash';
import { PageShortcutRegistry, PageShortcutsContext } from '../state/pageShortcuts';
import {
  colorSchemeManager,
  DEFAULT_COLOR_SCHEME,
  useLocale,
  useSettings,
} from '../state/settings';
import { useTakeFile } from '../state/useTakeFile';
import { AppHeader } from './AppHeader';
import { DropZone } from './DropZone';
import { ErrorBoundary } from './ErrorBoundary';
import { KeyboardShortcuts } from './KeyboardShortcuts';
import { NavigationMenu } from './NavigationMenu';
import { OpenedPaths } from './OpenedPaths';
import { ScrollToTop } from './ScrollToTop';
import { StartupUpdateCheck } from './StartupUpdateCheck';
import { cssVariablesResolver, THEME } from './theme';
import { type RoutePaths, usePathRouting } from './usePathRouting';

const TextHashPage = lazy(() => import('../pages/TextHashPage'));
const SettingsPage = lazy(() => import('../pages/SettingsPage'));
const AboutPage = lazy(() => import('../pages/AboutPage'));
const ManyFilesPage = lazy(() => import('../pages/ManyFilesPage'));
const VerifyPage = lazy(() => import('../pages/VerifyPage'));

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
        <Route path="/" element={<FileHashPage />} />
        <Route path="/file" element={<FileHashPage />} />
        <Route path="/text" element={<TextHashPage />} />
        <Route path="/files" element={<ManyFilesPage />} />
        <Route path="/verify" element={<VerifyPage />} />
        <Route path="/settings" element={<SettingsPage />} />
        <Route path="/about" element={<AboutPage />} />
        <Route path="*" element={<Navigate to="/file" replace />} />
      </Routes>
    </Suspense>
  );
}

/**
 * The window's drop target. A component of its own so that the file state it reads to calculate
 * at once re-renders the drop target alone, not the frame inside it.
 */
function FileDropZone({ route, children }: { route: RoutePaths; children: ReactNode }) {
  const { canDragDrop, autoCalculate } = useSettings();
  const takeFile = useTakeFile();
  const { runFileCalculation } = useHashFile();
  const routeDrop = useCallback(
    (paths: string[]) =>
      route(paths, autoCalculate ? { file: () => void runFileCalculation() } : {}),
    [route, autoCalculate, runFileCalculation],
  );
  return (
    <DropZone enabled={canDragDrop} onDrop={takeFile} onDropPaths={routeDrop} reRoute="/file">
      {children}
    </DropZone>
  );
}

/** The layout inside the router; split from App so tests can render it under a memory router. */
export function Shell() {
  const { t } = useLocale();
  const [shortcuts] = useState(() => new PageShortcutRegistry());
  const routePaths = usePathRouting();
  const [navOpened, setNavOpened] = useState(false);
  const [shellError, setShellError] = useState<string | null>(null);
  const [pendingUpdate, setPendingUpdate] = useState<UpdateInfo | null>(null);

  const closeNav = useCallback(() => setNavOpened(false), []);
  const toggleNav = useCallback(() => setNavOpened((opened) => !opened), []);

  return (
    <FileDropZone route={routePaths}>
      <StartupUpdateCheck onUpdateAvailable={setPendingUpdate} />
      <OpenedPaths route={routePaths} />
      <ScrollToTop />
      <KeyboardShortcuts registry={shortcuts} onError={setShellError} />
      <AppShell
        header={{ height: 56 }}
        navbar={{ width: 240, breakpoint: 'sm', collapsed: { mobile: !navOpened } }}
      >
        <AppShell.Header>
          <AppHeader navOpened={navOpened} onToggleNav={toggleNav} />
        </AppShell.Header>
        <AppShell.Navbar p="sm">
          <NavigationMenu onNavigate={closeNav} onError={setShellError} />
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
    </FileDropZone>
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
