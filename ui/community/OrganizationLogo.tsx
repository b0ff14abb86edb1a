import { useState } from 'react';
import { Building2 } from 'lucide-react';
import { safeOutsideUrl } from '../frame/services';

interface OrganizationLogoProps {
  url: string | null;
  large?: boolean;
}

function Logo({ url, large }: { url: string | null; large: boolean }) {
  const [failed, setFailed] = useState(false);
  return (
    <span className={large ? 'organization-logo organization-logo--large' : 'organization-logo'}>
      {url && !failed ? <img src={url} alt="" onError={() => setFailed(true)} /> : <Building2 size={large ? 38 : 23} aria-hidden />}
    </span>
  );
}

// An organisation's logo, else a building icon; keyed by its address, so a
// failed picture does not stick to the next one.
export function OrganizationLogo({ url, large = false }: OrganizationLogoProps) {
  const safe = safeOutsideUrl(url);
  return <Logo key={safe ?? ''} url={safe} large={large} />;
}
