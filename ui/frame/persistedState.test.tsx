import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  hasPersistedState,
  persistedStatePrefix,
  usePersistedState,
  useResetOnChange,
  type PersistedValue,
} from './persistedState';

afterEach(() => localStorage.clear());

describe('usePersistedState', () => {
  // stored text (raw, as in web storage), default, expected start value
  it.each<[string, string, PersistedValue, unknown]>([
    ['a stored text for a text default is used', '"price"', 'name', 'price'],
    ['a stored number for a text default gives the default', '5', 'name', 'name'],
    ['a stored 3 for a null default gives 3', '3', null, 3],
    ['a stored null for a null default gives null', 'null', null, null],
    ['a stored text 3 for a null default gives null', '"3"', null, null],
    ['a stored object for an array default gives the default', '{"a":1}', ['x'], ['x']],
    ['a stored array for an array default is used', '["a","b"]', [], ['a', 'b']],
    ['a stored array for a text default gives the default', '["a"]', 'name', 'name'],
    ['a stored boolean for a boolean default is used', 'false', true, false],
    ['a stored text for a boolean default gives the default', '"false"', true, true],
    ['a stored null for a number default gives the default', 'null', 100, 100],
    ['stored text that is not JSON gives the default', '{oops', 'name', 'name'],
  ])('%s', (_case, stored, defaultValue, expected) => {
    localStorage.setItem(persistedStatePrefix + 'market.sort', stored);
    const { result } = renderHook(() => usePersistedState('market.sort', defaultValue));
    expect(result.current[0]).toEqual(expected);
  });

  it('writes the default at mount, so the key then counts as stored', () => {
    expect(hasPersistedState('gameplay.mode')).toBe(false);
    renderHook(() => usePersistedState('gameplay.mode', 'live'));
    expect(localStorage.getItem('keldra:ui-state:v1:gameplay.mode')).toBe('"live"');
    expect(hasPersistedState('gameplay.mode')).toBe(true);
  });

  it('writes every change and takes updates from the previous value', () => {
    const { result } = renderHook(() => usePersistedState('trade-routes.visible-count', 10));
    act(() => result.current[1]((count) => count + 5));
    expect(result.current[0]).toBe(15);
    expect(localStorage.getItem('keldra:ui-state:v1:trade-routes.visible-count')).toBe('15');
  });

  it('reads storage once at mount, never per render', () => {
    const getItem = vi.spyOn(Storage.prototype, 'getItem');
    const { rerender } = renderHook(() => usePersistedState('market.sort', 'name'));
    rerender();
    rerender();
    expect(getItem).toHaveBeenCalledTimes(1);
  });

  it('falls back to the default and keeps working when storage fails', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage disabled');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota exceeded');
    });
    const { result } = renderHook(() => usePersistedState('market.sort', 'name'));
    expect(result.current[0]).toBe('name');
    act(() => result.current[1]('price'));
    expect(result.current[0]).toBe('price');
    expect(hasPersistedState('market.sort')).toBe(false);
  });
});

describe('hasPersistedState', () => {
  it('answers true for any stored value, whatever its type', () => {
    localStorage.setItem(persistedStatePrefix + 'trade-routes.ship', '{"not":"a default type"}');
    expect(hasPersistedState('trade-routes.ship')).toBe(true);
    expect(hasPersistedState('trade-routes.budget')).toBe(false);
  });
});

describe('useResetOnChange', () => {
  function Probe({ filter, onReset }: { filter: string; onReset: () => void }) {
    useResetOnChange(onReset, [filter]);
    return null;
  }

  it('resets when an input changes but not on the first render', () => {
    const onReset = vi.fn();
    const { rerender } = render(<Probe filter="all" onReset={onReset} />);
    expect(onReset).not.toHaveBeenCalled();
    rerender(<Probe filter="all" onReset={onReset} />);
    expect(onReset).not.toHaveBeenCalled();
    rerender(<Probe filter="cargo" onReset={onReset} />);
    expect(onReset).toHaveBeenCalledTimes(1);
  });
});
