import { memo, useId } from 'react';
import type { Choice } from './filterChoices';

interface ChoiceSelectProps {
  caption: string;
  value: string;
  options: readonly Choice[];
  onChange: (value: string) => void;
  // The field's box: "trade-field" or "player-market-field".
  className: string;
  disabled?: boolean;
}

// A select of [value, label] choices under its caption, as the market views lay
// out their criteria.
export function ChoiceSelect({ caption, value, options, onChange, className, disabled }: ChoiceSelectProps) {
  const id = useId();
  return (
    <div className={className}>
      <label htmlFor={id}>{caption}</label>
      <select id={id} value={value} disabled={disabled} onChange={(event) => onChange(event.target.value)}>
        <ChoiceOptions options={options} />
      </select>
    </div>
  );
}

// The options of [value, label] choices, for any select of them; a list of
// hundreds of terminals is not compared again while it is the same list.
export const ChoiceOptions = memo(function ChoiceOptions({ options }: { options: readonly Choice[] }) {
  return (
    <>
      {options.map(([optionValue, label]) => (
        <option key={optionValue} value={optionValue}>
          {label}
        </option>
      ))}
    </>
  );
});
