// The full text of a post or a status item, read line by line into the blocks
// the card shows: headings, bullets, detail rows and paragraphs.

export type ArticleLine =
  | { kind: 'space' }
  | { kind: 'update-heading'; text: string }
  | { kind: 'heading'; text: string }
  | { kind: 'detail'; label: string; value: string }
  | { kind: 'bullet'; text: string; depth: number }
  | { kind: 'update'; text: string }
  | { kind: 'paragraph'; text: string };

const bugFixes = 'bug fixes(?: & technical(?: updates)?)?';
// Known titles whose lines after them are list items.
const knownListTitles = new RegExp(
  '^(?:testing/feedback focus|known issues|feature updates|features and gameplay|gameplay|ships? & vehicles?|' +
    `weapons? & items?|core tech & audio|${bugFixes}|technical details|technical)$`,
  'i',
);
const otherKnownTitles = /^(?:important build info|audience|audience & server details|server info)$/i;
// A title, but not a known one: "Locations" alone is a paragraph, "Locations:" opens a list.
const locations = /^locations$/i;

const updateMarker = /^\[\d{4}-\d{2}-\d{2} updates\]$/i;
const hashHeading = /^#{1,4}\s+(.+)$/;
const detailRow = /^(patch should now show|audience|server info|long term persistence):\s*(.+)$/i;
const bulletMarker = /^(?:->|[►➣•*-])\s*/;
const timeStampedUpdate = /^\d{4}\s+UTC\s+-/i;
const endsASentence = /[.!?]\s*$/;
const leadingSpace = /^\s*/;
const maxTitleLength = 72;

// Lines as the renderer walks them: LF only, no trailing white space, never
// two blank lines in a row nor a blank first line.
export function articleTextLines(text: string): string[] {
  const lines: string[] = [];
  for (const raw of text.replace(/\r\n/g, '\n').split('\n')) {
    const line = raw.trimEnd();
    if (line === '' && (lines.length === 0 || lines[lines.length - 1] === '')) continue;
    lines.push(line);
  }
  return lines;
}

function withoutFinalColon(text: string): string {
  return text.endsWith(':') ? text.slice(0, -1) : text;
}

function isSectionTitle(t: string, title: string): boolean {
  if (knownListTitles.test(title) || otherKnownTitles.test(title)) return true;
  // a short line ending in a colon (a bare ":" too), unless the words before it end a sentence
  return t.endsWith(':') && [...t].length <= maxTitleLength && !endsASentence.test(title);
}

export function classifyLines(text: string): ArticleLine[] {
  const result: ArticleLine[] = [];
  let inListSection = false;
  for (const line of articleTextLines(text)) {
    const t = line.trim();
    if (t === '') {
      result.push({ kind: 'space' });
      continue;
    }
    if (updateMarker.test(t)) {
      result.push({ kind: 'update-heading', text: t });
      continue;
    }
    const hashed = hashHeading.exec(t);
    if (hashed) {
      result.push({ kind: 'heading', text: hashed[1] });
      inListSection = false;
      continue;
    }
    const title = withoutFinalColon(t);
    if (isSectionTitle(t, title)) {
      result.push({ kind: 'heading', text: title });
      inListSection = knownListTitles.test(title) || locations.test(title);
      continue;
    }
    const detail = detailRow.exec(t);
    if (detail) {
      result.push({ kind: 'detail', label: detail[1], value: detail[2] });
      continue;
    }
    const marker = bulletMarker.exec(t);
    if (marker || inListSection) {
      const depth = Math.min(3, Math.floor(leadingSpace.exec(line)![0].length / 2));
      result.push({ kind: 'bullet', text: marker ? t.slice(marker[0].length) : t, depth });
      continue;
    }
    result.push({ kind: timeStampedUpdate.test(t) ? 'update' : 'paragraph', text: t });
  }
  return result;
}
