// Component tests render a piece of the page over the real stores on the fake backend.

import { render } from '@testing-library/svelte';
import type { Component } from 'svelte';
import type { Stores } from '../../state';
import type { SaveDialogOptions, WindowShell } from '../window-shell';
import WithStores from './WithStores.svelte';

export function renderWithStores(
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  component: Component<any>,
  stores: Stores,
  options: { props?: Record<string, unknown>; shell?: WindowShell } = {},
) {
  return render(WithStores, {
    props: { stores, shell: options.shell, component, props: options.props ?? {} },
  });
}

/** A window shell that records the calls and lets a test fire resize notifications. */
export class FakeWindowShell implements WindowShell {
  maximized = false;
  folder: string | null = null;
  readonly calls: string[] = [];
  #resized = new Set<() => void>();

  async isMaximized() {
    return this.maximized;
  }
  async onResized(cb: () => void) {
    this.#resized.add(cb);
    return () => void this.#resized.delete(cb);
  }
  async minimize() {
    this.calls.push('minimize');
  }
  async toggleMaximize() {
    this.calls.push('toggleMaximize');
    this.maximized = !this.maximized;
  }
  async requestClose() {
    this.calls.push('requestClose');
  }
  async pickFolder() {
    this.calls.push('pickFolder');
    return this.folder;
  }
  /** What the save dialog answers, in order; null (or none left) cancels. */
  saveAnswers: Array<string | null> = [];
  readonly saveCalls: SaveDialogOptions[] = [];
  readonly clipboard: string[] = [];
  /** When set, writing the clipboard fails with this text. */
  clipboardFails: string | null = null;
  async saveFile(options: SaveDialogOptions) {
    this.saveCalls.push(options);
    return this.saveAnswers.shift() ?? null;
  }
  async writeClipboard(text: string) {
    if (this.clipboardFails) throw new Error(this.clipboardFails);
    this.clipboard.push(text);
  }
  async revealPath(path: string) {
    this.calls.push(`revealPath ${path}`);
  }
  /** The window manager reports a resize. */
  resize() {
    for (const cb of this.#resized) cb();
  }
}
