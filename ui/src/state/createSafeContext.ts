// Contexts whose reader can tell that no provider is above it. The usual way, a default of null
// that the hook checks for, takes null away from the providers: a reader could no longer tell
// "no provider" from "nothing yet". A private marker is the default instead, so every value a
// provider gives, null included, means what that provider says it means.

import { type Context, createContext, type Provider, useContext } from 'react';

const NO_PROVIDER: unique symbol = Symbol('no provider above');

export interface SafeContext<T> {
  readonly Provider: Provider<T>;
  readonly context: Context<T | typeof NO_PROVIDER>;
  /** What a reader outside the provider fails with. */
  readonly outsideError: string;
}

/** A context for `useSafeContext`, which fails with "<hookName> must be used within <providerName>". */
export function createSafeContext<T>(hookName: string, providerName: string): SafeContext<T> {
  const context = createContext<T | typeof NO_PROVIDER>(NO_PROVIDER);
  return {
    Provider: context.Provider,
    context,
    outsideError: `${hookName} must be used within ${providerName}`,
  };
}

/** The nearest provider's value; throws the context's error text when there is none. */
export function useSafeContext<T>(safe: SafeContext<T>): T {
  const value = useContext(safe.context);
  if (value === NO_PROVIDER) {
    throw new Error(safe.outsideError);
  }
  return value;
}

/** The nearest provider's value, or `outside` when there is none. */
export function useOptionalContext<T, F>(safe: SafeContext<T>, outside: F): T | F {
  const value = useContext(safe.context);
  return value === NO_PROVIDER ? outside : value;
}
