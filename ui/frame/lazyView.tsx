// The views not shown at start are chunks of their own: a start parses and
// runs only the frame and the home page, and a view's code loads when it
// first opens. No Suspense: its reveal waits on timers, and the frame around
// the view (hero, pill, feed frame) must switch at once.
import { createElement, useEffect, useLayoutEffect, useState, type ComponentType } from 'react';

export interface ViewChunk<P> {
  // the view once its chunk has arrived, else null
  current(): ComponentType<P> | null;
  load(): Promise<ComponentType<P>>;
}

export function viewChunk<P>(loader: () => Promise<ComponentType<P>>): ViewChunk<P> {
  let component: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  return {
    current: () => component,
    load: () =>
      (pending ??= loader().then(
        (loaded) => (component = loaded),
        (error: unknown) => {
          pending = null; // the next opening asks again
          throw error;
        },
      )),
  };
}

export const viewLoadFailure = 'This view could not be loaded. Open it again to retry.';

interface LazyViewProps<P> {
  chunk: ViewChunk<P>;
  props: P;
  // called once the view is in the document
  onShown?: () => void;
}

export function LazyView<P extends object>({ chunk, props, onShown }: LazyViewProps<P>) {
  const [, setArrived] = useState<unknown>(null);
  const [failed, setFailed] = useState<ViewChunk<P> | null>(null);
  const View = chunk.current();
  useEffect(() => {
    if (chunk.current()) return;
    let live = true;
    chunk.load().then(
      (loaded) => live && setArrived(() => loaded),
      () => live && setFailed(chunk),
    );
    return () => {
      live = false;
    };
  }, [chunk]);
  useLayoutEffect(() => {
    if (View) onShown?.();
  }, [View, onShown]);
  if (View) return createElement(View, props);
  if (failed === chunk) {
    return (
      <p className="notice notice--error" role="alert">
        {viewLoadFailure}
      </p>
    );
  }
  return null;
}
