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

/**
 * Reads asked for by outside changes, coalesced: a burst of changes (a pull of a thousand
 * files arrives as many batches) leads to one read, 250 ms after its last batch, of the
 * most that any batch asked for.
 */
export class RefreshSchedule {
  #timer: ReturnType<typeof setTimeout> | null = null;
  #wanted: ChangeEffect = 'none';

  constructor(private readonly refresh: Refresh) {}

  get pending(): ChangeEffect {
    return this.#wanted;
  }

  request(effect: ChangeEffect): void {
    if (effect === 'none') return;
    this.#wanted = strongerEffect(this.#wanted, effect);
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      const wanted = this.#wanted;
      this.#timer = null;
      this.#wanted = 'none';
      void (wanted === 'tree' ? this.refresh.folder() : this.refresh.statuses());
    }, OUTSIDE_REFRESH_DELAY_MS);
  }

  cancel(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.#wanted = 'none';
  }
}
