import type { ReactNode } from 'react';
import { House } from 'lucide-react';
import { serviceUrl } from './services';

// The hero's picture on the publisher's media host.
export const heroPicturePath = '/keldra/hero/source.jpg';
const heroPictureUrl = serviceUrl('publisherMedia', heroPicturePath);

// An outside address goes into a style object, never into style sheet text.
const heroStyle = {
  backgroundImage: `linear-gradient(90deg, rgba(6, 10, 15, 0.94) 0%, rgba(6, 10, 15, 0.72) 48%, rgba(6, 10, 15, 0.28) 100%), url(${JSON.stringify(heroPictureUrl)})`,
};

interface StatusHeroProps {
  showHomeButton: boolean;
  onHome: () => void;
  pill: ReactNode;
}

export function StatusHero({ showHomeButton, onHome, pill }: StatusHeroProps) {
  return (
    <header className="status-hero" style={heroStyle}>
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
