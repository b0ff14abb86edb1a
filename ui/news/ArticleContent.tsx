import { useMemo } from 'react';
import { classifyLines, type ArticleLine } from './articleLines';

function ArticleBlock({ line }: { line: ArticleLine }) {
  switch (line.kind) {
    case 'space':
      return <div className="article-content__space" aria-hidden />;
    case 'update-heading':
      return <h4 className="article-content__update-heading">{line.text}</h4>;
    case 'heading':
      return <h4>{line.text}</h4>;
    case 'detail':
      return (
        <div className="article-content__detail">
          <span>{line.label}</span>
          <strong>{line.value}</strong>
        </div>
      );
    case 'bullet':
      return (
        <p className={`article-content__bullet article-content__bullet--depth-${line.depth}`}>
          <span aria-hidden>•</span>
          <span>{line.text}</span>
        </p>
      );
    case 'update':
      return <p className="article-content__update">{line.text}</p>;
    case 'paragraph':
      return <p>{line.text}</p>;
  }
}

// The full text of an open card, as text nodes only (never as markup).
export function ArticleContent({ content }: { content: string }) {
  const lines = useMemo(() => classifyLines(content), [content]);
  return (
    <div className="article-content">
      {lines.map((line, index) => (
        <ArticleBlock key={index} line={line} />
      ))}
    </div>
  );
}
