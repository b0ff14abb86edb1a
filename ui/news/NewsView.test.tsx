import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { NewsArticle, NewsCategory } from './newsClient';
import { NewsView } from './NewsView';

const article = (category: NewsCategory, comments: number): NewsArticle => ({
  id: `https://robertsspaceindustries.com/comm-link/transmission/${category}`,
  url: `https://robertsspaceindustries.com/comm-link/transmission/${category}`,
  title: `${category} article`,
  publishedAt: '2026-12-16T09:00:00.000Z',
  summary: `Summary of ${category}`,
  category,
  comments,
});

const paging = { isLoading: false, loadMore: () => undefined, isLoadingMore: false, hasMore: false };

describe('NewsView', () => {
  it('category pills, the summary as preview, a footer only with comments, the RSI link', () => {
    const onRead = vi.fn();
    const articles = [article('Video', 0), article('Engineering', 1250)];
    render(<NewsView {...paging} snapshot={{ fetchedAt: 'x', articles }} isUnread={() => false} onRead={onRead} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Official RSI News');
    const cards = [...document.querySelectorAll('article')];
    expect(cards.map((c) => c.className)).toEqual(['update-card news-card', 'update-card news-card']);
    expect(cards.map((c) => c.querySelector('.news-category')?.className)).toEqual([
      'news-category news-category--video',
      'news-category news-category--engineering',
    ]);
    expect(cards[0].querySelector('.expandable-card__content')?.textContent).toBe('Summary of Video');
    expect(cards[0].querySelector('.patch-metrics')).toBeNull();
    const footer = cards[1].querySelector('.patch-metrics')!;
    expect([footer.getAttribute('aria-label'), footer.textContent]).toEqual(['Article activity', ' 1.3K']);
    const link = cards[1].querySelector('a')!;
    expect(link.textContent).toBe('Open on RSI ');
    fireEvent.click(link);
    expect(onRead).toHaveBeenCalledWith(articles[1].id);
  });

  it('its empty notice when the list is empty and nothing loads', () => {
    render(<NewsView {...paging} snapshot={{ fetchedAt: 'x', articles: [] }} isUnread={() => false} onRead={() => undefined} />);
    expect(document.querySelector('.notice')?.textContent).toBe(
      'No news articles foundComm-Link loaded, but it did not include any recent articles.',
    );
  });
});
