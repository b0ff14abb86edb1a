import { useEffect, useState } from 'react';
import { Box, Cpu, ExternalLink, Gauge, RefreshCw, Ruler, Shield, Wrench } from 'lucide-react';
import { DialogFrame, detailDialogClasses } from '../frame/DialogFrame';
import { failureText } from '../frame/failures';
import { OutsideLink } from '../frame/OutsideLink';
import { FigureGrid, FigureTile } from '../frame/FigureTile';
import { fetchComponentDetail, type ComponentDetail, type ShipComponent } from './componentsClient';
import { ComponentVisual } from './ComponentVisual';
import { PriceTable } from './shipDetailTabs';
import { formatShipNumber } from './shipFilters';
import { wikiSourceLine } from './wikiSource';

const dialogClasses = { ...detailDialogClasses, dialog: 'ship-dialog component-dialog' };

interface ComponentDetailDialogProps {
  component: ShipComponent;
  onClose: () => void;
}

interface DetailState {
  // The component the detail or error belongs to, so a late answer for an
  // earlier one is never shown.
  of: ShipComponent | null;
  detail: ComponentDetail | null;
  error: string | null;
}

function repairableText(repairable: boolean | null | undefined): string {
  if (repairable === true) return 'Yes';
  if (repairable === false) return 'No';
  return 'Unknown';
}

// The component's modal: what the list knows at once, the wiki's
// specifications and picture once they arrive.
export function ComponentDetailDialog({ component, onClose }: ComponentDetailDialogProps) {
  const [state, setState] = useState<DetailState>({ of: null, detail: null, error: null });

  useEffect(() => {
    const abort = new AbortController();
    setState({ of: component, detail: null, error: null });
    fetchComponentDetail(component, abort.signal).then(
      (detail) => {
        if (!abort.signal.aborted) setState({ of: component, detail, error: null });
      },
      (failure: unknown) => {
        if (!abort.signal.aborted) {
          setState({ of: component, detail: null, error: failureText(failure, 'Could not load component details.') });
        }
      },
    );
    // Closing the dialog or choosing another component ends the request.
    return () => abort.abort();
  }, [component]);

  const current = state.of === component;
  const detail = current ? state.detail : null;
  const error = current ? state.error : null;
  const loading = detail === null && error === null;
  const loadingText = 'Loading';
  const shops = component.purchaseLocations;

  return (
    <DialogFrame
      title={component.name}
      caption={component.manufacturer}
      closeLabel="Close component details"
      titleId="component-dialog-title"
      classes={dialogClasses}
      onClose={onClose}
    >
      <div className="ship-dialog__hero">
        <ComponentVisual component={component} imageUrl={detail?.imageUrl ?? null} />
        <div>
          <div className="ship-detail-badges">
            <span className="ship-badge">{component.section}</span>
            <span className="ship-badge">{detail?.type ?? component.category}</span>
            <span className="ship-badge">{`Size ${detail?.size || component.size}`}</span>
          </div>
          {detail?.description && <p>{detail.description}</p>}
          {loading && (
            <p className="inline-loading">
              <RefreshCw size={16} className="spin" aria-hidden /> Loading specifications...
            </p>
          )}
          {error !== null && <p className="inline-error">{`${error} Basic UEX information is still shown below.`}</p>}
        </div>
      </div>

      <div className="ship-dialog__content">
        <section className="ship-detail-section">
          <h3>Component information</h3>
          <FigureGrid>
            <FigureTile icon={Box} label="Size" value={`S${detail?.size || component.size}`} />
            <FigureTile icon={Gauge} label="Grade" value={detail?.grade ?? loadingText} />
            <FigureTile icon={Cpu} label="Class" value={detail?.itemClass ?? loadingText} />
            <FigureTile icon={Ruler} label="Mass" value={detail ? `${formatShipNumber(detail.mass)} kg` : loadingText} />
            <FigureTile icon={Shield} label="Health" value={detail ? `${formatShipNumber(detail.health)} HP` : loadingText} />
            <FigureTile icon={Wrench} label="Repairable" value={repairableText(detail?.repairable)} />
          </FigureGrid>
        </section>

        {detail && detail.specifications.length > 0 && (
          <section className="ship-detail-section">
            <h3>Performance</h3>
            <FigureGrid>
              {detail.specifications.map((row, index) => (
                <FigureTile key={`${index}:${row.label}`} icon={Gauge} label={row.label} value={row.value} />
              ))}
            </FigureGrid>
          </section>
        )}

        <section className="ship-detail-section">
          <h3>Buy in game</h3>
          <PriceTable shops={shops} priceTitle="Price" empty="This component is not currently listed for in-game purchase." />
        </section>
      </div>

      <footer className="ship-dialog__footer">
        <span>{wikiSourceLine(detail?.version ?? component.gameVersion)}</span>
        {detail?.wikiUrl && (
          <OutsideLink href={detail.wikiUrl}>
            Open Wiki
            <ExternalLink size={14} aria-hidden />
          </OutsideLink>
        )}
      </footer>
    </DialogFrame>
  );
}
