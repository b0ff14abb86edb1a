import { useEffect, useId, useMemo, useState, type FormEvent } from 'react';
import { ChevronDown, ExternalLink, Package, RefreshCw, Search } from 'lucide-react';
import { failureText } from '../frame/failures';
import { occurrenceKeys } from '../frame/outsideData';
import { usePersistedState, useResetOnChange } from '../frame/persistedState';
import { openInBrowser } from '../frame/remote';
import { serviceUrl } from '../frame/services';
import { ChoiceSelect } from './ChoiceSelect';
import { playerMarketCacheKey, readPlayerMarketCache, writePlayerMarketCache, type PlayerMarketResult } from './playerMarketCache';
import { matchingListings, playerMarketSorts, transactionOptions, valueOptions, type PlayerMarketSort } from './playerListings';
import {
  playerMarketplaceSources,
  transactionLabel,
  withoutRepeatedIds,
  type PlayerListing,
} from './playerMarketplaceClient';

const pageSize = 40;
const uexSource = playerMarketplaceSources[0];
const loadLimitMs = 60_000;
const searchSettleMs = 600;
const clockTickMs = 300_000;

export const linkFailure = 'Could not open the marketplace in your browser.';
export const loadTimeout = 'The listings did not arrive within 60 seconds.';

const sortLabels: Readonly<Record<PlayerMarketSort, string>> = {
  newest: 'Newest first',
  'price-low': 'Price: low to high',
  'price-high': 'Price: high to low',
};

// The user's locale's default date and time of a time in ms; never throws.
function dateTimeText(ms: number): string {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? String(ms) : date.toLocaleString();
}

function priceText(listing: PlayerListing): string {
  return listing.price === null ? 'Price unspecified' : `${listing.price.toLocaleString()} ${listing.currency}`;
}

function priceNote(listing: PlayerListing): string {
  const perUnit = listing.unit ? `Per ${listing.unit} · ` : '';
  if (listing.transaction === 'sell') return `${perUnit}Stock: ${listing.stock === null ? 'Unknown' : String(listing.stock)}`;
  return perUnit + (listing.transaction === 'buy' ? 'Buyer offer' : 'Listed price');
}

interface ListingProps {
  listing: PlayerListing;
  onOpen: (url: string) => void;
}

function PlayerListingEntry({ listing, onOpen }: ListingProps) {
  const [cover, ...morePhotos] = listing.photos;
  return (
    <details className="player-listing">
      <summary>
        <span className="player-listing-picture">
          {cover ? (
            <img
              src={cover}
              alt={listing.title}
              loading="lazy"
              onError={(event) => {
                event.currentTarget.style.visibility = 'hidden';
              }}
            />
          ) : (
            <Package size={36} aria-hidden />
          )}
        </span>
        <span className="player-listing-text">
          <span className="player-transaction" data-operation={listing.transaction}>
            {transactionLabel(listing.transaction)}
          </span>
          <strong className="player-listing-title">{listing.title}</strong>
          <span>{`${listing.seller} · ${listing.system} · ${listing.location}`}</span>
          <span className="player-listing-source">
            {`UEX Corp · ${listing.added === 0 ? 'Date unavailable' : dateTimeText(listing.added)}`}
          </span>
        </span>
        <span className="player-listing-price">
          <strong>{priceText(listing)}</strong>
          <span>{priceNote(listing)}</span>
          <ChevronDown size={18} className="player-listing-chevron" aria-hidden />
        </span>
      </summary>
      <div className="player-listing-details">
        <p>{`Availability: ${listing.availability} · Origin: ${listing.origin}`}</p>
        <p className="player-listing-description">{listing.description || 'No description provided.'}</p>
        {morePhotos.length > 0 && (
          <div className="player-listing-photos">
            {morePhotos.map((photo, index) => (
              <img key={`${index}:${photo}`} src={photo} alt={listing.title} loading="lazy" />
            ))}
          </div>
        )}
        <p>{listing.expires === 0 ? 'Expiration unspecified' : `Expires ${dateTimeText(listing.expires)}`}</p>
        <button type="button" className="settings-command" onClick={() => onOpen(listing.url)}>
          View listing / contact player <ExternalLink size={14} aria-hidden />
        </button>
      </div>
    </details>
  );
}

// The marketplace's offers for any player or one, searched by item. The view
// owns its data: it loads when it opens, when the player, the settled search or
// Refresh asks, and every 5 minutes while it is open.
export function PlayerMarketplaceView() {
  const [query, setQuery] = usePersistedState('player-market.query', '');
  const [transaction, setTransaction] = usePersistedState('player-market.transaction', '');
  const [seller, setSeller] = usePersistedState('player-market.seller', '');
  const [system, setSystem] = usePersistedState('player-market.system', '');
  const [location, setLocation] = usePersistedState('player-market.location', '');
  const [currency, setCurrency] = usePersistedState('player-market.currency', '');
  const [storedSort, setSort] = usePersistedState('player-market.sort', 'newest');
  const sort: PlayerMarketSort = (playerMarketSorts as readonly string[]).includes(storedSort)
    ? (storedSort as PlayerMarketSort)
    : 'newest';

  const [settledSearch, setSettledSearch] = useState(() => query.trim().toLowerCase());
  const [typedPlayer, setTypedPlayer] = useState(seller);
  const [visibleCount, setVisibleCount] = useState(pageSize);
  const [shown, setShown] = useState<PlayerMarketResult | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [reloads, setReloads] = useState(0);
  const [clock, setClock] = useState(() => Date.now());
  const [linkError, setLinkError] = useState<string | null>(null);
  const fieldId = useId();

  const typedSearch = query.trim().toLowerCase();
  useEffect(() => {
    const timer = setTimeout(() => setSettledSearch(typedSearch), searchSettleMs);
    return () => clearTimeout(timer);
  }, [typedSearch]);

  useEffect(() => {
    const timer = setInterval(() => {
      setClock(Date.now());
      setReloads((count) => count + 1);
    }, clockTickMs);
    return () => clearInterval(timer);
  }, []);

  useEffect(() => {
    const controller = new AbortController();
    let current = true;
    const key = playerMarketCacheKey(seller, settledSearch);
    setShown(readPlayerMarketCache(key));
    setLoading(true);
    setLoadError(null);
    const timer = setTimeout(() => controller.abort(new Error(loadTimeout)), loadLimitMs);
    const running = playerMarketplaceSources;
    void Promise.allSettled(running.map((source) => source.load(seller, controller.signal, settledSearch))).then(
      (outcomes) => {
        clearTimeout(timer);
        if (!current) return;
        const listings: PlayerListing[] = [];
        const failures: string[] = [];
        outcomes.forEach((outcome, index) => {
          if (outcome.status === 'fulfilled') listings.push(...outcome.value);
          else failures.push(`${running[index].name}: ${failureText(outcome.reason, 'Unable to load listings.')}`);
        });
        if (failures.length < outcomes.length) {
          const result = { listings: withoutRepeatedIds(listings, (listing) => listing.id), fetchedAt: Date.now() };
          setShown(result);
          setClock(Date.now());
          if (failures.length === 0) writePlayerMarketCache(key, result);
        }
        setLoadError(failures.length > 0 ? failures.join(' ') : null);
        setLoading(false);
      },
    );
    return () => {
      current = false;
      clearTimeout(timer);
      controller.abort();
    };
  }, [seller, settledSearch, reloads]);

  useResetOnChange(() => setVisibleCount(pageSize), [typedSearch, seller, transaction, system, location, currency, sort]);

  const listings = useMemo(() => shown?.listings ?? [], [shown]);
  const matching = useMemo(
    () => matchingListings(listings, { query, transaction, system, location, currency, sort, now: clock }),
    [listings, query, transaction, system, location, currency, sort, clock],
  );
  const visible = matching.slice(0, visibleCount);
  const keys = occurrenceKeys(visible.map((listing) => listing.id));

  const open = (url: string) => {
    openInBrowser(url).then(
      () => setLinkError(null),
      () => setLinkError(linkFailure),
    );
  };
  const communityMarketplace = serviceUrl('communityMarketplace', '/');
  const submitPlayer = (event: FormEvent) => {
    event.preventDefault();
    setSeller(typedPlayer.trim());
    setReloads((count) => count + 1);
  };

  const all = (values: readonly string[]) => [['', 'All'] as const, ...values.map((value) => [value, value] as const)];
  const alert = loadError ?? linkError;

  return (
    <section className="player-market">
      <div className="toolbar">
        <div>
          <h2>Player Marketplace</h2>
          <p>{shown ? `Fetched ${dateTimeText(shown.fetchedAt)}` : 'Player buy and sell listings'}</p>
        </div>
        <button type="button" className="refresh-button" disabled={loading} onClick={() => setReloads((count) => count + 1)}>
          <RefreshCw size={16} className={loading ? 'spin' : undefined} aria-hidden /> Refresh
        </button>
      </div>

      <div className="player-market-sources">
        <span>Listing feed: UEX Corp</span>
        <button type="button" className="settings-command" onClick={() => open(uexSource.url)}>
          UEX marketplace <ExternalLink size={14} aria-hidden />
        </button>
        <button
          type="button"
          className="settings-command"
          disabled={!communityMarketplace}
          title={communityMarketplace ? undefined : 'SC Market address not configured yet'}
          onClick={() => communityMarketplace && open(communityMarketplace)}
        >
          SC Market (external) <ExternalLink size={14} aria-hidden />
        </button>
      </div>

      <form className="player-market-seller" onSubmit={submitPlayer}>
        <div className="player-market-field">
          <label htmlFor={`${fieldId}-player`}>UEX player handle</label>
          <input
            id={`${fieldId}-player`}
            value={typedPlayer}
            placeholder="Any player"
            onChange={(event) => setTypedPlayer(event.target.value)}
          />
        </div>
        <button type="submit" className="refresh-button" disabled={loading}>
          <Search size={16} aria-hidden /> Find player
        </button>
      </form>

      <div className="player-market-filters">
        <div className="player-market-field">
          <label htmlFor={`${fieldId}-search`}>Search listings</label>
          <input
            id={`${fieldId}-search`}
            type="search"
            value={query}
            placeholder="Item or player"
            onChange={(event) => setQuery(event.target.value)}
          />
        </div>
        <ChoiceSelect
          className="player-market-field"
          caption="Transaction"
          value={transaction}
          onChange={setTransaction}
          options={[
            ['', 'All transactions'],
            ...transactionOptions(listings, transaction).map((value) => [value, transactionLabel(value)] as const),
          ]}
        />
        <ChoiceSelect
          className="player-market-field"
          caption="System"
          value={system}
          onChange={setSystem}
          options={all(valueOptions(listings, 'system', system))}
        />
        <ChoiceSelect
          className="player-market-field"
          caption="Location"
          value={location}
          onChange={setLocation}
          options={all(valueOptions(listings, 'location', location))}
        />
        <ChoiceSelect
          className="player-market-field"
          caption="Currency"
          value={currency}
          onChange={setCurrency}
          options={all(valueOptions(listings, 'currency', currency))}
        />
        <ChoiceSelect
          className="player-market-field"
          caption="Sort"
          value={sort}
          onChange={setSort}
          options={playerMarketSorts.map((value) => [value, sortLabels[value]] as const)}
        />
      </div>

      <p className="player-market-note">
        {`${matching.length} matching listings from ${listings.length} loaded listings. Searches expand buy/sell results for item IDs found in matching recent titles. Items absent from the recent feed and unlinked listings may be missing; UEX also caps item results. Prices are advertiser asks or offers, grouped by currency when sorting.`}
      </p>
      <button
        type="button"
        className="settings-command"
        onClick={() => open(serviceUrl('tradeDataSite', '/marketplace/home/?search=' + encodeURIComponent(query.trim())))}
      >
        Search on UEX <ExternalLink size={14} aria-hidden />
      </button>

      {alert && (
        <p className="notice notice--error" role="alert">
          {loadError && shown ? `${loadError} Showing cached listings.` : alert}
        </p>
      )}
      {(loading || typedSearch !== settledSearch) && <p className="player-market-status">Loading player listings...</p>}
      {!loading && matching.length === 0 && (
        <p className="player-market-status">No matching listings. Try another search, player, or transaction type.</p>
      )}

      <div className="player-market-list">
        {visible.map((listing, index) => (
          <PlayerListingEntry key={keys[index]} listing={listing} onOpen={open} />
        ))}
      </div>
      {matching.length > visible.length && (
        <button type="button" className="refresh-button" onClick={() => setVisibleCount((count) => count + pageSize)}>
          {`Show more (${matching.length - visible.length} remaining)`}
        </button>
      )}
    </section>
  );
}
