import { describe, expect, it } from 'vitest';
import { prepareGuideHtml } from './guideHtml';

const base = 'https://support.robertsspaceindustries.com/hc/en-us/articles/42';
const video = 'https://www.youtube.com/watch?v=dQw4w9WgXcQ';
const embed = 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ';

describe('cleaning a guide body', () => {
  it.each<[string, string, string]>([
    ['a relative link becomes absolute on the help centre', '<a href="/hc/en-us/articles/7">next</a>', '<a href="https://support.robertsspaceindustries.com/hc/en-us/articles/7">next</a>'],
    ['an in-page link stays', '<a href="#section-2">jump</a>', '<a href="#section-2">jump</a>'],
    ['an http link loses its address', '<a href="http://example.invalid/">plain</a>', '<a>plain</a>'],
    ['a mail link loses its address', '<a href="mailto:someone@example.invalid">mail</a>', '<a>mail</a>'],
    ['javascript: in any case, with blanks and entities', '<a href=" JaVa&#x09;script:alert(1)">x</a><a href="&#106;avascript:alert(1)">y</a>', '<a>x</a><a>y</a>'],
    ['a data: picture loses its source', '<img src="data:image/png;base64,AAAA" alt="dot">', '<img alt="dot" loading="lazy">'],
    ['a picture gets lazy loading and a text alternative', '<img src="https://media.example.invalid/a.png">', '<img src="https://media.example.invalid/a.png" loading="lazy" alt="RSI guide image">'],
    ['an unlisted frame becomes a link', '<iframe src="https://maps.example.invalid/embed"></iframe>', '<a href="https://maps.example.invalid/embed">Open original media</a>'],
    ['a frame over http is removed', '<iframe src="http://maps.example.invalid/embed"></iframe>', ''],
    ['a frame without an address links the guide', '<iframe srcdoc="<script>alert(1)</script>"></iframe>', `<a href="${base}">Open original media</a>`],
    ['a frame with an empty address links the guide', '<iframe src=""></iframe>', `<a href="${base}">Open original media</a>`],
    ['video and audio get controls', '<video src="https://media.example.invalid/v.mp4"></video>', '<video src="https://media.example.invalid/v.mp4" controls=""></video>'],
    ['scripts, handlers, styles and classes go', '<p class="x" style="color:red" onclick="alert(1)" data-x="1" aria-label="y">kept</p><script>alert(1)</script><style>p{}</style>', '<p>kept</p>'],
    ['a table keeps its spans', '<table><tbody><tr><td colspan="2" rowspan="1">cell</td></tr></tbody></table>', '<table><tbody><tr><td colspan="2" rowspan="1">cell</td></tr></tbody></table>'],
    ['an id that clobbers the document goes, another stays', '<p id="getElementById">a</p><p id="section-2">b</p>', '<p>a</p><p id="section-2">b</p>'],
  ])('%s', (_case, body, html) => {
    expect(prepareGuideHtml(body, base).html).toBe(html);
  });

  it('turns a video frame into a link and one player, however often the video is named', () => {
    const prepared = prepareGuideHtml(
      `<iframe src="${video}"></iframe><a href="https://youtu.be/dQw4w9WgXcQ">same video</a>` +
        '<a href="https://vimeo.com/76979871">another</a>',
      base,
    );
    expect(prepared.videos).toEqual([
      { embed, url: 'https://youtu.be/dQw4w9WgXcQ' },
      { embed: 'https://player.vimeo.com/video/76979871', url: 'https://vimeo.com/76979871' },
    ]);
    expect(prepared.html).toContain(`<a href="${video}">Open original media</a>`);
    expect(prepared.html).not.toContain('iframe');
  });
});
