import { useId } from 'react';
import { Search, SlidersHorizontal } from 'lucide-react';

export interface FilterOption {
  value: string;
  label: string;
}

interface FilterSelectProps {
  caption: string;
  value: string;
  options: readonly FilterOption[];
  onChange: (value: string) => void;
}

// A select under a small upper-case caption (the reference and directory views'
// filter panels). A chosen value missing from the options (a stored choice the
// data no longer holds) stays chosen and is shown as one more option, so the
// select never reads "all" while the list is filtered.
export function FilterSelect({ caption, value, options, onChange }: FilterSelectProps) {
  const id = useId();
  const shown = options.some((option) => option.value === value) ? options : [...options, { value, label: value }];
  return (
    <div className="ship-filter-select">
      <label htmlFor={id}>{caption}</label>
      <select id={id} value={value} onChange={(event) => onChange(event.target.value)}>
        {shown.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}

// The filter panel's "Reset" button.
export function ResetFiltersButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="clear-filters" onClick={onClick}>
      <SlidersHorizontal size={16} aria-hidden />
      Reset
    </button>
  );
}

interface SearchFieldProps {
  // Also the field's accessible name.
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  className?: string;
}

// The filter panel's search field: a magnifier before the text.
export function SearchField({ placeholder, value, onChange, className = 'ship-search' }: SearchFieldProps) {
  return (
    <label className={className}>
      <Search size={17} aria-hidden />
      <input
        type="search"
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
