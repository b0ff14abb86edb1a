import type { AnchorHTMLAttributes, ReactNode } from 'react';
import { handleExternalLinkClick } from './remote';

type OutsideLinkProps = Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href' | 'target' | 'rel' | 'onClick'> & {
  href: string;
  children: ReactNode;
  // Runs before the link opens (a card marks itself read, for example).
  onClick?: () => void;
  // Desktop only: the opener refused or failed (else the console hears of it).
  onOpenFailure?: (error: unknown) => void;
};

// An anchor to an outside page, opened by the rules of handleExternalLinkClick.
export function OutsideLink({ href, children, onClick, onOpenFailure, ...rest }: OutsideLinkProps) {
  return (
    <a
      {...rest}
      href={href}
      target="_blank"
      rel="noreferrer"
      onClick={(event) => {
        onClick?.();
        handleExternalLinkClick(event, href, onOpenFailure);
      }}
    >
      {children}
    </a>
  );
}
