// Changes made to open documents behind the program's back: detection by modification
// time, and the prompts that let the user pick the disk version or the buffer. This
// layer is the only writer of the conflict map.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import { normalisePath } from './paths';
import type { Prompter } from './prompt-queue.svelte';
import type { Refresh } from './refresh';
import { isDiffTab, type ConflictKind, type Tab } from './tab';
import type { FsChangeEvent } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

export const TREE_REFRESH_DELAY_MS = 250;

/** The ending of the temporary files a document is written through. */
const TEMP_SUFFIX = '.c4.tmp';

/** Whether a path lies in a hidden entry below the root, which the tree never shows. */
function isHiddenBelow(root: string, path: string): boolean {
  if (!path.startsWith(root + '/')) return false;
  return path
    .slice(root.length + 1)
    .split('/')
    .some((segment) => segment.startsWith('.'));
}

export class Conflicts {
  /** True while a loop that puts conflicts to the user runs. */
  #promptInflight = false;
  #treeRefreshTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly refresh: Refresh,
    private readonly prompts: Prompter,
  ) {
    autosave.onConflict((path, kind) => this.markConflict(path, kind));
  }

  get promptInflight(): boolean {
    return this.#promptInflight;
  }

  get treeRefreshPending(): boolean {
    return this.#treeRefreshTimer !== null;
  }

  #testableTab(path: string): Tab | undefined {
    return this.core.tabs.find((t) => t.path === path && !isDiffTab(t) && t.mtime !== null);
  }

  /** Compares the disk time of one open document with the time its buffer was read or written at. */
  async #testPath(path: string): Promise<void> {
    if (!this.#testableTab(path)) return;
    let disk: number | null;
    try {
      disk = await this.core.cmd.fileStat(path);
    } catch (e) {
      // No answer is no evidence of a change; the other paths of the batch are still tested.
      console.error('file_stat failed:', e);
      return;
    }
    const tab = this.#testableTab(path);
    if (!tab) return;
    if (disk === null) this.markConflict(path, 'deleted');
    else if (disk !== tab.mtime) this.markConflict(path, 'modified');
  }

  /**
   * A batch of the watcher's change events. Temporary files and the store's own writes
   * are not news; the tree is rescanned only when its shape may have changed: something
   * created, removed or renamed.
   */
  async applyFsChanges(items: FsChangeEvent[]): Promise<void> {
    const core = this.core;
    const folder = core.folder;
    if (!folder) return;
    const epoch = core.epoch;
    const seen = new Set<string>();
    let reshaped = false;
    for (const item of items) {
      const path = normalisePath(item.path);
      if (path.endsWith(TEMP_SUFFIX) || seen.has(path)) continue;
      seen.add(path);
      if (item.kind !== 'remove' && this.autosave.takeOwnWrite(path)) continue;
      if (!isHiddenBelow(folder.root, path) && (item.kind !== 'modify' || !core.inTree(path))) {
        reshaped = true;
      }
      await this.#testPath(path);
      if (core.epoch !== epoch) return;
    }
    if (reshaped) this.scheduleTreeRefresh();
  }

  scheduleTreeRefresh(): void {
    this.cancelTreeRefresh();
    this.#treeRefreshTimer = setTimeout(() => {
      this.#treeRefreshTimer = null;
      void this.refresh.folder();
    }, TREE_REFRESH_DELAY_MS);
  }

  cancelTreeRefresh(): void {
    if (this.#treeRefreshTimer !== null) clearTimeout(this.#treeRefreshTimer);
    this.#treeRefreshTimer = null;
  }

  async checkExternalChanges(): Promise<void> {
    const paths = this.core.tabs
      .filter((t) => !isDiffTab(t) && t.mtime !== null)
      .map((t) => t.path);
    for (const path of paths) await this.#testPath(path);
  }

  markConflict(path: string, kind: ConflictKind): void {
    const current = this.core.conflicts.get(path);
    if (current === 'deleted' || current === kind) return;
    this.core.conflicts.set(path, kind);
    // Not awaited: the caller may be a flush that the user's answer will itself need.
    void this.drainConflicts();
  }

  /** The path's conflict no longer applies (the tab was read afresh, reverted or closed). */
  forget(path: string): void {
    this.core.conflicts.delete(path);
  }

  /** Carries the conflicts of renamed paths over to their new paths. */
  rename(moved: (path: string) => string | null): void {
    this.core.change(() => {
      for (const [path, kind] of [...this.core.conflicts]) {
        const to = moved(path);
        if (to === null) continue;
        this.core.conflicts.delete(path);
        this.core.conflicts.set(to, kind);
      }
    });
  }

  clear(): void {
    this.core.conflicts.clear();
  }

  /** Puts the active tab's conflicts to the user, one loop at a time. */
  async drainConflicts(): Promise<void> {
    if (this.#promptInflight) return;
    this.#promptInflight = true;
    const core = this.core;
    try {
      while (core.activeTabPath !== null && core.conflicts.has(core.activeTabPath)) {
        const path = core.activeTabPath;
        const kind = core.conflicts.get(path);
        const tab = core.findTab(path);
        if (!tab || isDiffTab(tab)) {
          core.conflicts.delete(path);
          continue;
        }
        if (kind === 'modified') await this.promptModified(tab);
        else await this.promptDeleted(tab);
        core.conflicts.delete(path);
      }
    } catch (e) {
      console.error('conflict prompt failed:', e);
    } finally {
      this.#promptInflight = false;
    }
  }

  /**
   * Runs `drainConflicts` whenever the active tab or the number of conflicts changes. The
   * run waits for the end of the current step, so an operation that selects a tab and then
   * clears its conflict is seen whole.
   */
  watch(): () => void {
    let queued = false;
    const unsubscribe = this.core.changes.subscribe((fields) => {
      if ((!fields.has('activeTabPath') && !fields.has('conflicts')) || queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        void this.drainConflicts();
      });
    });
    queueMicrotask(() => void this.drainConflicts());
    return unsubscribe;
  }

  async promptModified(tab: Tab): Promise<void> {
    const reload = await this.prompts.prompt({
      title: 'File changed externally',
      message:
        `"${tab.name}.c4" was changed on disk by something outside orvo.\n\n` +
        'Reload from disk (your unsaved edits and undo history will be lost)?',
      okLabel: 'Reload from disk',
      cancelLabel: 'Keep my edits',
      kind: 'warning',
    });
    if (reload) await this.reloadFromDisk(tab.path);
    else await this.overwriteFromBuffer(tab.path);
  }

  async promptDeleted(tab: Tab): Promise<void> {
    const recreate = await this.prompts.prompt({
      title: 'File deleted externally',
      message:
        `"${tab.name}.c4" was deleted on disk.\n\n` +
        'Recreate the file from your current buffer, or close the tab?',
      okLabel: 'Recreate file',
      cancelLabel: 'Close tab',
      kind: 'warning',
    });
    if (recreate) {
      await this.overwriteFromBuffer(tab.path);
    } else {
      // The user chose to let the file go: the buffer goes with the tab.
      this.autosave.cancel(tab.path);
      this.core.dropTab(tab.path);
    }
  }

  async reloadFromDisk(path: string): Promise<void> {
    let file;
    try {
      file = await this.core.cmd.fileRead(path);
    } catch (e) {
      this.core.error = 'Reload failed: ' + failureText(e);
      return;
    }
    this.autosave.cancel(path);
    this.core.updateDocumentTab(path, (t) => ({
      ...t,
      source: file.content,
      savedSource: file.content,
      mtime: file.mtime_ms,
      resetSignal: t.resetSignal + 1,
    }));
  }

  async overwriteFromBuffer(path: string): Promise<void> {
    const core = this.core;
    const tab = core.findTab(path);
    if (!tab || isDiffTab(tab)) return;
    core.change(() => {
      core.updateDocumentTab(path, (t) => ({
        ...t,
        mtime: null,
        savedSource: t.source === t.savedSource ? '' : t.savedSource,
      }));
      core.conflicts.delete(path);
    });
    // An empty buffer counts as clean even after the reset above, yet the user asked for
    // the disk to take it: write it regardless.
    await this.autosave.flush(path, { evenIfClean: true });
  }
}
