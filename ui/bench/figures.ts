// Timings a benchmark keeps itself, printed as one JSON object when its file
// ends: per name the runs, the median and the 95th percentile in ms.
import { afterAll } from 'vitest';

export interface BenchFigures {
  // Wraps a bench body so each run's time is kept under `name`.
  timed(name: string, run: () => unknown): () => void;
}

function quantile(sorted: readonly number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// `fixed` figures (sizes, counts) come first in the printed object.
export function benchFigures(fixed: Record<string, unknown>): BenchFigures {
  const samples = new Map<string, number[]>();
  afterAll(() => {
    const figures: Record<string, unknown> = { ...fixed };
    for (const [name, runs] of samples) {
      const sorted = [...runs].sort((a, b) => a - b);
      figures[name] = {
        runs: sorted.length,
        medianMs: Number(quantile(sorted, 0.5)?.toFixed(2)),
        p95Ms: Number(quantile(sorted, 0.95)?.toFixed(2)),
      };
    }
    console.log(JSON.stringify(figures));
  });
  return {
    timed(name, run) {
      const runs: number[] = [];
      samples.set(name, runs);
      return () => {
        const started = performance.now();
        run();
        runs.push(performance.now() - started);
      };
    },
  };
}
