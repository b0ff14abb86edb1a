interface DetailTabsProps<T extends string> {
  // Also the bar's accessible name.
  label: string;
  tabs: readonly (readonly [id: T, label: string])[];
  current: T;
  onChoose: (id: T) => void;
}

// The tab bar of a detail dialog ("ship-detail-tabs"), shared by the ship and
// organisation dialogs.
export function DetailTabs<T extends string>({ label, tabs, current, onChoose }: DetailTabsProps<T>) {
  return (
    <nav className="ship-detail-tabs" aria-label={label}>
      {tabs.map(([id, text]) => (
        <button
          key={id}
          type="button"
          className={id === current ? 'active' : undefined}
          aria-current={id === current ? 'page' : undefined}
          onClick={() => onChoose(id)}
        >
          {text}
        </button>
      ))}
    </nav>
  );
}
