// The routes a search found, kept as parallel columns rather than records (a
// wide search finds hundreds of thousands), and their best-first order.

// The buy and sell sides, the SCU and the two sort keys of each found route.
export class RouteCandidates {
  count = 0;
  buy: Int32Array;
  sell: Int32Array;
  cargoScu: Float64Array;
  primary: Float64Array;
  secondary: Float64Array;

  // `expected`: the pairs to check, an upper bound of the routes
  constructor(expected: number) {
    const size = Math.max(16, Math.min(expected, 1 << 22));
    this.buy = new Int32Array(size);
    this.sell = new Int32Array(size);
    this.cargoScu = new Float64Array(size);
    this.primary = new Float64Array(size);
    this.secondary = new Float64Array(size);
  }

  add(buy: number, sell: number, cargoScu: number, primary: number, secondary: number): void {
    if (this.count === this.buy.length) this.grow();
    const i = this.count++;
    this.buy[i] = buy;
    this.sell[i] = sell;
    this.cargoScu[i] = cargoScu;
    this.primary[i] = primary;
    this.secondary[i] = secondary;
  }

  private grow(): void {
    const size = this.buy.length * 2;
    const grown = <T extends Int32Array | Float64Array>(column: T, make: new (n: number) => T): T => {
      const next = new make(size);
      next.set(column);
      return next;
    };
    this.buy = grown(this.buy, Int32Array);
    this.sell = grown(this.sell, Int32Array);
    this.cargoScu = grown(this.cargoScu, Float64Array);
    this.primary = grown(this.primary, Float64Array);
    this.secondary = grown(this.secondary, Float64Array);
  }

  // Descending on both keys, then in the order found: the order a stable sort
  // on the two keys gives.
  readonly before = (a: number, b: number): number => {
    const { primary, secondary } = this;
    if (primary[a] > primary[b]) return -1;
    if (primary[a] < primary[b]) return 1;
    if (secondary[a] > secondary[b]) return -1;
    if (secondary[a] < secondary[b]) return 1;
    return a - b;
  };

  // The places of the best `n`, best first: a bounded heap for a short page,
  // a full sort when most are asked for.
  best(n: number): Uint32Array {
    const count = this.count;
    if (n >= count || n > 4096) {
      const order = new Uint32Array(count);
      for (let i = 0; i < count; i++) order[i] = i;
      return order.sort(this.before).subarray(0, Math.min(n, count));
    }
    // A max-heap under `before`: its top is the worst of the best so far.
    const heap = new Uint32Array(n);
    const worse = (a: number, b: number) => this.before(a, b) > 0;
    let size = 0;
    const siftDown = (from: number) => {
      let at = from;
      for (;;) {
        const left = 2 * at + 1;
        if (left >= size) return;
        const right = left + 1;
        const child = right < size && worse(heap[right], heap[left]) ? right : left;
        if (!worse(heap[child], heap[at])) return;
        const top = heap[at];
        heap[at] = heap[child];
        heap[child] = top;
        at = child;
      }
    };
    for (let i = 0; i < count; i++) {
      if (size < n) {
        let at = size++;
        heap[at] = i;
        while (at > 0) {
          const parent = (at - 1) >> 1;
          if (!worse(heap[at], heap[parent])) break;
          const below = heap[at];
          heap[at] = heap[parent];
          heap[parent] = below;
          at = parent;
        }
      } else if (n > 0 && worse(heap[0], i)) {
        heap[0] = i;
        siftDown(0);
      }
    }
    return heap.subarray(0, size).sort(this.before);
  }
}
