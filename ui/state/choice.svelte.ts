// A setting that takes one of a closed set of values.

import { ChangeFeed } from './change-feed';

export class ChoiceStore<T extends string> {
  readonly changes = new ChangeFeed<'current'>();
  #current: T;
  readonly #values: readonly T[];

  constructor(values: readonly T[], initial: T) {
    this.#values = values;
    this.#current = $state(initial);
  }

  get current(): T {
    return this.#current;
  }

  /** Unknown values (a damaged state file, an old or newer version's value) are ignored. */
  set(value: unknown): void {
    if (typeof value !== 'string' || !this.#values.includes(value as T)) return;
    if (value === this.#current) return;
    this.#current = value as T;
    this.changes.notify('current');
  }
}
