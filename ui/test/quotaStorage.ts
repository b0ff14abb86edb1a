// A web storage that refuses a write past its quota, counted as the desktop's
// web view (WebKitGTK 2.50) counts it: 5 MiB of bytes, a key or value taking
// one byte a character when all of its characters are Latin-1 (up to U+00FF)
// and two for every character when it holds a wider one. (The engine goes by
// how the script engine holds the text; the page writes its texts so that this
// is what their characters say.) The browsers' count, 5 Mi UTF-16 characters,
// is never the stricter one.
import { vi } from 'vitest';

export const originQuota = 5 * 1024 * 1024;

const bytes = (text: string) => (/[^\x00-\xff]/.test(text) ? 2 : 1) * text.length;

export class QuotaStorage implements Storage {
  private readonly entries = new Map<string, string>();
  // bytes of each entry's key and value
  private readonly sizes = new Map<string, number>();

  constructor(readonly quota = originQuota) {}

  get length(): number {
    return this.entries.size;
  }

  // Bytes in use: keys and values.
  used(): number {
    let total = 0;
    for (const size of this.sizes.values()) total += size;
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
    const size = bytes(key) + bytes(text);
    if (this.used() - (this.sizes.get(key) ?? 0) + size > this.quota) {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    }
    this.entries.set(key, text);
    this.sizes.set(key, size);
  }

  removeItem(key: string): void {
    this.entries.delete(key);
    this.sizes.delete(key);
  }

  clear(): void {
    this.entries.clear();
    this.sizes.clear();
  }
}

// Puts a quota storage in place of the page's localStorage for this test.
export function useQuotaStorage(quota = originQuota): QuotaStorage {
  const storage = new QuotaStorage(quota);
  vi.stubGlobal('localStorage', storage);
  return storage;
}
