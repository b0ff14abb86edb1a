// Cached snapshots in web storage. A failed read is nothing stored; a failed
// write is ignored, so a successful fetch is never reported as failed.

// The parsed JSON stored under the key, or undefined when nothing readable is stored.
export function readStoredJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : (JSON.parse(text) as unknown);
  } catch {
    return undefined;
  }
}

export function storeJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // full or unavailable storage: the value lives in memory for this run
  }
}
