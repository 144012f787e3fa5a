import { renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { createSafeContext, useOptionalContext, useSafeContext } from './createSafeContext';

const ValueContext = createSafeContext<string | null>('useValue', 'ValueProvider');

function under(value: string | null) {
  return ({ children }: { children: ReactNode }) => (
    <ValueContext.Provider value={value}>{children}</ValueContext.Provider>
  );
}

describe('a safe context', () => {
  it.each([
    ['text', 'text'],
    ['null', null],
  ])('hands out a provider value of %s as it is, to both readers', (_name, value) => {
    const { result } = renderHook(
      () => [useSafeContext(ValueContext), useOptionalContext(ValueContext, 'outside')],
      { wrapper: under(value) },
    );
    expect(result.current).toEqual([value, value]);
  });

  it('outside its provider, fails the strict reader with its own text', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useSafeContext(ValueContext))).toThrow(
      'useValue must be used within ValueProvider',
    );
    vi.mocked(console.error).mockRestore();
  });

  it('outside its provider, gives the optional reader its fallback', () => {
    const { result } = renderHook(() => useOptionalContext(ValueContext, 'outside'));
    expect(result.current).toBe('outside');
  });
});
