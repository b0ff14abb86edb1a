// View state kept in web storage, one key per setting of a view.
import { useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { storeUserJson } from './webStorage';

export const persistedStatePrefix = 'keldra:ui-state:v1:';

// Defaults are texts, numbers, booleans, null or arrays; never objects.
export type PersistedValue = string | number | boolean | null | readonly unknown[];

// A null default also takes a number (a chosen id, for example).
type Persisted<T> = T extends null ? number | null : T extends string ? string : T extends number ? number : T extends boolean ? boolean : T;

// A stored value is used only when it has the default's type.
export function matchesDefaultType(stored: unknown, defaultValue: PersistedValue): boolean {
  if (defaultValue === null) return stored === null || typeof stored === 'number';
  if (Array.isArray(defaultValue)) return Array.isArray(stored);
  return typeof stored === typeof defaultValue && stored !== null && !Array.isArray(stored);
}

function readStored<T extends PersistedValue>(viewKey: string, defaultValue: T): Persisted<T> {
  try {
    const text = localStorage.getItem(persistedStatePrefix + viewKey);
    if (text === null) return defaultValue as Persisted<T>;
    const parsed: unknown = JSON.parse(text);
    return (matchesDefaultType(parsed, defaultValue) ? parsed : defaultValue) as Persisted<T>;
  } catch {
    return defaultValue as Persisted<T>;
  }
}

// A view-state hook: reads "keldra:ui-state:v1:" + viewKey once at mount and
// writes the value after the first render and after every change.
export function usePersistedState<T extends PersistedValue>(
  viewKey: string,
  defaultValue: T,
): [Persisted<T>, Dispatch<SetStateAction<Persisted<T>>>] {
  const [value, setValue] = useState<Persisted<T>>(() => readStored(viewKey, defaultValue));
  // Caches make room for it; unavailable storage leaves it in memory.
  useEffect(() => void storeUserJson(persistedStatePrefix + viewKey, value), [viewKey, value]);
  return [value, setValue];
}

// Whether anything is stored for the view key, whatever its type.
export function hasPersistedState(viewKey: string): boolean {
  try {
    return localStorage.getItem(persistedStatePrefix + viewKey) !== null;
  } catch {
    return false;
  }
}

// Runs reset whenever one of the inputs changes, but not on the first render:
// views use it to put a persisted visible count back when a filter changes.
export function useResetOnChange(reset: () => void, inputs: readonly unknown[]): void {
  const isFirstRun = useRef(true);
  const latestReset = useRef(reset);
  latestReset.current = reset;
  useEffect(() => {
    if (isFirstRun.current) {
      isFirstRun.current = false;
      return;
    }
    latestReset.current();
  }, inputs);
}
