import { useState, type CSSProperties } from 'react';
import { Box, ChevronDown, ChevronRight, Coins, MapPin, Package } from 'lucide-react';
import type { GameEvent } from './gameplayRecords';
import { categoryLook, categoryModifier } from './eventCategories';
import { cleanLabel, formatClockTime, formatCount, formatMoney } from './gameplayFormat';

const maxDetailRows = 16;

function isShownValue(value: unknown): boolean {
  return value !== null && value !== undefined && value !== '' && value !== '[redacted]';
}

function valueText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return JSON.stringify(value) ?? '';
}

// The detail rows of an event: only an object's entries count, in their
// order, without empty or redacted values, at most sixteen.
export function detailRows(details: unknown): [label: string, value: string][] {
  if (typeof details !== 'object' || details === null || Array.isArray(details)) return [];
  return Object.entries(details)
    .filter(([, value]) => isShownValue(value))
    .slice(0, maxDetailRows)
    .map(([key, value]) => [cleanLabel(key), valueText(value)]);
}

export function GameplayEventCard({ event }: { event: GameEvent }) {
  const [expanded, setExpanded] = useState(false);
  const look = categoryLook(event.category);
  const Icon = look.icon;
  const rows = expanded ? detailRows(event.details) : [];
  const style = { '--event-colour': look.colour } as CSSProperties;
  return (
    <article className={`gameplay-event ${categoryModifier(event.category)}`} style={style}>
      <button type="button" className="gameplay-event__toggle" aria-expanded={expanded} onClick={() => setExpanded((open) => !open)}>
        <span className="gameplay-event__icon" aria-hidden>
          <Icon size={18} />
        </span>
        <span className="gameplay-event__body">
          <span className="gameplay-event__meta">
            <span>{event.category}</span>
            <code>{event.eventType}</code>
            <time dateTime={event.occurredAt}>{formatClockTime(event.occurredAt)}</time>
          </span>
          <strong className="gameplay-event__title">{event.title}</strong>
          <span className="gameplay-event__summary">{event.summary}</span>
          <span className="gameplay-event__facts">
            {event.amount != null && (
              <span>
                <Coins size={14} aria-hidden />
                {formatMoney(event.amount)} aUEC
              </span>
            )}
            {event.quantity != null && (
              <span>
                <Box size={14} aria-hidden />
                {formatCount(event.quantity)}
              </span>
            )}
            {event.item && (
              <span>
                <Package size={14} aria-hidden />
                {cleanLabel(event.item)}
              </span>
            )}
            {event.location && (
              <span>
                <MapPin size={14} aria-hidden />
                {cleanLabel(event.location)}
              </span>
            )}
          </span>
        </span>
        {expanded ? (
          <ChevronDown className="gameplay-event__chevron" size={18} aria-hidden />
        ) : (
          <ChevronRight className="gameplay-event__chevron" size={18} aria-hidden />
        )}
      </button>
      {expanded && (
        <div className="gameplay-event__details">
          {rows.length > 0 ? (
            <dl className="gameplay-event__fields">
              {rows.map(([label, value], index) => (
                <div key={`${label}-${index}`}>
                  <dt>{label}</dt>
                  <dd>{value}</dd>
                </div>
              ))}
            </dl>
          ) : (
            <p className="gameplay-event__empty">No additional structured fields were available for this event.</p>
          )}
          <p className="gameplay-event__raw-label">Sanitized source line</p>
          <code className="gameplay-event__raw">{event.rawSanitized}</code>
        </div>
      )}
    </article>
  );
}
