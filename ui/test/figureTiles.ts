import { figureTileClass } from '../frame/figureTiles';

// The value shown in the figure tile captioned `label`, if there is one.
export function figureValue(label: string, root: ParentNode = document): string | null | undefined {
  return [...root.querySelectorAll(`.${figureTileClass}`)]
    .find((tile) => tile.querySelector('span')?.textContent === label)
    ?.querySelector('strong')?.textContent;
}
