// Until App has taken the first screen's place, a click on one of its buttons
// or links is kept as the element's place in the tree (the child positions
// from the root) and then given to App's element in the same place: the two
// are the same markup.
let kept: number[][] | null = null;
let stopKeeping: (() => void) | null = null;

function placeOf(root: Element, element: Element): number[] {
  const place: number[] = [];
  for (let node = element; node !== root && node.parentElement; node = node.parentElement)
    place.unshift(Array.prototype.indexOf.call(node.parentElement.children, node));
  return place;
}

export function keepFirstScreenClicks(root: Element): void {
  kept = [];
  const onClick = (event: MouseEvent) => {
    const target = event.target instanceof Element ? event.target.closest('button, a[href]') : null;
    if (!kept || !target || !root.contains(target)) return;
    event.preventDefault(); // a link is followed by App's element, not this one
    kept.push(placeOf(root, target));
  };
  document.addEventListener('click', onClick, true);
  stopKeeping = () => document.removeEventListener('click', onClick, true);
}

export function giveFirstScreenClicks(root: Element): void {
  const clicks = kept ?? [];
  kept = null;
  stopKeeping?.();
  stopKeeping = null;
  for (const place of clicks) {
    let element: Element | undefined = root;
    for (const index of place) element = element?.children[index];
    if (element instanceof HTMLElement) element.click();
  }
}
