// Options of the market views' selects, as [value, label].
export type Choice = readonly [value: string, label: string];

// A stored choice the list no longer offers stays chosen, as one extra option.
export function withChosen(options: readonly Choice[], chosen: string, label: string): readonly Choice[] {
  return chosen === '' || options.some(([value]) => value === chosen) ? options : [...options, [chosen, label]];
}
