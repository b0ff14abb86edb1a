// Outside markup is read in an inert document (no script runs, nothing loads)
// that is emptied once read: WebKitGTK never frees a parsed document that a
// querySelectorAll has looked into, so each refresh would keep every page it
// read. `read` gives plain values, never the document's nodes.
export function readMarkup<T>(markup: string, type: DOMParserSupportedType, read: (document: Document) => T): T {
  const document = new DOMParser().parseFromString(markup, type);
  try {
    return read(document);
  } finally {
    document.replaceChildren();
  }
}
