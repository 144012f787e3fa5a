import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { installNativeBridge, removeNativeBridge } from './nativeBridge';

// Every test meets the core through a bridge of its own, as a fresh document does.
beforeEach(() => {
  installNativeBridge();
});

// Globals are off, so Testing Library cannot register its own cleanup.
afterEach(() => {
  cleanup();
  removeNativeBridge();
});

// The machines are shared: a lazily loaded page can take more than the default second to
// transform and arrive. A wait only has to catch what never comes.
configure({ asyncUtilTimeout: 5000 });

// jsdom implements neither matchMedia nor ResizeObserver; Mantine's colour scheme and
// several components read them at mount.
if (typeof window.matchMedia !== 'function') {
  Object.defineProperty(window, 'matchMedia', {
    writable: true,
    configurable: true,
    value: (query: string): MediaQueryList => ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => {},
      removeListener: () => {},
      addEventListener: () => {},
      removeEventListener: () => {},
      dispatchEvent: () => false,
    }),
  });
}

class ResizeObserverStub implements ResizeObserver {
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}

if (typeof window.ResizeObserver !== 'function') {
  window.ResizeObserver = ResizeObserverStub;
}

// jsdom lays nothing out and only complains when asked to scroll; the shell scrolls the
// window to the top on every page change.
window.scrollTo = () => {};

if (typeof window.HTMLElement.prototype.scrollIntoView !== 'function') {
  window.HTMLElement.prototype.scrollIntoView = () => {};
}

// The kit's growing text area listens for web-font loads, which jsdom does not implement. (Its
// published build reads the environment as "development" even under test, so the kit's own
// test switch does not turn the growing off.)
if (!('fonts' in document)) {
  Object.defineProperty(document, 'fonts', {
    configurable: true,
    value: { addEventListener: () => {}, removeEventListener: () => {} },
  });
}
