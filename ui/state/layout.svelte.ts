// Pane sizes and the window geometry; only the setters change them.

import { ChangeFeed } from './change-feed';
import type { WindowState } from './types';

export const SIDEBAR_MIN = 180;
export const SIDEBAR_MAX = 800;
export const SPLIT_MIN = 0.15;
export const SPLIT_MAX = 0.85;

function clamp(value: number, lower: number, upper: number): number {
  return Math.max(lower, Math.min(upper, value));
}

export type LayoutField = 'sidebarWidth' | 'splitRatio' | 'windowState';

export class LayoutStore {
  readonly changes = new ChangeFeed<LayoutField>();
  #sidebarWidth = $state(256);
  #splitRatio = $state(0.5);
  #windowState = $state.raw<WindowState | null>(null);

  get sidebarWidth(): number {
    return this.#sidebarWidth;
  }
  get splitRatio(): number {
    return this.#splitRatio;
  }
  get windowState(): WindowState | null {
    return this.#windowState;
  }

  setSidebarWidth(px: number): void {
    const value = clamp(px, SIDEBAR_MIN, SIDEBAR_MAX);
    if (value === this.#sidebarWidth) return;
    this.#sidebarWidth = value;
    this.changes.notify('sidebarWidth');
  }

  setSplitRatio(ratio: number): void {
    const value = clamp(ratio, SPLIT_MIN, SPLIT_MAX);
    if (value === this.#splitRatio) return;
    this.#splitRatio = value;
    this.changes.notify('splitRatio');
  }

  /** Replaces the geometry whole; every measurement counts as a change. */
  setWindowState(state: WindowState | null): void {
    this.#windowState = state;
    this.changes.notify('windowState');
  }
}
