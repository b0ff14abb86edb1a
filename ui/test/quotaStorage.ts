// A web storage that refuses a write past its quota, counted as the browsers
// count it: UTF-16 code units of every key and value.
import { vi } from 'vitest';

export const originQuota = 5 * 1024 * 1024;

export class QuotaStorage implements Storage {
  private readonly entries = new Map<string, string>();

  constructor(readonly quota = originQuota) {}

  get length(): number {
    return this.entries.size;
  }

  // Characters in use: keys and values.
  used(): number {
    let total = 0;
    for (const [key, value] of this.entries) total += key.length + value.length;
    return total;
  }

  key(index: number): string | null {
    return [...this.entries.keys()][index] ?? null;
  }

  getItem(key: string): string | null {
    return this.entries.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    const text = String(value);
    const before = this.entries.has(key) ? key.length + this.entries.get(key)!.length : 0;
    if (this.used() - before + key.length + text.length > this.quota) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    this.entries.set(key, text);
  }

  removeItem(key: string): void {
    this.entries.delete(key);
  }

  clear(): void {
    this.entries.clear();
  }
}

// Puts a quota storage in place of the page's localStorage for this test.
export function useQuotaStorage(quota = originQuota): QuotaStorage {
  const storage = new QuotaStorage(quota);
  vi.stubGlobal('localStorage', storage);
  return storage;
}
