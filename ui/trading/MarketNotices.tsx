import { RefreshCw } from 'lucide-react';

interface MarketNoticesProps {
  error: string | null;
  usingCache: boolean;
  // the first load, with nothing to show yet
  loadingFirst: boolean;
  loadingLine: string;
}

// The market views' notices: a failed refresh (over saved data or not) and the first load.
export function MarketNotices({ error, usingCache, loadingFirst, loadingLine }: MarketNoticesProps) {
  return (
    <>
      {error && (
        <div className="notice notice--error" role="alert">
          <RefreshCw size={20} aria-hidden />
          <div>
            <strong>Market refresh failed</strong>
            <p>{error}</p>
            {usingCache && <p>Showing saved market data.</p>}
          </div>
        </div>
      )}
      {loadingFirst && (
        <div className="notice">
          <RefreshCw size={20} className="spin" aria-hidden />
          <div>
            <strong>Loading commodity markets</strong>
            <p>{loadingLine}</p>
          </div>
        </div>
      )}
    </>
  );
}
