import { useEffect, useRef, useState } from 'react';
import { failureText } from '../frame/failures';

// Runs `load` when the inputs change and on `retry`, cancelling the run before
// it (and the last one when the panel closes); a cancelled run shows nothing.
export function useCancellableLoad<T>(
  load: (signal: AbortSignal) => Promise<T>,
  onLoaded: (value: T) => void,
  inputs: readonly unknown[],
): { isLoading: boolean; error: string | null; retry: () => void } {
  const [isLoading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const latest = useRef({ load, onLoaded });
  latest.current = { load, onLoaded };
  useEffect(() => {
    const controller = new AbortController();
    setLoading(true);
    setError(null);
    latest.current.load(controller.signal).then(
      (value) => {
        if (controller.signal.aborted) return;
        latest.current.onLoaded(value);
        setLoading(false);
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setError(failureText(failure, ''));
        setLoading(false);
      },
    );
    return () => controller.abort();
  }, [...inputs, attempt]);
  return { isLoading, error, retry: () => setAttempt((count) => count + 1) };
}
