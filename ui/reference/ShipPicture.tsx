import { useEffect, useState } from 'react';
import { Rocket } from 'lucide-react';
import { loadShipPhoto } from './shipPhotos';
import type { Ship } from './shipsClient';

interface ShipPictureProps {
  ship: Pick<Ship, 'name' | 'imageUrl' | 'fallbackImageUrl'>;
  className?: string;
}

// The carried picture, else the trade-data photo, else a ship icon. Each
// failure (download or display) moves to the next source; a change of either
// address starts over, and an answer for an earlier source is dropped.
export function ShipPicture({ ship, className = 'ship-card__image' }: ShipPictureProps) {
  const { imageUrl, fallbackImageUrl } = ship;
  const sources = [imageUrl, fallbackImageUrl].filter((source): source is string => !!source);
  const sourcesKey = sources.join('\n');
  const [failures, setFailures] = useState({ sourcesKey, count: 0 });
  const position = failures.sourcesKey === sourcesKey ? failures.count : 0;
  const source = sources[position] ?? null;
  const [loaded, setLoaded] = useState<{ source: string; picture: string } | null>(null);

  useEffect(() => {
    if (source === null) return;
    let current = true;
    loadShipPhoto(source).then(
      (picture) => current && setLoaded({ source, picture }),
      () => current && setFailures({ sourcesKey, count: position + 1 }),
    );
    return () => {
      current = false;
    };
  }, [sourcesKey, source, position]);

  const picture = source !== null && loaded?.source === source ? loaded.picture : null;
  return (
    <span className={className}>
      {source === null ? (
        <Rocket size={42} aria-hidden />
      ) : (
        picture && (
          <img
            key={source}
            src={picture}
            alt={ship.name}
            onError={() => setFailures({ sourcesKey, count: position + 1 })}
          />
        )
      )}
    </span>
  );
}
