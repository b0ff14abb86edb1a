import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { House } from 'lucide-react';
import { serviceUrl } from './services';

// The hero's picture on the publisher's media host.
export const heroPicturePath = '/keldra/hero/source.jpg';
const heroPictureUrl = serviceUrl('publisherMedia', heroPicturePath);

// An outside address goes onto the element, never into style sheet text; and
// not into markup either, as the page's policy refuses style attributes in
// the document (the first screen). The shade over it is the style sheet's.
const heroBackground = `var(--hero-shade), url(${JSON.stringify(heroPictureUrl)})`;

interface StatusHeroProps {
  showHomeButton: boolean;
  onHome: () => void;
  pill: ReactNode;
}

export function StatusHero({ showHomeButton, onHome, pill }: StatusHeroProps) {
  const hero = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    hero.current?.style.setProperty('background-image', heroBackground);
  }, []);
  return (
    <header className="status-hero" ref={hero}>
      <div className="hero-text">
        <p className="eyebrow">Keldra</p>
        <h1>Keldra</h1>
        <p className="hero-copy">
          Service status, patch releases, reference data, trade planning, and your local gameplay history.
        </p>
      </div>
      <div className="hero-actions">
        {showHomeButton && (
          <button type="button" className="home-button" onClick={onHome}>
            <House size={18} aria-hidden />
            Home
          </button>
        )}
        {pill}
      </div>
    </header>
  );
}
