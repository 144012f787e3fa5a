import { MantineProvider } from '@mantine/core';
import { type RenderOptions, render as testingRender } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';

export interface AppRenderOptions extends Omit<RenderOptions, 'wrapper'> {
  /** Extra providers (for example the settings and hash providers) placed inside the kit's. */
  wrapper?: (props: { children: ReactNode }) => ReactNode;
}

/** Renders inside the component kit's provider, the way the application does. */
export function render(ui: ReactElement, options: AppRenderOptions = {}) {
  const { wrapper: Inner, ...rest } = options;
  return testingRender(ui, {
    ...rest,
    wrapper: ({ children }: { children: ReactNode }) => (
      <MantineProvider env="test">{Inner ? <Inner>{children}</Inner> : children}</MantineProvider>
    ),
  });
}

export * from '@testing-library/react';
export { default as userEvent } from '@testing-library/user-event';
