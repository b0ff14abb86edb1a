import { describe, expect, it } from 'vitest';
import { readApiFixture } from '../test/fixtureFetch';
import { elementsLeftInParsedDocuments } from '../test/parsedDocuments';
import { parseAnnouncementsPage, parsePatchNoteBody } from './forumClient';
import { extractArticleText, parseNewsListPage } from './newsClient';
import { parseStatusFeed, parseStatusPage } from './statusClient';

const forum = 'rsi-spectrum/spectrum/community/SC/forum';

describe('the feeds read at every refresh', () => {
  it.each([
    ['announcements', forum + '/1/_index.html', parseAnnouncementsPage],
    ['a patch note', forum + '/190048/thread/star-citizen-alpha-4-2-1-ptu-hotfix.html', parsePatchNoteBody],
    ['the status feed', '../hosts/status.robertsspaceindustries.com/index.xml', parseStatusFeed],
    ['the status page', '../hosts/status.robertsspaceindustries.com/_index.html', parseStatusPage],
    ['the news list', '../hosts/robertsspaceindustries.com/en/comm-link/rss.html', parseNewsListPage],
    ['a news article', 'rsi-comm-link/alexandria/20005/content.html', extractArticleText],
  ])('leave no parsed document holding %s', async (_, fixture, parse: (text: string) => unknown) => {
    const text = await readApiFixture(fixture);
    const left = elementsLeftInParsedDocuments(() => parse(text));
    expect(left.length).toBeGreaterThan(0);
    expect(left).toEqual(left.map(() => 0));
  });
});
