// Document buffers and their autosave: a 500 ms debounce per path, then a write that
// refuses to overwrite a file changed on disk since it was read. A flush reports what it
// did; a changed or deleted file is handed to the outside-change handler, which decides
// whether the write may still go ahead or the user must be asked.

import { failureText } from './backend';
import type { Refresh } from './refresh';
import { isDiffTab, isDirty, type ConflictKind } from './tab';
import type { WorkspaceCore } from './workspace-core.svelte';

export const AUTOSAVE_DELAY_MS = 500;

export type FlushOutcome = 'written' | 'skipped' | 'conflict' | 'failed';

/**
 * Decides about a file found changed (or gone) on disk before a write of its tab; resolves
 * true when the tab agrees with the disk again and the write may go ahead.
 */
export type OutsideChangeHandler = (path: string, kind: ConflictKind) => Promise<boolean>;

/** An autosave timer; its path moves with a rename so the write lands under the new name. */
interface PendingWrite {
  path: string;
  timer: ReturnType<typeof setTimeout>;
}

export class Autosave {
  readonly #pending = new Map<string, PendingWrite>();
  /** The flush of each path now under way; a later flush of the same path waits for it. */
  readonly #running = new Map<string, Promise<FlushOutcome>>();
  /** The modification time of the store's own last write of each path. */
  readonly #ownWrites = new Map<string, number>();
  /** Why the last write of each path failed, until one succeeds. */
  readonly #failures = new Map<string, string>();
  #outsideChange: OutsideChangeHandler = async () => false;

  constructor(
    private readonly core: WorkspaceCore,
    private readonly refresh: Refresh,
  ) {}

  /** Decides about every write refused because the file changed or went away on disk. */
  handleOutsideChanges(handler: OutsideChangeHandler): void {
    this.#outsideChange = handler;
  }

  /** Why the last write of the path failed; null when it did not fail. */
  failure(path: string): string | null {
    return this.#failures.get(path) ?? null;
  }

  /** Paths with an autosave due. */
  get due(): ReadonlySet<string> {
    return new Set(this.#pending.keys());
  }

  isDue(path: string): boolean {
    return this.#pending.has(path);
  }

  /** The buffer of a tab changed: it is written 500 ms after the last change. */
  updateSource(path: string, text: string): void {
    this.core.updateDocumentTab(path, (t) => ({ ...t, source: text }));
    this.schedule(path);
  }

  schedule(path: string): void {
    this.cancel(path);
    const pending: PendingWrite = {
      path,
      timer: setTimeout(() => {
        if (this.#pending.get(pending.path) === pending) this.#pending.delete(pending.path);
        void this.flush(pending.path);
      }, AUTOSAVE_DELAY_MS),
    };
    this.#pending.set(path, pending);
  }

  /** Drops the autosave due for the path, if any; returns whether there was one. */
  cancel(path: string): boolean {
    const pending = this.#pending.get(path);
    if (!pending) return false;
    clearTimeout(pending.timer);
    this.#pending.delete(path);
    return true;
  }

  /** Forgets every due autosave and own write: the workspace is going away. */
  reset(): void {
    for (const pending of this.#pending.values()) clearTimeout(pending.timer);
    this.#pending.clear();
    this.#ownWrites.clear();
    this.#failures.clear();
  }

  /** Files a due autosave under a renamed path, so it writes the document there. */
  move(from: string, to: string): void {
    const pending = this.#pending.get(from);
    if (!pending) return;
    this.#pending.delete(from);
    this.cancel(to);
    pending.path = to;
    this.#pending.set(to, pending);
  }

  /** The flush of the path under way, if any. */
  running(path: string): Promise<FlushOutcome> | undefined {
    return this.#running.get(path);
  }

  /**
   * Whether a change reported for the path is the store's own last write of it: the tab
   * still holds the time that write returned. Each write is recognised once.
   */
  takeOwnWrite(path: string): boolean {
    const mtime = this.#ownWrites.get(path);
    if (mtime === undefined) return false;
    this.#ownWrites.delete(path);
    const tab = this.core.findDocumentTab(path);
    return tab === undefined || tab.mtime === mtime;
  }

  /** Notes a write the store made itself, so the watcher's report of it is not news. */
  noteOwnWrite(path: string, mtime: number): void {
    this.#ownWrites.set(path, mtime);
  }

  /**
   * Writes the tab of the path when it is dirty and not in conflict. Flushes of one path
   * run one after the other: a second flush starts only once the first has stored the
   * time of its write, so it neither writes the same text twice nor mistakes the first
   * write for a change made outside.
   */
  flush(path: string, options: { evenIfClean?: boolean } = {}): Promise<FlushOutcome> {
    this.cancel(path);
    const before = this.#running.get(path);
    const steps = () => this.#flushSteps(path, options.evenIfClean ?? false);
    const run = before ? before.then(steps) : steps();
    this.#running.set(path, run);
    void run.then(() => {
      if (this.#running.get(path) === run) this.#running.delete(path);
    });
    return run;
  }

  async #flushSteps(path: string, evenIfClean: boolean, retry = true): Promise<FlushOutcome> {
    const core = this.core;
    const tab = core.findTab(path);
    if (!tab || isDiffTab(tab) || core.conflicts.has(path)) return 'skipped';
    if (!isDirty(tab) && !evenIfClean) return 'skipped';
    const text = tab.source;
    let mtime: number;
    try {
      if (tab.mtime !== null) {
        const disk = await core.cmd.fileStat(path);
        // The tab may have been deleted or put in conflict while the time was asked for;
        // writing then would recreate a file the user just deleted.
        if (!core.findDocumentTab(path) || core.conflicts.has(path)) return 'skipped';
        if (disk === null || disk !== tab.mtime) {
          const kind: ConflictKind = disk === null ? 'deleted' : 'modified';
          // Only the time changed, say: the tab takes it, and the write is tried once more.
          if (retry && (await this.#outsideChange(path, kind))) {
            return this.#flushSteps(path, evenIfClean, false);
          }
          return 'conflict';
        }
      }
      mtime = await core.cmd.fileWrite(path, text);
    } catch (e) {
      const reason = failureText(e);
      this.#failures.set(path, reason);
      core.error = 'Save failed: ' + reason;
      return 'failed';
    }
    this.#failures.delete(path);
    this.noteOwnWrite(path, mtime);
    core.updateDocumentTab(path, (t) => ({ ...t, savedSource: text, mtime }));
    void this.refresh.statuses();
    return 'written';
  }

  /**
   * Writes a copy of a text to a path the user picked (Save As), and returns the file's
   * time. A tab of that path now shows a file the user wrote on purpose: its disk version
   * is this text, not a change made outside. Rejects with the backend's text.
   */
  async writeCopy(path: string, content: string): Promise<number> {
    const mtime = await this.core.cmd.fileWrite(path, content);
    this.noteOwnWrite(path, mtime);
    this.core.updateDocumentTab(path, (t) => ({ ...t, savedSource: content, mtime }));
    return mtime;
  }

  /**
   * Writes every document with an autosave due. Flushes already under way are awaited
   * too: a commit or a close that follows must see their text on disk.
   */
  async flushAll(): Promise<void> {
    const running = [...this.#running.values()];
    const due = [...this.#pending.keys()].map((p) => this.flush(p));
    await Promise.all([...running, ...due]);
  }

  /**
   * Writes the unsaved text of the tabs about to be closed or replaced. Returns the path
   * of the first tab whose text could not be written (the write failed, or the file
   * changed or went away on disk): that tab must stay open, or its text is lost.
   */
  async writeBeforeDrop(paths: readonly string[]): Promise<string | null> {
    for (const path of paths) {
      await this.#running.get(path);
      // Typing during the write leaves the tab dirty again: write until it is clean.
      for (let round = 0; round < 3; round++) {
        const tab = this.core.findDocumentTab(path);
        if (!tab || !isDirty(tab)) break;
        if ((await this.flush(path)) !== 'written') break;
      }
      const after = this.core.findDocumentTab(path);
      // A tab whose file was deleted holds the only copy of its text.
      if (after && (isDirty(after) || this.core.conflicts.get(path) === 'deleted')) return path;
      this.cancel(path);
    }
    return null;
  }
}
