import { MantineProvider } from '@mantine/core';
import { type RenderOptions, render as testingRender } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { HashProvider } from '../src/state/hash';
import { SettingsProvider } from '../src/state/settings';
import type { SettingsStorage } from '../src/state/settings/storage';

export interface AppRenderOptions extends Omit<RenderOptions, 'wrapper'> {
  /** Also wrap in the application's SettingsProvider and HashProvider. */
  providers?: boolean;
  /** The store those providers read and write (a FakeStorage); local storage when not given. */
  storage?: SettingsStorage;
  /** Extra providers placed innermost, around the element under test. */
  wrapper?: (props: { children: ReactNode }) => ReactNode;
}

interface TestProvidersProps {
  children: ReactNode;
  providers: boolean;
  storage?: SettingsStorage;
  inner?: AppRenderOptions['wrapper'];
}

function TestProviders({ children, providers, storage, inner: Inner }: TestProvidersProps) {
  const kit = (
    <MantineProvider env="test">{Inner ? <Inner>{children}</Inner> : children}</MantineProvider>
  );
  if (!providers) {
    return kit;
  }
  return (
    <SettingsProvider storage={storage}>
      <HashProvider storage={storage}>{kit}</HashProvider>
    </SettingsProvider>
  );
}

/** Renders inside the component kit's provider, and optionally the app's, as the application does. */
export function render(ui: ReactElement, options: AppRenderOptions = {}) {
  const { wrapper, providers = false, storage, ...rest } = options;
  return testingRender(ui, {
    ...rest,
    wrapper: ({ children }: { children: ReactNode }) => (
      <TestProviders providers={providers} storage={storage} inner={wrapper}>
        {children}
      </TestProviders>
    ),
  });
}

export * from '@testing-library/react';
export { default as userEvent } from '@testing-library/user-event';
