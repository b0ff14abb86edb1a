import { memo, useEffect, useState } from 'react';
import { ChevronDown } from 'lucide-react';
import { formatCount, formatReportAge, formatUnitPrice } from './marketFormat';
import {
  formatAuec,
  formatDistance,
  formatDuration,
  formatManifest,
  formatSizes,
  terminalAccessLabel,
} from './routeFormat';
import { getTerminalDistance } from './terminalDistances';
import { estimateRouteDistance, travelSeconds, type TradeRoute } from './tradeRouteRules';

export interface TradeRouteCardProps {
  route: TradeRoute;
  rank: number;
  cargoProfileLabel: string;
}

// The fetched distance (Gm) of the card's leg, or whether the look-up failed.
function useRouteDistance(originId: number, destinationId: number): { distance: number | null; failed: boolean } {
  const [distance, setDistance] = useState<number | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let shown = true;
    getTerminalDistance(originId, destinationId).then(
      (gm) => shown && setDistance(gm),
      () => shown && setFailed(true),
    );
    return () => {
      shown = false;
    };
  }, [originId, destinationId]);
  return { distance, failed };
}

function SummaryCell({ label, main, small, className }: { label: string; main: string; small?: string; className?: string }) {
  return (
    <span className={className ? `trade-route__cell ${className}` : 'trade-route__cell'} data-label={label}>
      <strong>{main}</strong>
      {small !== undefined && <small>{small}</small>}
    </span>
  );
}

function DetailCell({ label, main, lines }: { label: string; main: string; lines: readonly string[] }) {
  return (
    <div className="trade-route__detail">
      <span className="trade-route__detail-label">{label}</span>
      <strong>{main}</strong>
      {lines.map((line, index) => (
        <small key={index}>{line}</small>
      ))}
    </div>
  );
}

// One route as an expandable card: the summary row, then cost, sale, boxes,
// handling and time in detail. The engine hands out the same record for an
// unchanged route, so such a card is not drawn again.
export const TradeRouteCard = memo(function TradeRouteCard({ route, rank, cargoProfileLabel }: TradeRouteCardProps) {
  const [expanded, setExpanded] = useState(false);
  const { origin, destination } = route;
  const { distance, failed } = useRouteDistance(origin.id, destination.id);
  const gm = distance ?? estimateRouteDistance(origin, destination);
  const travel = travelSeconds(gm);
  const routeTime = formatDuration(travel + route.handlingSeconds);
  const timeState = distance !== null ? 'travel + handling' : failed ? 'fallback estimate' : 'refining...';
  const sizes = formatSizes(route.compatibleContainerSizes);
  const autoload = route.usesAutoload;

  return (
    <article className={expanded ? 'trade-route trade-route--expanded' : 'trade-route'}>
      <button type="button" className="trade-route__summary" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
        <span className="trade-route__identity">
          <small className="trade-route__rank">#{rank}</small>
          <strong className="trade-route__commodity">{route.commodityName}</strong>
          <span className="trade-route__path">
            {origin.name} <span className="trade-route__arrow">→</span> {destination.name}
          </span>
        </span>
        <SummaryCell label="Est. time" main={routeTime} small={timeState} />
        <SummaryCell label="Cargo" main={`${formatCount(route.cargoScu)} SCU`} small={sizes} />
        <SummaryCell label="Investment" main={formatAuec(route.investment)} />
        <SummaryCell label="Profit" className="trade-route__profit" main={`+${formatAuec(route.profit)}`} />
        <SummaryCell label="ROI" main={`${route.roi.toFixed(1)}%`} />
        <ChevronDown size={18} className="trade-route__chevron" aria-hidden />
      </button>
      {expanded && (
        <div className="trade-route__details">
          <DetailCell label="Buy at" main={origin.name} lines={[`${origin.location}, ${origin.systemName}`]} />
          <DetailCell
            label="Purchase"
            main={`${formatCount(route.cargoScu)} SCU at ${formatUnitPrice(route.buyPrice)}`}
            lines={[
              `${formatAuec(route.commodityCost)} commodity cost`,
              `${formatCount(route.availableSupply)} SCU reported supply`,
              `Available boxes: ${formatSizes(route.originContainerSizes)}`,
            ]}
          />
          <DetailCell label="Sell at" main={destination.name} lines={[`${destination.location}, ${destination.systemName}`]} />
          <DetailCell
            label="Sale"
            main={`${formatCount(route.cargoScu)} SCU at ${formatUnitPrice(route.sellPrice)}`}
            lines={[
              `${formatCount(route.availableDemand)} SCU reported demand`,
              `Accepted boxes: ${formatSizes(route.destinationContainerSizes)}`,
            ]}
          />
          <DetailCell label="Unit margin" main={`+${formatUnitPrice(route.unitProfit)}`} lines={['per SCU']} />
          <DetailCell
            label="Oldest report"
            main={formatReportAge(route.updatedAt, Date.now(), 'just now')}
            lines={['Market values are community reported']}
          />
          <DetailCell
            label="Ship access"
            main={cargoProfileLabel}
            lines={[`${terminalAccessLabel(origin)} → ${terminalAccessLabel(destination)}`]}
          />
          <DetailCell
            label="Compatible boxes"
            main={sizes}
            lines={['Every listed size is reported at both the purchase and drop-off terminals.']}
          />
          <DetailCell
            label="Cargo handling"
            main={autoload ? `${formatAuec(route.handlingCost)} estimated fees` : 'Manual solo estimate'}
            lines={[
              `Load: ${formatDuration(route.loadingSeconds)}${autoload ? ` · ${formatAuec(route.loadingCost)}` : ''}`,
              `Unload: ${formatDuration(route.unloadingSeconds)}${autoload ? ` · ${formatAuec(route.unloadingCost)}` : ''}`,
              `Total handling: ${formatDuration(route.handlingSeconds)}`,
              `Estimated from ${formatManifest(route.boxManifest)}${
                autoload ? '; verify at the in-game terminal.' : ' at 30 seconds per container.'
              }`,
            ]}
          />
          <DetailCell
            label="Estimated route time"
            main={routeTime}
            lines={[
              `${formatDistance(gm)} · ${formatDuration(travel)} estimated travel${distance === null ? ' · approximate distance' : ''}`,
              `${formatDuration(route.handlingSeconds)} cargo handling`,
              'Excludes walking, elevators, ship retrieval, refueling, and unexpected delays.',
            ]}
          />
        </div>
      )}
    </article>
  );
});
