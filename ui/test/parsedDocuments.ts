// The documents DOMParser makes while a parser runs, and how many elements
// each still holds once it has returned. WebKitGTK never frees a parsed
// document that a querySelectorAll has looked into: one left full stays in
// the window's memory for good, a page's worth at every refresh.
import { vi } from 'vitest';

export function elementsLeftInParsedDocuments(run: () => unknown): number[] {
  const made: Document[] = [];
  const parse = DOMParser.prototype.parseFromString;
  const spy = vi.spyOn(DOMParser.prototype, 'parseFromString').mockImplementation(function (
    this: DOMParser,
    ...args: Parameters<DOMParser['parseFromString']>
  ) {
    const document = parse.apply(this, args);
    made.push(document);
    return document;
  });
  try {
    run();
  } finally {
    spy.mockRestore();
  }
  return made.map((document) => document.getElementsByTagName('*').length);
}
