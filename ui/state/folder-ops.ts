// Opening and closing the workspace folder. The tabs of the workspace that goes are
// written first; a tab whose text cannot be written goes only with the user's word.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import type { Conflicts } from './conflicts';
import type { Refresh } from './refresh';
import type { Release } from './release';
import { normalisePath } from './paths';
import { isDiffTab } from './tab';
import type { FolderScanResult } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

export class FolderOps {
  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly conflicts: Conflicts,
    private readonly refresh: Refresh,
    private readonly release: Release,
  ) {}

  /**
   * Writes every open document before the workspace or the window closes; false when
   * the user keeps a tab whose text cannot be written.
   */
  releaseAll(): Promise<boolean> {
    return this.release.release(this.core.tabs.filter((t) => !isDiffTab(t)).map((t) => t.path));
  }

  /** Makes `folder` the open workspace, with no tabs; null closes it. */
  enter(folder: FolderScanResult | null): void {
    const core = this.core;
    core.epoch++;
    this.autosave.reset();
    this.conflicts.cancelTreeRefresh();
    core.gitFolders = [];
    core.change(() => {
      core.folder = folder;
      core.tabs = [];
      core.activeTabPath = null;
      this.conflicts.clear();
    });
  }

  async startWatcher(root: string): Promise<void> {
    const core = this.core;
    const epoch = core.epoch;
    try {
      const started = await core.cmd.watcherStart(root);
      if (core.epoch === epoch) core.gitFolders = started.git_folders.map(normalisePath);
    } catch (e) {
      console.error('watcher start failed:', e);
    }
  }

  async openFolder(path: string): Promise<void> {
    const core = this.core;
    core.loadingFolder = true;
    core.error = null;
    try {
      let result: FolderScanResult;
      try {
        result = await core.cmd.folderScan(path);
      } catch (e) {
        core.error = failureText(e);
        return;
      }
      if (!(await this.releaseAll())) return;
      this.enter(result);
      void this.refresh.statuses();
      await this.startWatcher(result.root);
    } finally {
      core.loadingFolder = false;
    }
  }

  async closeWorkspace(): Promise<void> {
    const core = this.core;
    const root = core.folder?.root;
    try {
      await core.cmd.watcherStop();
    } catch (e) {
      console.error('watcher stop failed:', e);
    }
    if (!(await this.releaseAll())) {
      // The workspace stays open, and watched.
      if (root !== undefined && core.folder?.root === root) await this.startWatcher(root);
      return;
    }
    await this.autosave.flushAll();
    core.change(() => {
      this.enter(null);
      core.statuses = new Map();
      core.repoInfo = null;
      core.error = null;
    });
  }
}
