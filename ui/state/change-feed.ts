// Plain change notification for the watchers that must act on store changes (the state
// save, the conflict prompts). Runes effects would serve inside components, but these
// watchers live outside any component and must behave the same under test.
//
// Changes made inside `transaction` are reported once, together, when it ends, so a
// watcher never sees an operation half applied.

export class ChangeFeed<K extends string> {
  #listeners = new Set<(keys: ReadonlySet<K>) => void>();
  #depth = 0;
  #pending = new Set<K>();

  subscribe(listener: (keys: ReadonlySet<K>) => void): () => void {
    this.#listeners.add(listener);
    return () => void this.#listeners.delete(listener);
  }

  notify(key: K): void {
    this.#pending.add(key);
    if (this.#depth === 0) this.#deliver();
  }

  transaction<T>(run: () => T): T {
    this.#depth++;
    try {
      return run();
    } finally {
      if (--this.#depth === 0) this.#deliver();
    }
  }

  #deliver(): void {
    if (this.#pending.size === 0) return;
    const keys = this.#pending;
    this.#pending = new Set();
    for (const listener of [...this.#listeners]) listener(keys);
  }
}
