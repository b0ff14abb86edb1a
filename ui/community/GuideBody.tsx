import { useMemo, useRef, useState, type MouseEvent } from 'react';
import { ExternalLink, Play } from 'lucide-react';
import { prepareGuideHtml } from './guideHtml';

export interface GuideBodyProps {
  body: string;
  url: string;
  open: (address: string) => void;
}

// The element inside the block whose id is exactly `id`: compared as text,
// never put into a selector, and never looked up page-wide.
function elementWithId(block: HTMLElement, id: string): Element | undefined {
  return [...block.getElementsByTagName('*')].find((element) => element.getAttribute('id') === id);
}

// A cleaned article and its videos; a video's frame is made only once asked for.
export function GuideBody({ body, url, open }: GuideBodyProps) {
  const prepared = useMemo(() => prepareGuideHtml(body, url), [body, url]);
  const [started, setStarted] = useState<ReadonlySet<number>>(() => new Set());
  const block = useRef<HTMLDivElement>(null);

  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !block.current?.contains(link)) return;
    event.preventDefault();
    const href = link.getAttribute('href') ?? '';
    if (href.startsWith('#')) {
      elementWithId(block.current, href.slice(1))?.scrollIntoView({ behavior: 'smooth', block: 'start' });
    } else if (href) {
      open(href);
    }
  };

  return (
    <>
      <div ref={block} className="guide-content" onClick={onClick} dangerouslySetInnerHTML={{ __html: prepared.html }} />
      {prepared.videos.map((video, index) => (
        <div key={video.embed} className="guide-video">
          {started.has(index) ? (
            <iframe
              title={`Guide video ${index + 1}`}
              src={video.embed}
              referrerPolicy="strict-origin-when-cross-origin"
              allow="fullscreen; encrypted-media; picture-in-picture"
              allowFullScreen
              sandbox="allow-scripts allow-same-origin allow-presentation"
            />
          ) : (
            <button type="button" className="refresh-button" onClick={() => setStarted((set) => new Set(set).add(index))}>
              <Play size={18} aria-hidden /> {`Play video ${index + 1}`}
            </button>
          )}
          <button type="button" className="settings-command" onClick={() => open(video.url)}>
            Open original video <ExternalLink size={14} aria-hidden />
          </button>
        </div>
      ))}
    </>
  );
}
