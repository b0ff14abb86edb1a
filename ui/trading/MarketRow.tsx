import { memo } from 'react';
import { ChevronDown } from 'lucide-react';
import { formatCount, formatPrice, formatQuantity, formatReportAge, formatReportTime } from './marketFormat';
import type { MarketListing } from './marketRows';
import type { CommodityPrice, MarketTerminal } from './tradeMarketClient';

function marketRole({ buyPrice, sellPrice }: CommodityPrice): string {
  if (buyPrice > 0 && sellPrice > 0) return 'Buys and sells';
  if (buyPrice > 0) return 'Purchase location';
  if (sellPrice > 0) return 'Sell location';
  return 'No active market';
}

function cargoServices(terminal: MarketTerminal): string {
  const services = [
    terminal.hasFreightElevator && 'freight elevator',
    terminal.hasLoadingDock && 'loading dock',
    terminal.hasDockingPort && 'docking port',
  ].filter(Boolean);
  return services.length > 0 ? services.join(' · ') : 'No cargo services reported';
}

interface CellProps {
  label: string;
  main: string;
  small?: string;
  className?: string;
}

function SummaryCell({ label, main, small, className }: CellProps) {
  return (
    <span className={className ? `market-cell ${className}` : 'market-cell'} data-label={label}>
      <span className="market-cell__main">{main}</span>
      {small !== undefined && <small>{small}</small>}
    </span>
  );
}

function DetailCell({ label, value, detail }: { label: string; value: string; detail: string }) {
  return (
    <div className="market-detail">
      <span className="market-detail__label">{label}</span>
      <strong>{value}</strong>
      <small>{detail}</small>
    </div>
  );
}

function MarketDetails({ price, terminal }: MarketListing) {
  const sizes = price.containerSizes.length > 0 ? `${price.containerSizes.join(', ')} SCU` : 'Not reported';
  const maximum =
    terminal.maxContainerSize > 0 ? `Terminal maximum: ${terminal.maxContainerSize} SCU` : 'Terminal maximum not reported';
  return (
    <div className="market-row__details">
      <DetailCell
        label="Market role"
        value={marketRole(price)}
        detail={`Buy ${formatPrice(price.buyPrice)} · Sell ${formatPrice(price.sellPrice)}`}
      />
      <DetailCell
        label="Inventory"
        value={`${formatCount(price.supply)} SCU supply`}
        detail={`${formatCount(price.demand)} SCU demand`}
      />
      <DetailCell label="Container sizes" value={sizes} detail={maximum} />
      <DetailCell
        label="Cargo services"
        value={terminal.supportsAutoload ? 'Autoload available' : 'Manual handling'}
        detail={cargoServices(terminal)}
      />
      <DetailCell label="Location" value={terminal.name} detail={`${terminal.location}, ${terminal.systemName}`} />
      <DetailCell
        label="Report timestamp"
        value={formatReportTime(price.updatedAt)}
        detail="Community-maintained UEX market report"
      />
    </div>
  );
}

interface MarketRowProps {
  listing: MarketListing;
  rowKey: string;
  expanded: boolean;
  onToggle: (rowKey: string) => void;
}

// One price report: a summary button that opens its detail panel.
export const MarketRow = memo(function MarketRow({ listing, rowKey, expanded, onToggle }: MarketRowProps) {
  const { price, terminal } = listing;
  return (
    <article className={expanded ? 'market-row market-row--expanded' : 'market-row'}>
      <button type="button" className="market-row__summary" aria-expanded={expanded} onClick={() => onToggle(rowKey)}>
        <SummaryCell label="Commodity" main={price.commodityName} small={`ID ${price.commodityId}`} />
        <SummaryCell label="Terminal" main={terminal.name} small={terminal.location} />
        <SummaryCell label="System" main={terminal.systemName} />
        <SummaryCell
          label="Buy price"
          className="market-price market-price--buy"
          main={formatPrice(price.buyPrice)}
          small={price.buyPrice > 0 ? 'per SCU' : 'Not sold here'}
        />
        <SummaryCell
          label="Sell price"
          className="market-price market-price--sell"
          main={formatPrice(price.sellPrice)}
          small={price.sellPrice > 0 ? 'per SCU' : 'Not accepted'}
        />
        <SummaryCell label="Supply" main={formatQuantity(price.supply)} small="SCU" />
        <SummaryCell label="Demand" main={formatQuantity(price.demand)} small="SCU" />
        <SummaryCell label="Updated" main={formatReportAge(price.updatedAt)} small={formatReportTime(price.updatedAt)} />
        <ChevronDown className="market-row__chevron" size={18} aria-hidden />
      </button>
      {expanded && <MarketDetails {...listing} />}
    </article>
  );
});
