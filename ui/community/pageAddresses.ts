// Addresses read from the publisher's pages. An attribute is read with
// getAttribute (an element's `.href` would resolve against this app), resolved
// against the publisher's site and kept only when it is http(s).
import { safeOutsideUrl, serviceRoot } from '../frame/services';
import { readMarkup } from '../frame/inertMarkup';

// The trimmed attribute, null when missing or empty.
export function attributeOf(element: Element | null | undefined, name: string): string | null {
  const value = element?.getAttribute(name)?.trim() ?? '';
  return value || null;
}

// The value resolved against the publisher's site, null when missing, not an
// address, or not http(s).
export function publisherAddress(value: string | null | undefined): string | null {
  if (!value) return null;
  let resolved: string;
  try {
    resolved = new URL(value, serviceRoot('publisherSite')).href;
  } catch {
    return null;
  }
  return safeOutsideUrl(resolved);
}

// An address on the publisher's site for a path.
export function publisherPage(path: string): string {
  return serviceRoot('publisherSite') + path;
}

// Reads outside HTML in an inert document (see readMarkup).
export function readHtml<T>(html: string, read: (document: Document) => T): T {
  return readMarkup(html, 'text/html', read);
}
