// Reading the open workspace's tree and git data again. Answers that arrive after the
// workspace was closed or replaced are dropped: they would bring the old one back.

import { failureText } from './backend';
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
