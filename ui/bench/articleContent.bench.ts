// An open patch note's full text at about 200 KB: the forum text's line
// breaks, the line rules and the rendered card text. Run by hand:
// `npx vitest bench --run bench/articleContent --outputJson ../build/bench-article.json` in ui/.
// Aim: classifyLines within one frame (16 ms).
import { createElement } from 'react';
import { cleanup, render } from '@testing-library/react';
import { afterAll, bench, describe } from 'vitest';
import { ArticleContent } from '../news/ArticleContent';
import { classifyLines } from '../news/articleLines';
import { normalizeForumText } from '../news/forumClient';

// One release's notes as a post's flat body: sections run together on few lines.
function releaseNotes(n: number): string {
  return [
    `Star Citizen Alpha 4.${n} PTU.${9000 + n} Patch Notes`,
    `Audience: Wave 1     Server Info: PTU Channel - US/EU     Long Term Persistence: Enabled`,
    `Patch should now show: PTU.${9000 + n}`,
    `Testing/Feedback Focus  Cargo hauling contracts  Distribution centre elevators`,
    `Known Issues  Players may be unable to spawn ships at Area18  Quantum travel can stall near Stanton gateway  Workaround: Log out and back in`,
    `Features and Gameplay:`,
    `- Hauling missions now pay by cargo grade`,
    `  - Nested: high grade pays 20% more`,
    `-> Freight elevators show their queue`,
    `Bug Fixes & Technical Updates - Fixed the following:`,
    `* Cargo grid no longer resets on undock  * Ship names now save with special characters`,
    `[2026-12-${String((n % 28) + 1).padStart(2, '0')} Updates]`,
    `1500 UTC - Servers are back online`,
    `Technical:`,
    `Fixed ${n} client crashes in the renderer and the physics thread`,
    '',
  ].join('\r\n');
}

const parts: string[] = [];
for (let n = 0, size = 0; size < 200_000; n += 1) {
  parts.push(releaseNotes(n));
  size += parts[parts.length - 1].length;
}
const raw = parts.join('\r\n');
const text = normalizeForumText(raw);
const lineCount = classifyLines(text).length;

afterAll(() => cleanup());

describe(`a patch note of ${Math.round(raw.length / 1000)} KB (${lineCount} lines)`, () => {
  bench('normalizeForumText', () => {
    normalizeForumText(raw);
  });
  bench('classifyLines (aim: under 16 ms)', () => {
    classifyLines(text);
  });
  bench('render ArticleContent', () => {
    render(createElement(ArticleContent, { content: text }));
    cleanup();
  });
});
