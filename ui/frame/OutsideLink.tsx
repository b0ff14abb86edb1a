import type { AnchorHTMLAttributes, ReactNode } from 'react';
import { handleExternalLinkClick } from './remote';

type OutsideLinkProps = Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href' | 'target' | 'rel' | 'onClick'> & {
  href: string;
  children: ReactNode;
  // Desktop only: the opener refused or failed (else the console hears of it).
  onOpenFailure?: (error: unknown) => void;
};

// An anchor to an outside page, opened by the rules of handleExternalLinkClick.
export function OutsideLink({ href, children, onOpenFailure, ...rest }: OutsideLinkProps) {
  return (
    <a {...rest} href={href} target="_blank" rel="noreferrer" onClick={(event) => handleExternalLinkClick(event, href, onOpenFailure)}>
      {children}
    </a>
  );
}
