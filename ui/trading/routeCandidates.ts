// The routes a search found, kept as parallel columns rather than records (a
// wide search finds hundreds of thousands), and their best-first order: every
// one of them, or only the best few while counting the rest.

// Where a search puts each route it finds: the buy and sell sides, the SCU and
// the two sort keys. A route whose primary key is below `floor` would not be
// kept: the search may count it with `pass` instead.
export interface RouteSink {
  readonly floor: number;
  add(buy: number, sell: number, cargoScu: number, primary: number, secondary: number): void;
  pass(routes: number): void;
}

// Found routes in best-first places.
export interface RankedCandidates {
  // every route found, kept or not
  readonly count: number;
  readonly buy: Int32Array;
  readonly sell: Int32Array;
  readonly cargoScu: Float64Array;
  // places in the columns of the best `n` kept, best first
  best(n: number): Uint32Array;
}

// Descending on both keys, then in the order found (`seen`): the order a stable
// sort on the two keys gives. A key that compares neither way is a tie.
function precedes(primaryA: number, secondaryA: number, seenA: number, primaryB: number, secondaryB: number, seenB: number): boolean {
  if (primaryA > primaryB) return true;
  if (primaryA < primaryB) return false;
  if (secondaryA > secondaryB) return true;
  if (secondaryA < secondaryB) return false;
  return seenA < seenB;
}

class Columns {
  buy: Int32Array;
  sell: Int32Array;
  cargoScu: Float64Array;
  primary: Float64Array;
  secondary: Float64Array;

  constructor(size: number) {
    this.buy = new Int32Array(size);
    this.sell = new Int32Array(size);
    this.cargoScu = new Float64Array(size);
    this.primary = new Float64Array(size);
    this.secondary = new Float64Array(size);
  }

  put(i: number, buy: number, sell: number, cargoScu: number, primary: number, secondary: number): void {
    this.buy[i] = buy;
    this.sell[i] = sell;
    this.cargoScu[i] = cargoScu;
    this.primary[i] = primary;
    this.secondary[i] = secondary;
  }

  grow(size: number): void {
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
}

// Room made for every route at first: the pairs to check, within these bounds;
// past the larger one the columns grow as routes come, since most pairs of a
// wide search make no route.
const fewestColumns = 16;
const mostFirstColumns = 1 << 22;

// Every route found; the place in the columns is the order found.
export class AllRoutes extends Columns implements RouteSink, RankedCandidates {
  count = 0;
  readonly floor = Number.NEGATIVE_INFINITY;

  // `expected`: the pairs to check, an upper bound of the routes
  constructor(expected: number) {
    super(Math.max(fewestColumns, Math.min(expected, mostFirstColumns)));
  }

  add(buy: number, sell: number, cargoScu: number, primary: number, secondary: number): void {
    if (this.count === this.buy.length) this.grow(this.count * 2);
    this.put(this.count++, buy, sell, cargoScu, primary, secondary);
  }

  pass(routes: number): void {
    if (routes !== 0) throw new Error('Every route is kept.');
  }

  best(n: number): Uint32Array {
    const order = new Uint32Array(this.count);
    for (let i = 0; i < this.count; i++) order[i] = i;
    const { primary, secondary } = this;
    order.sort((a, b) => (a === b ? 0 : precedes(primary[a], secondary[a], a, primary[b], secondary[b], b) ? -1 : 1));
    return order.subarray(0, Math.min(n, this.count));
  }
}

// The best `capacity` routes of all those added, and how many were added: a
// page costs no memory for the routes it does not show.
export class BestRoutes extends Columns implements RouteSink, RankedCandidates {
  count = 0;
  // the primary key of the worst route kept once full: a route below it is not
  floor: number;
  // routes added, the order found among them
  private added = 0;
  private size = 0;
  // order found of each kept route
  private readonly seen: Float64Array;
  // places in the columns as a heap whose top is the worst route kept
  private readonly heap: Uint32Array;

  constructor(readonly capacity: number) {
    super(capacity);
    this.floor = capacity > 0 ? Number.NEGATIVE_INFINITY : Number.POSITIVE_INFINITY;
    this.seen = new Float64Array(capacity);
    this.heap = new Uint32Array(capacity);
  }

  add(buy: number, sell: number, cargoScu: number, primary: number, secondary: number): void {
    this.count++;
    const seen = this.added++;
    if (this.size < this.capacity) {
      const place = this.size++;
      this.put(place, buy, sell, cargoScu, primary, secondary);
      this.seen[place] = seen;
      this.heap[place] = place;
      this.siftUp(place);
      if (this.size === this.capacity) this.floor = this.primary[this.heap[0]];
      return;
    }
    if (this.capacity === 0) return;
    const worst = this.heap[0];
    if (!precedes(primary, secondary, seen, this.primary[worst], this.secondary[worst], this.seen[worst])) return;
    this.put(worst, buy, sell, cargoScu, primary, secondary);
    this.seen[worst] = seen;
    this.siftDown(0);
    this.floor = this.primary[this.heap[0]];
  }

  pass(routes: number): void {
    this.count += routes;
  }

  best(n: number): Uint32Array {
    const order = this.heap.slice(0, this.size);
    order.sort((a, b) => (a === b ? 0 : this.before(a, b) ? -1 : 1));
    return order.subarray(0, Math.min(n, this.size));
  }

  private before(a: number, b: number): boolean {
    return precedes(this.primary[a], this.secondary[a], this.seen[a], this.primary[b], this.secondary[b], this.seen[b]);
  }

  private siftUp(from: number): void {
    const heap = this.heap;
    let at = from;
    while (at > 0) {
      const parent = (at - 1) >> 1;
      if (!this.before(heap[parent], heap[at])) return;
      const place = heap[at];
      heap[at] = heap[parent];
      heap[parent] = place;
      at = parent;
    }
  }

  private siftDown(from: number): void {
    const heap = this.heap;
    let at = from;
    for (;;) {
      const left = 2 * at + 1;
      if (left >= this.size) return;
      const right = left + 1;
      const worse = right < this.size && this.before(heap[left], heap[right]) ? right : left;
      if (!this.before(heap[at], heap[worse])) return;
      const place = heap[at];
      heap[at] = heap[worse];
      heap[worse] = place;
      at = worse;
    }
  }
}
