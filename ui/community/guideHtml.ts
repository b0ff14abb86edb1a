// Cleaning a help-centre article body before it is shown. Outside HTML must
// never run: it is reworked in an inert parsed document (never a live
// element's innerHTML), then DOMPurify, maintained against the parser tricks a
// hand-written walk misses, keeps only the fixed elements and attributes.
import createDOMPurify from 'dompurify';
import { videoEmbedUrl } from './guidesClient';
import { readMarkup } from '../frame/inertMarkup';

export interface GuideVideo {
  embed: string;
  url: string;
}

export interface PreparedGuide {
  html: string;
  videos: GuideVideo[];
}

export const guideTags = [
  'p', 'div', 'span', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'strong', 'b', 'em', 'i', 'u', 's', 'br',
  'hr', 'blockquote', 'pre', 'code', 'a', 'img', 'figure', 'figcaption', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  'video', 'audio', 'source',
];
export const guideAttributes = ['href', 'src', 'alt', 'title', 'id', 'colspan', 'rowspan', 'loading', 'controls', 'type'];

function isHttps(value: string): boolean {
  try {
    return new URL(value).protocol === 'https:';
  } catch {
    return false;
  }
}

// The guides' own sanitiser instance, so no other code's hooks or settings reach it.
let purifier: ReturnType<typeof createDOMPurify> | undefined;

function guidePurifier(): ReturnType<typeof createDOMPurify> {
  if (purifier) return purifier;
  const instance = createDOMPurify(window);
  // DOMPurify's own address rule lets data: through in img src: links only
  // https or in-page, sources only https
  instance.addHook('afterSanitizeAttributes', (node) => {
    const href = node.getAttribute('href');
    if (href !== null && !href.startsWith('#') && !isHttps(href)) node.removeAttribute('href');
    const src = node.getAttribute('src');
    if (src !== null && !isHttps(src)) node.removeAttribute('src');
  });
  purifier = instance;
  return instance;
}

// Resolved against the guide's address (an empty value is that address);
// only an https result counts.
function absolute(value: string, base: string): string | null {
  try {
    const url = new URL(value, base);
    return url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export function prepareGuideHtml(body: string, base: string): PreparedGuide {
  return readMarkup(body, 'text/html', (document) => {
    const videos = new Map<string, string>();

    for (const element of [...document.body.querySelectorAll('iframe, a')]) {
      const isFrame = element.localName === 'iframe';
      const address = absolute(element.getAttribute(isFrame ? 'src' : 'href') ?? '', base);
      const embed = address && videoEmbedUrl(address);
      if (embed && address) videos.set(embed, address);
      if (!isFrame) continue;
      if (address) {
        const link = document.createElement('a');
        link.setAttribute('href', address);
        link.textContent = 'Open original media';
        element.replaceWith(link);
      } else {
        element.remove();
      }
    }

    for (const element of [...document.body.querySelectorAll('[href], [src]')]) {
      for (const name of ['href', 'src']) {
        const value = element.getAttribute(name);
        if (!value || (name === 'href' && value.startsWith('#'))) continue;
        const address = absolute(value, base);
        if (address) element.setAttribute(name, address);
        else element.removeAttribute(name);
      }
    }

    for (const picture of document.body.querySelectorAll('img')) {
      picture.setAttribute('loading', 'lazy');
      if (!picture.hasAttribute('alt')) picture.setAttribute('alt', 'RSI guide image');
    }
    for (const media of document.body.querySelectorAll('video, audio')) media.setAttribute('controls', '');

    const html = guidePurifier().sanitize(document.body.innerHTML, {
      ALLOWED_TAGS: guideTags,
      ALLOWED_ATTR: guideAttributes,
      ALLOW_DATA_ATTR: false,
      ALLOW_ARIA_ATTR: false,
      SANITIZE_DOM: true,
    });
    return { html, videos: [...videos].map(([embed, url]) => ({ embed, url })) };
  });
}
