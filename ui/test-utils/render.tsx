// The page's one render helper: what it renders sits where the application puts it, under the
// settings and hash stores, the kit's provider and a router, over in-memory storage. The core
// behind it is the test's native bridge (nativeBridge.ts); fakeCore and fakeNative say how it
// answers.

import { MantineProvider } from '@mantine/core';
import { type RenderOptions, render as testingRender } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { MemoryRouter } from 'react-router-dom';
import { FilesProvider } from '../src/state/files';
import { HashProvider } from '../src/state/hash';
import { SettingsProvider } from '../src/state/settings';
import { VerifyProvider } from '../src/state/verify';
import { FakeStorage } from './storage';

export interface AppRenderOptions extends Omit<RenderOptions, 'wrapper'> {
  /** The store the providers read and write; a fresh, empty one when not given. */
  storage?: FakeStorage;
  /** The router's starting address. */
  route?: string;
}

interface AppProvidersProps {
  children: ReactNode;
  storage: FakeStorage;
  route: string;
}

function AppProviders({ children, storage, route }: AppProvidersProps) {
  return (
    <SettingsProvider storage={storage}>
      <HashProvider storage={storage}>
        <FilesProvider storage={storage}>
          <VerifyProvider>
            <MantineProvider env="test">
              <MemoryRouter initialEntries={[route]}>{children}</MemoryRouter>
            </MantineProvider>
          </VerifyProvider>
        </FilesProvider>
      </HashProvider>
    </SettingsProvider>
  );
}

/** Renders inside the application's providers; hands back the store with the usual queries. */
export function render(ui: ReactElement, options: AppRenderOptions = {}) {
  const { storage = new FakeStorage(), route = '/', ...rest } = options;
  const result = testingRender(ui, {
    ...rest,
    wrapper: ({ children }: { children: ReactNode }) => (
      <AppProviders storage={storage} route={route}>
        {children}
      </AppProviders>
    ),
  });
  return { storage, ...result };
}

export * from '@testing-library/react';
export { default as userEvent } from '@testing-library/user-event';
