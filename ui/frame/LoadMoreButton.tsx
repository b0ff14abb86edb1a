import { ChevronDown, RefreshCw } from 'lucide-react';

interface LoadMoreButtonProps {
  onClick: () => void;
  isLoading?: boolean;
}

// The centred "Load more" row under a list.
export function LoadMoreButton({ onClick, isLoading = false }: LoadMoreButtonProps) {
  return (
    <div className="load-more">
      <button type="button" onClick={onClick} disabled={isLoading}>
        {isLoading ? <RefreshCw className="spin" size={16} aria-hidden /> : <ChevronDown size={16} aria-hidden />}
        <span>{isLoading ? 'Loading...' : 'Load more'}</span>
      </button>
    </div>
  );
}
