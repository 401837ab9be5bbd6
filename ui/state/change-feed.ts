// Plain change notification for the watchers that must act on store changes (the state
// save, the conflict prompts). Runes effects would serve inside components, but these
// watchers live outside any component and must behave the same under test.

export class ChangeFeed<K extends string> {
  #listeners = new Set<(key: K) => void>();

  subscribe(listener: (key: K) => void): () => void {
    this.#listeners.add(listener);
    return () => void this.#listeners.delete(listener);
  }

  notify(key: K): void {
    for (const listener of [...this.#listeners]) listener(key);
  }
}
