import { useRef, useState } from 'react';
import { ExternalLink } from 'lucide-react';
import { isRecord, isSet, readText } from '../frame/outsideData';
import { OutsideLink } from '../frame/OutsideLink';
import { craftTimeText, quantityText, recordsOf, shownText } from './blueprintFilters';
import {
  blueprintSourceUrl,
  fetchBlueprintDetail,
  loadBlueprintDetail,
  type Blueprint,
} from './blueprintsClient';
import { MissionAcquisition } from './MissionDetails';
import { useCancellableLoad } from './useCancellableLoad';

export function MaterialsTable({ materials }: { materials: unknown }) {
  const entries = recordsOf(materials);
  if (entries.length === 0) return <p className="bp-meta">Material data not supplied.</p>;
  return (
    <table className="bp-table">
      <thead>
        <tr>
          <th scope="col">Material</th>
          <th scope="col">Required amount</th>
        </tr>
      </thead>
      <tbody>
        {entries.map((entry, index) => (
          <tr key={index}>
            <td>{shownText(entry.name)}</td>
            <td>{quantityText(entry)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

// Depths 0 to 8 are drawn; deeper nesting is left to the source page.
const deepestLevel = 8;

function requirementText(node: Record<string, unknown>): string {
  const children = recordsOf(node.children);
  let text: string;
  if (children.length > 0) {
    const count = shownText(node.required_count);
    text = node.required_count === undefined || node.required_count === null ? 'Required inputs' : `Select ${count} of ${children.length}`;
  } else {
    text = quantityText(node);
  }
  const quality = node.min_quality;
  return typeof quality === 'number' && Number.isFinite(quality) ? `${text}; minimum quality ${quality}` : text;
}

function modifierText(modifier: Record<string, unknown>): string {
  const label = readText(modifier.label) || readText(modifier.name) || 'Quality effect';
  const range = modifier.modifier_range;
  if (!isRecord(range)) return label;
  return `${label}: ${shownText(range.at_min_quality)}x at minimum quality to ${shownText(range.at_max_quality)}x at maximum quality`;
}

export function RequirementTree({ nodes, depth = 0 }: { nodes: unknown; depth?: number }) {
  if (depth > deepestLevel) return <p className="bp-meta">Additional nesting: see source.</p>;
  return (
    <ul className="bp-tree">
      {recordsOf(nodes).map((node, index) => {
        const children = recordsOf(node.children);
        return (
          <li key={index}>
            <strong>{readText(node.name, 'Requirements')}</strong>
            {`: ${requirementText(node)}`}
            {recordsOf(node.modifiers).map((modifier, at) => (
              <p key={at}>{modifierText(modifier)}</p>
            ))}
            {children.length > 0 && <RequirementTree nodes={children} depth={depth + 1} />}
          </li>
        );
      })}
    </ul>
  );
}

function HowToObtain({ shown, hasDetail }: { shown: Blueprint; hasDetail: boolean }) {
  const byDefault = isSet(shown.is_available_by_default);
  const missions = recordsOf(shown.unlocking_missions);
  let missing = 'Mission details not loaded.';
  if (byDefault) missing = 'No additional mission source supplied.';
  else if (hasDetail) missing = 'Acquisition unknown: no unlocking missions supplied.';
  return (
    <>
      <h4>How to obtain</h4>
      {byDefault && <p>Available by default according to this game version.</p>}
      {missions.length > 0 ? (
        <ul className="bp-missions">
          {missions.map((mission, index) => {
            const scope = shownText(mission.reward_scope);
            return (
              <li key={index}>
                {readText(mission.title, 'Unnamed mission')}
                {scope && ` (${scope})`}
                <MissionAcquisition address={mission.web_url} version={shown.game_version} />
              </li>
            );
          })}
        </ul>
      ) : (
        <p className="bp-meta">{missing}</p>
      )}
    </>
  );
}

// The recipe and acquisition panel of a list record: the stored detail at
// once, a fresh one fetched each time the panel is shown and on Retry.
export function BlueprintDetail({ blueprint }: { blueprint: Blueprint }) {
  const [detail, setDetail] = useState<Blueprint | null>(() => loadBlueprintDetail(blueprint));
  const [linkFailed, setLinkFailed] = useState(false);
  const current = useRef(blueprint);
  current.current = blueprint;
  const { isLoading, error, retry } = useCancellableLoad(
    (signal) => fetchBlueprintDetail(current.current, signal),
    setDetail,
    [blueprint.uuid, blueprint.game_version],
  );
  const shown = detail ?? blueprint;
  const tiers = recordsOf(shown.tiers);
  const dismantle = recordsOf(shown.dismantle_returns);
  const groups = recordsOf(shown.requirement_groups);
  const failure = error === null ? '' : [error, detail ? 'Showing cached details.' : 'Acquisition details could not be checked.'].filter(Boolean).join(' ');

  return (
    <div className="bp-detail">
      <h4>Ingredients</h4>
      <MaterialsTable materials={shown.ingredients} />
      {isLoading && (
        <p className="bp-meta" role="status">
          Loading acquisition and quality details...
        </p>
      )}
      {error !== null && (
        <p className="bp-error" role="alert">
          {`${failure} `}
          <button type="button" className="bp-retry" onClick={retry}>
            Retry
          </button>
        </p>
      )}
      <HowToObtain shown={shown} hasDetail={detail !== null} />
      {groups.length > 0 && (
        <>
          <h4>Quality &amp; input choices</h4>
          <RequirementTree nodes={groups} />
        </>
      )}
      {tiers.length > 1 && (
        <>
          <h4>Additional tiers</h4>
          {tiers.map((tier, index) => (
            <details key={index} className="bp-tier">
              <summary>{`Tier index ${shownText(tier.tier_index)} | ${craftTimeText(tier.craft_time_seconds)}`}</summary>
              {isRecord(tier.requirements) && <RequirementTree nodes={[tier.requirements]} />}
            </details>
          ))}
        </>
      )}
      {dismantle.length > 0 && (
        <>
          <h4>Dismantle returns</h4>
          <MaterialsTable materials={dismantle} />
        </>
      )}
      <OutsideLink className="bp-source" href={blueprintSourceUrl(shown)} onOpenFailure={() => setLinkFailed(true)}>
        Open blueprint on Star Citizen Wiki <ExternalLink size={14} aria-hidden />
      </OutsideLink>
      {linkFailed && (
        <p className="bp-error" role="alert">
          Could not open the source in your browser.
        </p>
      )}
    </div>
  );
}
