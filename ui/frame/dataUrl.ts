// Downloaded bytes as a data URL: a picture fetched through the program's HTTP
// bridge is shown from memory, converted once.

// Standard Base64. The bytes become text in slices of 8 KiB: one call per byte
// is slow, one call for all overflows the stack, and large slices are slower.
export function encodeBase64(bytes: Uint8Array): string {
  const slice = 0x2000;
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += slice) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + slice) as unknown as number[]));
  }
  return btoa(parts.join(''));
}

export function dataUrl(mediaType: string, bytes: Uint8Array): string {
  return `data:${mediaType};base64,${encodeBase64(bytes)}`;
}
