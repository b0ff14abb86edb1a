import { render } from '@testing-library/react';
import { expect, it } from 'vitest';
import type { GameplayStatus } from './gameplayRecords';
import { TrackerBanner } from './TrackerBanner';

const status = (lastEventAt: string | null, indexedSessions = 1): GameplayStatus => ({
  available: true, monitoring: true, indexing: false, logPath: '/games/LIVE/Game.log', channel: 'LIVE',
  currentSessionId: 1, indexedSessions, queuedBackups: 0, lastEventAt, lastError: null,
});
const noop = () => {};
const banner = (shown: GameplayStatus | null) => (
  <TrackerBanner status={shown} pathEditorOpen={false} onTogglePathEditor={noop} pathInput="" onPathInput={noop}
    actionPending={false} onAutoDetect={noop} onSavePath={noop} onReindex={noop} error={null} />
);
const dot = () => document.querySelector('.tracker-banner__signal');

it('pulses the signal dot once per newer event and leaves it still otherwise', () => {
  // the status shown in turn; whether the dot pulses; whether it is a fresh element (a pulse started anew)
  const steps: [string, GameplayStatus | null, boolean, boolean][] = [
    ['no status yet', null, false, false],
    ['a status without events', status(null), false, false],
    ['the first event time seen', status('2026-08-31T21:00:00Z'), false, false],
    ['a refresh with nothing new', status('2026-08-31T21:00:00Z'), false, false],
    ['a newer event', status('2026-08-31T21:00:05Z'), true, true],
    ['another change, no new event', status('2026-08-31T21:00:05Z', 2), true, false],
    ['the next newer event', status('2026-08-31T21:00:09Z', 2), true, true],
  ];
  const view = render(banner(null));
  let element = dot();
  for (const [step, shown, pulsing, fresh] of steps) {
    view.rerender(banner(shown));
    expect(dot()?.classList.contains('tracker-banner__signal--pulse'), step).toBe(pulsing);
    expect(dot() !== element, step).toBe(fresh);
    element = dot();
  }
});
