// The room a text takes in web storage, and JSON written to take little of it.
//
// The desktop's web view (WebKitGTK) counts an origin's 5 MiB (5,242,880
// bytes) in bytes: a key or value whose characters are all Latin-1 (up to
// U+00FF) takes one byte a character, one holding any wider character takes
// two for every character. The browsers count UTF-16 characters against 5 Mi
// of them, so what fits the desktop's count fits theirs.
//
// The engine goes by how the script engine holds a text, not by its
// characters: a text cut from one that held a wider character stays two bytes
// a character even when its own are all Latin-1 (measured in WebKitGTK 2.50).
// `storedJsonText` therefore escapes the rare wider characters (JSON reads
// "\u2014" back as "—") and passes the result once through UTF-8, which
// hands the engine a text held one byte a character. A text with many wider
// characters (a fifth or more) is left as it is: escaped it would take more.

const widerCharacter = /[^\x00-\xff]/;
const widerCharacters = /[^\x00-\xff]/g;
// An escape "\uXXXX" takes five bytes more than a one-byte character: n
// escaped of L characters take L + 5n bytes, against 2L as they are.
const escapeGrowth = 5;
const encoder = new TextEncoder();
// a leading U+FEFF is escaped before, but a decoder must never drop one
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// Bytes the text takes in web storage as a key or a value.
export function storageBytes(text: string): number {
  return widerCharacter.test(text) ? 2 * text.length : text.length;
}

const escaped = (character: string) => '\\u' + character.charCodeAt(0).toString(16).padStart(4, '0');

// The JSON text of the value as it is best stored: JSON.parse gives back the
// same value. Undefined (as JSON.stringify gives it) stays undefined.
export function storedJsonText(value: unknown): string {
  const text = JSON.stringify(value);
  if (text === undefined) return text;
  const wider = text.match(widerCharacters)?.length ?? 0;
  if (wider > 0 && wider * escapeGrowth >= text.length) return text;
  // passed through UTF-8 even with nothing to escape: its strings may come
  // from an answer that held a wider character
  return decoder.decode(encoder.encode(wider > 0 ? text.replace(widerCharacters, escaped) : text));
}
