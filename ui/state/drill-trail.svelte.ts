// The way the user drilled to the document shown: the documents passed through, oldest
// first, with a position in it, as a browser keeps its history. Back and Forward move the
// position; a new drilldown from the middle drops what lay ahead. The trail speaks for the
// document shown only while that document is the one at its position: once the user opens
// something else by other means, it offers no way back until the next drilldown starts a
// new one.

export interface TrailStop {
  path: string;
  name: string;
}

export class DrillTrail {
  #stops = $state.raw<TrailStop[]>([]);
  #at = $state(-1);

  /** The stop at the position, or null for an empty trail. */
  get current(): TrailStop | null {
    return this.#stops[this.#at] ?? null;
  }

  /** A drilldown from `from` to `to` has happened. */
  drilled(from: TrailStop, to: TrailStop): void {
    if (this.current?.path !== from.path) {
      this.#stops = [from];
      this.#at = 0;
    }
    this.#stops = [...this.#stops.slice(0, this.#at + 1), to];
    this.#at += 1;
  }

  /** The stops from the first to the shown document, when the trail leads to `shown`. */
  pathTo(shown: string | null): readonly TrailStop[] {
    if (shown === null || this.current?.path !== shown) return [];
    return this.#stops.slice(0, this.#at + 1);
  }

  /** The stop `steps` away (negative: back), when the trail leads to `shown` and goes that far. */
  peek(shown: string | null, steps: number): TrailStop | null {
    if (shown === null || this.current?.path !== shown) return null;
    return this.#stops[this.#at + steps] ?? null;
  }

  /** The move to the stop `steps` away has happened. */
  moved(steps: number): void {
    this.#at = Math.max(0, Math.min(this.#stops.length - 1, this.#at + steps));
  }

  /** Starts again from these stops, the last one shown. */
  reset(stops: readonly TrailStop[]): void {
    this.#stops = [...stops];
    this.#at = stops.length - 1;
  }
}
