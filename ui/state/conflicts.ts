// Changes made to open documents behind the program's back: detection by modification
// time, then reconciliation. A change that loses nothing is taken in without a word (a
// document without unsaved edits shows the disk's new text as one undoable step); any
// other is marked on its tab and put to the user, who may also put the question off.
// This layer is the only writer of the conflict map.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import { changeEffect, strongerEffect, type ChangeEffect } from './change-effects';
import { normalisePath } from './paths';
import type { Prompter } from './prompt-queue.svelte';
import { RefreshSchedule, type Refresh } from './refresh';
import { isDiffTab, type ConflictKind, type Tab } from './tab';
import type { FsChangeEvent } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

/** What a change of a document's file on disk does to its tab. */
export type OutsideChangeAction = 'adopt' | 'reload' | 'ask';

/**
 * The disk holds `disk` now. When it equals the tab's saved text (only the time changed)
 * or its buffer, the tab just takes the new time: nothing differs. A tab without unsaved
 * edits takes the new text. Only unsaved edits against a different text need the user.
 */
export function outsideChangeAction(
  tab: Pick<Tab, 'source' | 'savedSource'>,
  disk: string,
): OutsideChangeAction {
  if (disk === tab.savedSource || disk === tab.source) return 'adopt';
  return tab.source === tab.savedSource ? 'reload' : 'ask';
}

export class Conflicts {
  /** True while a loop that puts conflicts to the user runs. */
  #promptInflight = false;
  /**
   * Conflicts whose dialog was closed without an answer. They stay marked and are asked
   * again when their tab is selected again, saved, or changed on disk again.
   */
  readonly #deferred = new Set<string>();
  readonly #refreshes: RefreshSchedule;
  /** The loop that puts conflicts to the user, while it runs. */
  #draining: Promise<void> | null = null;

  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    refresh: Refresh,
    private readonly prompts: Prompter,
  ) {
    this.#refreshes = new RefreshSchedule(refresh);
    autosave.handleOutsideChanges((path, kind) => this.#outsideChange(path, kind));
  }

  get promptInflight(): boolean {
    return this.#promptInflight;
  }

  get treeRefreshPending(): boolean {
    return this.#refreshes.pending !== 'none';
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
    else if (disk !== tab.mtime || this.core.conflicts.get(path) === 'deleted') {
      await this.#outsideChange(path, 'modified');
    }
  }

  /**
   * The file of an open document changed or went away on disk. A change that loses
   * nothing is taken in at once; any other becomes a conflict. Resolves true when the tab
   * agrees with the disk again, so a write refused for the change may go ahead.
   */
  async #outsideChange(path: string, kind: ConflictKind): Promise<boolean> {
    const core = this.core;
    if (kind === 'deleted') {
      this.markConflict(path, 'deleted');
      return false;
    }
    let file;
    try {
      file = await core.cmd.fileRead(path);
    } catch {
      // Unreadable now (gone again, or locked): the user decides, and a reload says why.
      this.markConflict(path, 'modified');
      return false;
    }
    const tab = core.findDocumentTab(path);
    if (!tab || tab.mtime === null) return false;
    const action = outsideChangeAction(tab, file.content);
    if (action === 'ask') {
      // The file is there: a deletion recorded earlier has become a change.
      if (core.conflicts.get(path) === 'deleted') core.conflicts.delete(path);
      this.markConflict(path, 'modified');
      return false;
    }
    if (action === 'reload') this.autosave.cancel(path);
    core.change(() => {
      core.updateDocumentTab(path, (t) => ({
        ...t,
        source: action === 'reload' ? file.content : t.source,
        savedSource: file.content,
        mtime: file.mtime_ms,
      }));
      this.forget(path);
    });
    return true;
  }

  /**
   * A batch of the watcher's change events. Temporary files and the store's own writes
   * are not news. Changes that may alter the tree or what git reports read them again,
   * once per burst of batches.
   */
  async applyFsChanges(items: FsChangeEvent[]): Promise<void> {
    const core = this.core;
    const folder = core.folder;
    if (!folder) return;
    const epoch = core.epoch;
    const seen = new Set<string>();
    const own = new Set<string>();
    const places = { root: folder.root, gitFolders: core.gitFolders };
    let effect: ChangeEffect = 'none';
    for (const item of items) {
      const path = normalisePath(item.path);
      const first = !seen.has(path);
      seen.add(path);
      if (first && item.kind !== 'remove' && this.autosave.takeOwnWrite(path)) own.add(path);
      if (own.has(path)) continue;
      effect = strongerEffect(effect, changeEffect(places, path, item.kind, core.inTree(path)));
      if (!first) continue;
      await this.#testPath(path);
      if (core.epoch !== epoch) return;
    }
    this.#refreshes.request(effect);
  }

  /**
   * The window came back to the front: git may have been run elsewhere meanwhile (a
   * terminal's commit) without the watcher seeing it. One read, coalesced with the
   * watcher's.
   */
  scheduleGitRefresh(): void {
    if (this.core.folder) this.#refreshes.request('git');
  }

  cancelTreeRefresh(): void {
    this.#refreshes.cancel();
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
    this.#deferred.delete(path);
    // Not awaited: the caller may be a flush that the user's answer will itself need.
    void this.drainConflicts();
  }

  /** The path's conflict no longer applies (the tab was read afresh, reverted or closed). */
  forget(path: string): void {
    this.core.conflicts.delete(path);
    this.#deferred.delete(path);
  }

  /** Puts a conflict whose question was put off to the user again. */
  resume(path: string): void {
    if (!this.#deferred.delete(path)) return;
    void this.drainConflicts();
  }

  /** Carries the conflicts of renamed paths over to their new paths. */
  rename(moved: (path: string) => string | null): void {
    this.core.change(() => {
      for (const [path, kind] of [...this.core.conflicts]) {
        const to = moved(path);
        if (to === null) continue;
        this.core.conflicts.delete(path);
        this.core.conflicts.set(to, kind);
        if (this.#deferred.delete(path)) this.#deferred.add(to);
      }
    });
  }

  clear(): void {
    this.core.conflicts.clear();
    this.#deferred.clear();
  }

  /** Resolves once no conflict is being put to the user. */
  async idle(): Promise<void> {
    while (this.#draining) await this.#draining;
  }

  /** Puts the active tab's conflicts to the user, one loop at a time. */
  drainConflicts(): Promise<void> {
    if (this.#promptInflight) return Promise.resolve();
    this.#promptInflight = true;
    const run = this.#drain();
    this.#draining = run;
    void run.then(() => {
      if (this.#draining === run) this.#draining = null;
    });
    return run;
  }

  async #drain(): Promise<void> {
    const core = this.core;
    try {
      for (;;) {
        const path = core.activeTabPath;
        if (path === null || this.#deferred.has(path)) break;
        const kind = core.conflicts.get(path);
        if (kind === undefined) break;
        const tab = core.findTab(path);
        if (!tab || isDiffTab(tab)) {
          this.forget(path);
          continue;
        }
        // Each answer resolves the conflict or puts it off; one that changed kind while
        // its question was shown is asked again.
        if (kind === 'modified') await this.promptModified(tab);
        else await this.promptDeleted(tab);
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
   * clears its conflict is seen whole. Selecting a tab asks its put-off question again.
   */
  watch(): () => void {
    let queued = false;
    const unsubscribe = this.core.changes.subscribe((fields) => {
      if (fields.has('activeTabPath') && this.core.activeTabPath !== null) {
        this.#deferred.delete(this.core.activeTabPath);
      }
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

  /** Whether the question about the path's conflict of this kind still stands. */
  #stands(path: string, kind: ConflictKind): boolean {
    return this.core.conflicts.get(path) === kind && !this.#deferred.has(path);
  }

  async promptModified(tab: Tab): Promise<void> {
    const choice = await this.prompts.ask({
      title: 'File changed externally',
      message:
        `"${tab.name}.c4" was changed on disk by something outside orvo while this tab ` +
        'had unsaved edits.\n\n' +
        'Reload from disk shows the file as it is now; Undo brings your edits back.\n' +
        "Overwrite with my edits writes this tab's text over the file.\n" +
        'Esc decides later: nothing is written, and the tab stays marked.',
      kind: 'warning',
      choices: [
        { id: 'overwrite', label: 'Overwrite with my edits' },
        { id: 'reload', label: 'Reload from disk' },
      ],
    });
    if (!this.#stands(tab.path, 'modified')) return;
    if (choice === 'reload') await this.reloadFromDisk(tab.path);
    else if (choice === 'overwrite') await this.overwriteFromBuffer(tab.path);
    else this.#deferred.add(tab.path);
  }

  async promptDeleted(tab: Tab): Promise<void> {
    const choice = await this.prompts.ask({
      title: 'File deleted externally',
      message:
        `"${tab.name}.c4" was deleted on disk.\n\n` +
        "Recreate file writes this tab's text to the file again.\n" +
        'Close tab discards this text; the file stays deleted.\n' +
        'Esc decides later: the text stays in the tab, unsaved.',
      kind: 'warning',
      choices: [
        { id: 'close', label: 'Close tab', danger: true },
        { id: 'recreate', label: 'Recreate file' },
      ],
    });
    if (!this.#stands(tab.path, 'deleted')) return;
    if (choice === 'recreate') {
      await this.overwriteFromBuffer(tab.path);
    } else if (choice === 'close') {
      // The user chose to let the file go: the buffer goes with the tab.
      this.autosave.cancel(tab.path);
      this.core.dropTab(tab.path);
      this.forget(tab.path);
    } else {
      this.#deferred.add(tab.path);
    }
  }

  /**
   * Shows the file's text on disk in its tab as one edit, which Undo takes back. A file
   * that cannot be read leaves the tab and its mark as they were.
   */
  async reloadFromDisk(path: string): Promise<void> {
    let file;
    try {
      file = await this.core.cmd.fileRead(path);
    } catch (e) {
      this.core.error = 'Reload failed: ' + failureText(e);
      if (this.core.conflicts.has(path)) this.#deferred.add(path);
      return;
    }
    this.autosave.cancel(path);
    this.core.change(() => {
      this.core.updateDocumentTab(path, (t) => ({
        ...t,
        source: file.content,
        savedSource: file.content,
        mtime: file.mtime_ms,
      }));
      this.forget(path);
    });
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
      this.forget(path);
    });
    // An empty buffer counts as clean even after the reset above, yet the user asked for
    // the disk to take it: write it regardless.
    await this.autosave.flush(path, { evenIfClean: true });
  }
}
