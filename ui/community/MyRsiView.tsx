import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Building2, ExternalLink, RefreshCw, Search, ShieldCheck, User } from 'lucide-react';
import { failureText } from '../frame/failures';
import { OutsideLink } from '../frame/OutsideLink';
import { usePersistedState } from '../frame/persistedState';
import { fetchCitizenProfile, type CitizenProfile } from './citizenProfileClient';
import { publisherPage } from './pageAddresses';

export function MyRsiView() {
  const [savedHandle, setSavedHandle] = usePersistedState('my-rsi.public-handle', '');
  const [handleText, setHandleText] = useState(savedHandle);
  const [profile, setProfile] = useState<CitizenProfile | null>(null);
  const [isBusy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Only the newest look-up may change the view; typing also outdates one in flight.
  const requestCounter = useRef(0);

  const load = async (handle: string) => {
    const request = ++requestCounter.current;
    setBusy(true);
    setError(null);
    try {
      const loaded = await fetchCitizenProfile(handle);
      if (request !== requestCounter.current) return;
      setProfile(loaded);
      setSavedHandle(loaded.handle);
      setHandleText(loaded.handle);
    } catch (failure) {
      if (request !== requestCounter.current) return;
      setProfile(null);
      setError(failureText(failure, 'Could not load the public RSI profile.'));
    }
    setBusy(false);
  };

  useEffect(() => {
    if (savedHandle) void load(savedHandle);
    // only when the view opens
  }, []);

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void load(handleText);
  };

  const onType = (text: string) => {
    requestCounter.current += 1;
    setBusy(false);
    setHandleText(text);
  };

  return (
    <section className="my-rsi-section">
      <div className="section-heading">
        <div>
          <p className="eyebrow">Public Citizen Profile</p>
          <h2>My RSI</h2>
        </div>
        <p>Connect a public RSI handle here. Private account management stays on the official RSI website.</p>
      </div>

      <div className="my-rsi-actions">
        <form className="my-rsi-search" onSubmit={onSubmit}>
          <label htmlFor="rsi-handle">Public RSI handle</label>
          <div className="my-rsi-search__row">
            <input
              id="rsi-handle"
              value={handleText}
              placeholder="Enter your handle"
              autoComplete="off"
              spellCheck={false}
              onChange={(event) => onType(event.target.value)}
            />
            <button type="submit" disabled={isBusy || !handleText.trim()}>
              {isBusy ? <RefreshCw size={17} className="spin" aria-hidden /> : <Search size={17} aria-hidden />}
              {profile ? 'Refresh profile' : 'Load profile'}
            </button>
          </div>
        </form>
        <OutsideLink className="my-rsi-dashboard-link" href={publisherPage('/en/account/dashboard')}>
          <ExternalLink size={18} aria-hidden />
          <span>
            <strong>Open RSI Account Dashboard</strong>
            <span>Sign in and manage private account details on RSI</span>
          </span>
        </OutsideLink>
      </div>

      <p className="my-rsi-security-note">
        <ShieldCheck size={19} aria-hidden />
        Keldra only reads the public citizen dossier. Never enter an RSI password or authentication code in this app.
      </p>

      {error && (
        <div className="notice notice--error" role="alert">
          <p>{error}</p>
        </div>
      )}

      {profile && <ProfileCard profile={profile} />}
    </section>
  );
}

function ProfileCard({ profile }: { profile: CitizenProfile }) {
  const organization = profile.mainOrganization;
  return (
    <article className="rsi-profile">
      <header className="rsi-profile__header">
        <div className="rsi-profile__avatar">
          {profile.avatarUrl ? <img src={profile.avatarUrl} alt="" /> : <User size={38} aria-hidden />}
        </div>
        <div className="rsi-profile__identity">
          <p className="eyebrow">{profile.citizenRecord}</p>
          <h3>{profile.displayName}</h3>
          <p className="rsi-profile__handle">@{profile.handle}</p>
        </div>
        <OutsideLink className="rsi-profile__dossier-link" href={profile.profileUrl}>
          View public dossier <ExternalLink size={15} aria-hidden />
        </OutsideLink>
      </header>

      <dl className="rsi-profile__facts">
        <div>
          <dt>Title</dt>
          <dd>{profile.title}</dd>
        </div>
        <div>
          <dt>Enlisted</dt>
          <dd>{profile.enlistedAt}</dd>
        </div>
        <div>
          <dt>Languages</dt>
          <dd>{profile.fluency.length ? profile.fluency.join(', ') : 'Not public'}</dd>
        </div>
        <div>
          <dt>Website</dt>
          <dd>{profile.website || 'Not listed'}</dd>
        </div>
      </dl>

      {organization && (
        <OutsideLink className="rsi-profile__organization" href={organization.url}>
          <span className="rsi-profile__organization-logo">
            {organization.logoUrl ? <img src={organization.logoUrl} alt="" /> : <Building2 size={24} aria-hidden />}
          </span>
          <span className="rsi-profile__organization-text">
            <small>Main organization</small>
            <strong>{organization.name}</strong>
            <span>
              {organization.sid} · {organization.rank}
            </span>
          </span>
          <ExternalLink size={16} aria-hidden />
        </OutsideLink>
      )}

      {profile.bio && (
        <div className="rsi-profile__bio">
          <small>Bio</small>
          <p>{profile.bio}</p>
        </div>
      )}
    </article>
  );
}
