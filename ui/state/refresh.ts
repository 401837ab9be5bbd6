// Reading the open workspace's tree and git data again. Answers that arrive after the
// workspace was closed or replaced are dropped: they would bring the old one back.

import { failureText } from './backend';
import { strongerEffect, type ChangeEffect } from './change-effects';
import { normalisePath } from './paths';
import type { GitStatusWord } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

export class Refresh {
  constructor(private readonly core: WorkspaceCore) {}

  /** Rescans the folder, then refreshes the git data without waiting. */
  async folder(): Promise<void> {
    const core = this.core;
    const folder = core.folder;
    if (!folder) return;
    const epoch = core.epoch;
    let result;
    try {
      result = await core.cmd.folderScan(folder.root);
    } catch (e) {
      if (core.epoch === epoch) core.error = 'Folder scan failed: ' + failureText(e);
      return;
    }
    if (core.epoch !== epoch) return;
    core.folder = result;
    void this.statuses();
  }

  async statuses(): Promise<void> {
    const core = this.core;
    const folder = core.folder;
    if (!folder) {
      core.statuses = new Map();
      core.repoInfo = null;
      return;
    }
    const root = folder.root;
    const epoch = core.epoch;
    const current = () => core.epoch === epoch;
    try {
      const entries = await core.cmd.gitStatus(root);
      if (current()) {
        const next = new Map<string, GitStatusWord>();
        for (const e of entries) next.set(normalisePath(e.path), e.status);
        core.statuses = next;
      }
    } catch (e) {
      if (current()) core.error = 'Git status failed: ' + failureText(e);
    }
    try {
      const info = await core.cmd.gitRepoInfo(root);
      if (current()) core.repoInfo = info;
    } catch (e) {
      if (current()) {
        core.error = 'Git repo info failed: ' + failureText(e);
        core.repoInfo = null;
      }
    }
  }
}

/** The quiet time after the last outside change before the workspace is read again. */
export const OUTSIDE_REFRESH_DELAY_MS = 250;
/** The longest a read waits for a burst to end: a steady stream of changes still reads. */
export const OUTSIDE_REFRESH_MAX_WAIT_MS = 1000;

/** The time and the timers a schedule runs by; tests give their own. */
export interface ScheduleClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(timer: unknown): void;
}

const SYSTEM_CLOCK: ScheduleClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

/**
 * Reads asked for by outside changes, coalesced: a burst of changes (a pull of a thousand
 * files arrives as many batches) leads to one read of the most that any batch asked for,
 * 250 ms after its last batch, or 1 s after its first when the batches keep coming.
 */
export class RefreshSchedule {
  #timer: unknown = null;
  /** When the first request of the waiting read came. */
  #since = 0;
  #wanted: ChangeEffect = 'none';

  constructor(
    private readonly refresh: Pick<Refresh, 'folder' | 'statuses'>,
    private readonly clock: ScheduleClock = SYSTEM_CLOCK,
  ) {}

  get pending(): ChangeEffect {
    return this.#wanted;
  }

  request(effect: ChangeEffect): void {
    if (effect === 'none') return;
    const now = this.clock.now();
    if (this.#wanted === 'none') this.#since = now;
    this.#wanted = strongerEffect(this.#wanted, effect);
    if (this.#timer !== null) this.clock.clearTimeout(this.#timer);
    const due = Math.min(now + OUTSIDE_REFRESH_DELAY_MS, this.#since + OUTSIDE_REFRESH_MAX_WAIT_MS);
    this.#timer = this.clock.setTimeout(() => {
      const wanted = this.#wanted;
      this.#timer = null;
      this.#wanted = 'none';
      void (wanted === 'tree' ? this.refresh.folder() : this.refresh.statuses());
    }, due - now);
  }

  cancel(): void {
    if (this.#timer !== null) this.clock.clearTimeout(this.#timer);
    this.#timer = null;
    this.#wanted = 'none';
  }
}
