// A view change starts at the top of the page, with keyboard focus on the new
// view's heading, so the next click or key press lands on the new view. A view
// whose chunk is still on its way takes the focus once it is shown.
import { useCallback, useLayoutEffect, useRef, type RefObject } from 'react';

// Returns the call that focuses the new view's heading once it is in the document.
export function useOpenViewsAtTop(view: string, container: RefObject<HTMLElement | null>): () => void {
  const shown = useRef(view);
  const focusPending = useRef(false);
  const focusHeading = useCallback(() => {
    if (!focusPending.current) return;
    const heading = container.current?.querySelector<HTMLElement>('h1, h2');
    if (!heading) return;
    focusPending.current = false;
    // focusable by script only, never a tab stop
    if (!heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
    heading.focus({ preventScroll: true });
  }, [container]);
  useLayoutEffect(() => {
    if (shown.current === view) return;
    shown.current = view;
    const page = document.scrollingElement ?? document.documentElement;
    page.scrollTop = 0;
    focusPending.current = true;
    focusHeading();
  }, [view, focusHeading]);
  return focusHeading;
}
