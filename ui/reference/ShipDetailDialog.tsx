// The modal detail window of one vehicle: what the ship list knows at once,
// the wiki's detailed specifications once they arrive.
import { useEffect, useState, type MouseEvent } from 'react';
import { ExternalLink, RefreshCw } from 'lucide-react';
import { DetailTabs } from '../frame/DetailTabs';
import { DialogFrame } from '../frame/DialogFrame';
import { failureText } from '../frame/failures';
import { OutsideLink } from '../frame/OutsideLink';
import { openInBrowser } from '../frame/remote';
import { safeOutsideUrl, serviceHostUrl } from '../frame/services';
import { fetchShipDetail, type ShipDetail } from './shipDetailsClient';
import {
  AvailabilityTab,
  OverviewTab,
  PropulsionTab,
  shipTabs,
  SystemsTab,
  WeaponsTab,
  type ShipTab,
} from './shipDetailTabs';
import { ShipPicture } from './ShipPicture';
import { wikiSourceLine } from './wikiSource';
import type { Ship } from './shipsClient';

// www.youtube.com among the video hosts.
const videoSearchHost = 1;

export const videoSearchLine = (ship: Pick<Ship, 'name'>) => `Star Citizen ${ship.name} review tour`;

export function videoSearchUrl(ship: Pick<Ship, 'name'>): string {
  const query = new URLSearchParams({ search_query: videoSearchLine(ship) });
  return serviceHostUrl('videoHosts', videoSearchHost, `/results?${query}`);
}

interface DialogState {
  // The vehicle this state belongs to: a new one starts over.
  ship: Ship;
  detail: ShipDetail | null;
  error: string | null;
  tab: ShipTab;
  videoError: string | null;
}

const freshState = (ship: Ship): DialogState => ({ ship, detail: null, error: null, tab: 'overview', videoError: null });

function VideosTab({ ship, error, onOpen }: { ship: Ship; error: string | null; onOpen: (event: MouseEvent) => void }) {
  return (
    <section className="ship-detail-section">
      <h3>Videos</h3>
      <p>{videoSearchLine(ship)}</p>
      <a className="settings-command" href={videoSearchUrl(ship)} target="_blank" rel="noreferrer" onClick={onOpen}>
        <ExternalLink size={15} aria-hidden />
        Search YouTube
      </a>
      {error && (
        <p className="inline-error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}

interface ShipDetailDialogProps {
  ship: Ship;
  onClose: () => void;
}

export function ShipDetailDialog({ ship, onClose }: ShipDetailDialogProps) {
  const [state, setState] = useState(() => freshState(ship));
  const current = state.ship === ship ? state : freshState(ship);
  if (state.ship !== ship) setState(current);
  const { detail, error, tab, videoError } = current;

  useEffect(() => {
    // A late answer is still cached by the client, but shown only for its vehicle.
    const forShip = (change: Partial<DialogState>) =>
      setState((held) => (held.ship === ship ? { ...held, ...change } : held));
    fetchShipDetail(ship).then(
      (loaded) => forShip({ detail: loaded }),
      (failure: unknown) => forShip({ error: failureText(failure, 'Could not load ship details.') }),
    );
  }, [ship]);

  const update = (change: Partial<DialogState>) => setState((held) => ({ ...(held.ship === ship ? held : freshState(ship)), ...change }));

  const openVideos = (event: MouseEvent) => {
    event.preventDefault();
    update({ videoError: null });
    openInBrowser(videoSearchUrl(ship)).catch(() =>
      update({ videoError: 'Could not open YouTube in your browser. Please try again.' }),
    );
  };

  const career = detail?.career || ship.roles[0] || 'General';
  const role = detail?.role || ship.roles.slice(0, 2).join(' / ') || 'Multi-role';
  const pledgeUrl = safeOutsideUrl(detail?.pledgeUrl ?? ship.pledgeUrl);
  const needsDetail = tab !== 'overview' && tab !== 'videos';

  return (
    <DialogFrame caption={ship.manufacturer} title={ship.name} closeLabel="Close ship details" onClose={onClose} titleId="ship-dialog-title">
      <section className="ship-dialog__hero">
        <ShipPicture ship={ship} className="ship-dialog__picture" />
        <div className="ship-dialog__summary">
          <div className="ship-detail-badges">
            <span className="ship-badge">{ship.kind}</span>
            <span className="ship-badge">{career}</span>
            <span className="ship-badge">{role}</span>
          </div>
          {detail?.description && <p className="ship-detail-description">{detail.description}</p>}
          {!detail && !error && (
            <p className="inline-loading">
              <RefreshCw size={16} className="spin" aria-hidden /> Loading specifications...
            </p>
          )}
          {error && <p className="inline-error">{`${error} Basic UEX information is still shown below.`}</p>}
        </div>
      </section>

      <DetailTabs label="Ship detail sections" tabs={shipTabs} current={tab} onChoose={(id) => update({ tab: id })} />

      <div className="ship-dialog__content">
        {tab === 'overview' && <OverviewTab ship={ship} detail={detail} />}
        {tab === 'weapons' && detail && <WeaponsTab detail={detail} />}
        {tab === 'systems' && detail && <SystemsTab detail={detail} />}
        {tab === 'propulsion' && detail && <PropulsionTab detail={detail} />}
        {tab === 'availability' && <AvailabilityTab ship={ship} />}
        {tab === 'videos' && <VideosTab ship={ship} error={videoError} onOpen={openVideos} />}
        {needsDetail && !detail && (
          <p className="ship-tab-loading">
            {error ? 'Detailed specifications are unavailable for this vehicle.' : 'Loading detailed specifications...'}
          </p>
        )}
      </div>

      <footer className="ship-dialog__footer">
        <span>{wikiSourceLine(detail?.version || ship.gameVersion)}</span>
        <span className="ship-dialog__links">
          {detail && (
            <OutsideLink href={detail.wikiUrl}>
              <ExternalLink size={15} aria-hidden />
              Open Wiki
            </OutsideLink>
          )}
          {pledgeUrl && (
            <OutsideLink href={pledgeUrl}>
              <ExternalLink size={15} aria-hidden />
              RSI Pledge Store
            </OutsideLink>
          )}
        </span>
      </footer>
    </DialogFrame>
  );
}
