// The colour theme. The body's "data-theme" attribute selects the colour variables.

import { ChangeFeed } from './change-feed';

export interface AttributeTarget {
  setAttribute(name: string, value: string): void;
}

export class ThemeStore {
  readonly changes = new ChangeFeed<'current'>();
  #current = $state('light');
  readonly #target: () => AttributeTarget | null;

  constructor(target?: () => AttributeTarget | null) {
    this.#target = target ?? (() => globalThis.document?.body ?? null);
    this.#apply();
  }

  get current(): string {
    return this.#current;
  }

  /** Stores the value as given, without testing it. */
  set(value: string): void {
    if (value === this.#current) return;
    this.#current = value;
    this.#apply();
    this.changes.notify('current');
  }

  toggle(): void {
    this.set(this.#current === 'light' ? 'dark' : 'light');
  }

  #apply(): void {
    this.#target()?.setAttribute('data-theme', this.#current);
  }
}
