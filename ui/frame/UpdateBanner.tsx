import { Download, RefreshCw, X } from 'lucide-react';
import type { UpdaterState } from './useUpdater';

// "Downloading..." while the size is unknown, else "Downloading 42%".
export function downloadingLabel(progress: number | null): string {
  return progress === null ? 'Downloading...' : `Downloading ${progress}%`;
}

interface UpdateBannerProps {
  state: UpdaterState;
  onInstall: () => void;
  onDismiss: () => void;
}

// Offers an available update under the hero, and shows its download and install.
export function UpdateBanner({ state, onInstall, onDismiss }: UpdateBannerProps) {
  const { status } = state;
  const busy = status === 'downloading' || status === 'installing';
  if (state.dismissed || !(busy || status === 'available')) return null;

  let message = `Keldra ${state.availableVersion ?? ''} is available.`;
  if (status === 'installing') message = 'Installing update...';
  else if (status === 'downloading') message = downloadingLabel(state.progress);

  return (
    <section className="app-update-banner" aria-live="polite" role="status">
      <div className="app-update-banner__message">
        <Download size={20} aria-hidden />
        <div>
          <strong>{message}</strong>
          {status === 'available' && <p>Install it now without downloading a separate installer.</p>}
        </div>
      </div>
      <div className="app-update-banner__actions">
        <button type="button" className="settings-command" disabled={busy} onClick={onInstall}>
          {busy ? <RefreshCw size={16} className="spin" aria-hidden /> : <Download size={16} aria-hidden />}
          {busy ? 'Please wait' : 'Install update'}
        </button>
        {!busy && (
          <button type="button" className="icon-button" aria-label="Dismiss update" title="Later" onClick={onDismiss}>
            <X size={18} aria-hidden />
          </button>
        )}
      </div>
    </section>
  );
}
