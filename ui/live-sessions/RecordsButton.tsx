import { ChevronDown } from 'lucide-react';

interface RecordsButtonProps {
  label: string;
  onClick: () => void;
  disabled?: boolean;
}

// The centred "load more" row of the event stream and the drill-down lists.
export function RecordsButton({ label, onClick, disabled = false }: RecordsButtonProps) {
  return (
    <div className="load-more">
      <button type="button" onClick={onClick} disabled={disabled}>
        {!disabled && <ChevronDown size={16} aria-hidden />}
        <span>{label}</span>
      </button>
    </div>
  );
}
