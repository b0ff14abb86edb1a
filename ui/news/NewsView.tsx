import { MessageSquare } from 'lucide-react';
import { readText } from '../frame/outsideData';
import { Metric, PagedFeedView, PublishedTime, type FeedTexts, type PagedFeedProps } from './FeedSection';
import { loadNewsArticleBody, type NewsArticle, type NewsSnapshot } from './newsClient';
import type { UpdateCardProps } from './UpdateCard';

const newsTexts: FeedTexts = {
  eyebrow: 'Latest Headlines',
  title: 'Official RSI News',
  description: 'Comm-Link announcements, weekly updates, roadmap reports, events, and videos.',
  emptyTitle: 'No news articles found',
  emptyLine: 'Comm-Link loaded, but it did not include any recent articles.',
};

export function NewsView(props: PagedFeedProps<NewsSnapshot>) {
  const { isUnread, onRead } = props;
  const cardOf = (article: NewsArticle): UpdateCardProps => ({
    className: 'news-card',
    title: article.title,
    preview: article.summary,
    loadContent: () => loadNewsArticleBody(article.url),
    externalUrl: article.url,
    externalLabel: 'Open on RSI',
    unread: isUnread(article.id),
    onRead: () => onRead(article.id),
    meta: (
      <>
        <span className={`news-category news-category--${readText(article.category).toLowerCase()}`}>{article.category}</span>
        <PublishedTime publishedAt={article.publishedAt} />
      </>
    ),
    footer:
      article.comments > 0 ? (
      <div className="patch-metrics" role="group" aria-label="Article activity">
        <Metric label="Comments" icon={<MessageSquare size={15} aria-hidden />} count={article.comments} />
      </div>
      ) : undefined,
  });
  return <PagedFeedView {...props} texts={newsTexts} items={props.snapshot?.articles ?? null} cardOf={cardOf} />;
}
