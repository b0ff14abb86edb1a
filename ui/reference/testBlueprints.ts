// Small wiki blueprint records and pages for the blueprint tests.
import type { Blueprint } from './blueprintsClient';

// The game version of the sc-wiki fixtures.
export const fixtureVersion = '4.2.0-LIVE.9876543';

// Members may be overridden with anything, to make records the wiki should not send.
export function blueprintRecord(overrides: Record<string, unknown> = {}): Blueprint {
  return {
    uuid: '5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b',
    key: 'bp_test',
    output_name: 'Test Blueprint',
    output: { type_label: 'Weapon' },
    game_version: '4.2',
    ingredients: [],
    dismantle_returns: [],
    ...overrides,
  } as Blueprint;
}

// One page of a paged wiki list.
export function wikiPage(data: unknown[], lastPage: unknown): { data: unknown[]; meta: { last_page: unknown } } {
  return { data, meta: { last_page: lastPage } };
}
