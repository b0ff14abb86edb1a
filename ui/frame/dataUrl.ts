// Downloaded bytes as a data URL: a picture fetched through the program's HTTP
// bridge is shown from memory, converted once.

// Standard Base64; built in slices, as one call per byte would be slow and one
// spread of a large array overflows the stack.
export function encodeBase64(bytes: Uint8Array): string {
  const slice = 0x8000;
  let binary = '';
  for (let at = 0; at < bytes.length; at += slice) {
    binary += String.fromCharCode(...bytes.subarray(at, at + slice));
  }
  return btoa(binary);
}

export function dataUrl(mediaType: string, bytes: Uint8Array): string {
  return `data:${mediaType};base64,${encodeBase64(bytes)}`;
}
