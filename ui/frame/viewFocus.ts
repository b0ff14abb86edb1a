// A view change starts at the top of the page, with keyboard focus on the new
// view's heading, so the next click or key press lands on the new view.
import { useLayoutEffect, useRef, type RefObject } from 'react';

export function useOpenViewsAtTop(view: string, container: RefObject<HTMLElement | null>): void {
  const shown = useRef(view);
  useLayoutEffect(() => {
    if (shown.current === view) return;
    shown.current = view;
    const page = document.scrollingElement ?? document.documentElement;
    page.scrollTop = 0;
    const heading = container.current?.querySelector<HTMLElement>('h1, h2');
    if (!heading) return;
    // focusable by script only, never a tab stop
    if (!heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
    heading.focus({ preventScroll: true });
  }, [view, container]);
}
