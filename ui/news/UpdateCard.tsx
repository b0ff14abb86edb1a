import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { ChevronDown, ChevronUp, ExternalLink, RefreshCw } from 'lucide-react';
import { failureText } from '../frame/failures';
import { OutsideLink } from '../frame/OutsideLink';
import { safeOutsideUrl } from '../frame/services';
import { ArticleContent } from './ArticleContent';

export interface UpdateCardProps {
  title: string;
  meta: ReactNode;
  preview: string;
  // The full text when the card has it already; such a card never loads.
  content?: string;
  loadContent?: () => Promise<string>;
  footer?: ReactNode;
  externalUrl?: string;
  externalLabel?: string;
  className?: string;
  unread?: boolean;
  onRead?: () => void;
}

const loadFailedText = 'Could not load the full article.';

// An expandable card of one feed item: the preview while closed, the full text
// (loaded on the first opening) while open.
export function UpdateCard({
  title,
  meta,
  preview,
  content,
  loadContent,
  footer,
  externalUrl,
  externalLabel = 'Open original',
  className,
  unread = false,
  onRead,
}: UpdateCardProps) {
  const bodyId = useId();
  const [open, setOpen] = useState(false);
  const [fullText, setFullText] = useState<string | null>(content ?? null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A ref as well as the flag, so a quick close and reopen never starts a second load.
  const loadRunning = useRef(false);
  const link = safeOutsideUrl(externalUrl);

  useEffect(() => {
    if (content !== undefined) setFullText(content);
  }, [content]);

  const load = async (loader: () => Promise<string>) => {
    loadRunning.current = true;
    setLoading(true);
    setError(null);
    try {
      setFullText(await loader());
    } catch (failure) {
      setError(failureText(failure, loadFailedText));
    } finally {
      loadRunning.current = false;
      setLoading(false);
    }
  };

  const toggle = () => {
    const opening = !open;
    setOpen(opening);
    if (!opening) return;
    onRead?.();
    if (fullText === null && loadContent && !loadRunning.current) void load(loadContent);
  };

  const classes = ['update-card'];
  if (open) classes.push('update-card--expanded');
  if (unread) classes.push('update-card--unread');
  if (className) classes.push(className);

  let body: ReactNode;
  if (!open) {
    body = <p className="expandable-card__content expandable-card__content--collapsed">{preview}</p>;
  } else if (loading) {
    body = (
      <div className="inline-loading">
        <RefreshCw size={16} className="spin" aria-hidden />
        Loading full article...
      </div>
    );
  } else if (error !== null) {
    body = <p className="inline-error">{error}</p>;
  } else {
    body = <ArticleContent content={fullText ?? preview} />;
  }

  return (
    <article className={classes.join(' ')}>
      <div className="update-card__meta">
        {unread && <span className="update-card__unread" role="img" aria-label="Unread update" title="New update" />}
        {meta}
      </div>
      <h3>{title}</h3>
      <div className="expandable-card__body" id={bodyId}>
        {body}
      </div>
      {footer}
      <div className="card-actions">
        <button type="button" className="card-toggle" aria-expanded={open} aria-controls={bodyId} onClick={toggle}>
          {open ? <ChevronUp size={17} aria-hidden /> : <ChevronDown size={17} aria-hidden />}
          {open ? 'Close' : 'Read'}
        </button>
        {link && (
          <OutsideLink className="details-link" href={link} onClick={onRead}>
            {externalLabel} <ExternalLink size={15} aria-hidden />
          </OutsideLink>
        )}
      </div>
    </article>
  );
}
