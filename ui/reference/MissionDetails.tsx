import { useMemo, useState, type ReactNode } from 'react';
import { ExternalLink } from 'lucide-react';
import { readMarkup } from '../frame/inertMarkup';
import { isRecord, isSet, readText } from '../frame/outsideData';
import { OutsideLink } from '../frame/OutsideLink';
import { recordsOf, shownText, standingText } from './blueprintFilters';
import {
  fetchMissionSummary,
  loadMissionSummary,
  missionIdFromUrl,
  missionKey,
  missionPageUrl,
  type MissionSummary,
} from './blueprintsClient';
import { useCancellableLoad } from './useCancellableLoad';

const notSupplied = 'Not supplied';

// The text of an outside HTML briefing, its line breaks kept.
export function briefingText(html: string): string {
  return readMarkup(html, 'text/html', ({ body }) => {
    for (const lineBreak of body.querySelectorAll('br')) lineBreak.replaceWith('\n');
    return body.textContent ?? '';
  });
}

const factionName = (faction: unknown) => (isRecord(faction) ? readText(faction.name) : '');
const present = (value: unknown) => value !== undefined && value !== null;
const tagNames = (tags: unknown) => recordsOf(tags).map((tag) => shownText(tag.name)).filter(Boolean).join(', ');

function RequiredReputation({ summary }: { summary: MissionSummary }) {
  const prerequisite = summary.reputation_prerequisite;
  if (!isRecord(prerequisite)) return <>Not supplied; this does not establish that no reputation is required.</>;
  const faction = readText(prerequisite.faction) || factionName(summary.faction) || 'Faction not supplied';
  return (
    <>
      {faction}
      <br />
      {`Minimum standing: ${standingText(prerequisite.min_standing)}`}
      {present(prerequisite.max_standing) && (
        <>
          <br />
          {`Highest eligible standing: ${standingText(prerequisite.max_standing)}`}
        </>
      )}
    </>
  );
}

function Facts({ summary }: { summary: MissionSummary }) {
  const facts: [term: string, value: ReactNode][] = [
    ['Faction', factionName(summary.faction) || notSupplied],
    ['Mission giver', shownText(summary.mission_giver) || notSupplied],
    ['Legality', shownText(summary.legality_label) || notSupplied],
    ['Required reputation', <RequiredReputation summary={summary} />],
  ];
  if (present(summary.min_crime_stat) || present(summary.max_crime_stat)) {
    const min = shownText(summary.min_crime_stat) || notSupplied;
    const max = shownText(summary.max_crime_stat) || notSupplied;
    facts.push(['CrimeStat limits', `Minimum: ${min}; maximum: ${max}`]);
  }
  return (
    <dl className="bp-facts">
      {facts.map(([term, value]) => (
        <div key={term}>
          <dt>{term}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Prerequisites({ groups }: { groups: unknown }) {
  const list = recordsOf(groups);
  if (list.length === 0) return <p className="bp-meta">No prerequisite chain supplied.</p>;
  return (
    <>
      {list.map((group, index) => {
        const count = present(group.required_count) ? ` (${shownText(group.required_count)} required)` : '';
        const excluded = tagNames(group.excluded_tags);
        const missions = recordsOf(group.missions);
        return (
          <div key={index} className="bp-prerequisite">
            <p>{`Required tags${count}: ${tagNames(group.required_tags) || notSupplied}`}</p>
            {excluded && <p>{`Excluded tags: ${excluded}`}</p>}
            {missions.length > 0 && (
              <>
                <p>Linked prerequisite missions:</p>
                <ul>
                  {missions.map((mission, at) => (
                    <li key={at}>{shownText(mission.title)}</li>
                  ))}
                </ul>
              </>
            )}
          </div>
        );
      })}
    </>
  );
}

// The faction, reputation and prerequisites of one mission: the stored summary
// at once, a fresh one fetched when shown and on Retry.
export function MissionDetails({ missionId, version }: { missionId: string; version: string }) {
  const [summary, setSummary] = useState(() => loadMissionSummary(missionKey(missionId, version)));
  const [linkFailed, setLinkFailed] = useState(false);
  const { isLoading, error, retry } = useCancellableLoad(
    (signal) => fetchMissionSummary(missionId, version, signal),
    setSummary,
    [missionId, version],
  );
  const description = typeof summary?.description === 'string' ? summary.description : '';
  const briefing = useMemo(() => (description ? briefingText(description) : ''), [description]);

  return (
    <div className="bp-mission">
      {isLoading && (
        <p className="bp-meta" role="status">
          Loading mission requirements...
        </p>
      )}
      {error !== null && (
        <p className="bp-error" role="alert">
          {`${error || 'Mission details unavailable.'}${summary ? ' Showing cached mission data.' : ''} `}
          <button type="button" className="bp-retry" onClick={retry}>
            Retry
          </button>
        </p>
      )}
      {summary && (
        <>
          <Facts summary={summary} />
          {(isSet(summary.not_for_release) || isSet(summary.work_in_progress)) && (
            <p className="bp-error">The source marks this mission as unreleased or work in progress.</p>
          )}
          <h5>Prerequisites</h5>
          <Prerequisites groups={summary.prerequisite_groups} />
          {description && (
            <details className="bp-briefing">
              <summary>Mission briefing</summary>
              <p>{briefing}</p>
            </details>
          )}
        </>
      )}
      <OutsideLink className="bp-source" href={missionPageUrl(missionId, version)} onOpenFailure={() => setLinkFailed(true)}>
        Open mission on Star Citizen Wiki <ExternalLink size={14} aria-hidden />
      </OutsideLink>
      {linkFailed && <p className="bp-error">Could not open mission source.</p>}
    </div>
  );
}

// The acquisition facts of an unlocking mission, loaded while its disclosure
// is open; closing it drops them, so opening again loads again.
export function MissionAcquisition({ address, version }: { address: unknown; version: string }) {
  const [open, setOpen] = useState(false);
  const missionId = missionIdFromUrl(address);
  if (missionId === null) return <p className="bp-meta">Faction and reputation details are not supplied for this mission.</p>;
  return (
    <details className="bp-acquisition" open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>Faction, reputation &amp; prerequisites</summary>
      {open && <MissionDetails missionId={missionId} version={version} />}
    </details>
  );
}
