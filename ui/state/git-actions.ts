// Pull, push and commit through the git program, and the revert of the active file.
// One git operation runs at a time; `gitInProgress` is set before the first await.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import type { Conflicts } from './conflicts';
import type { Refresh } from './refresh';
import { DIFF_PREFIX, isDiffTab, isDirty } from './tab';
import type { GitOpResult } from './types';
import type { GitOp, LastGitOutput, WorkspaceCore } from './workspace-core.svelte';

/** How long the notice of a successful git operation stays. */
export const GIT_NOTICE_MS = 4000;

/**
 * What a failed git run says: its standard error, else the last line of its standard
 * output (git commit writes "nothing to commit" there), else that it failed.
 */
export function failureOf(op: GitOp, output: GitOpResult): string {
  if (output.stderr !== '') return output.stderr;
  const lines = output.stdout.split('\n').map((l) => l.trim());
  return lines.filter((l) => l !== '').pop() ?? `git ${op} failed`;
}

function revertible(status: string | undefined): boolean {
  return status !== 'untracked' && status !== 'added';
}

export class GitActions {
  #noticeTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly conflicts: Conflicts,
    private readonly refresh: Refresh,
  ) {}

  #record(op: GitOp, output: GitOpResult): void {
    const core = this.core;
    const last: LastGitOutput = { op, output };
    core.lastGitOutput = last;
    if (!output.success) core.error = failureOf(op, output);
    if (this.#noticeTimer !== null) clearTimeout(this.#noticeTimer);
    this.#noticeTimer = null;
    if (!output.success) return;
    this.#noticeTimer = setTimeout(() => {
      this.#noticeTimer = null;
      if (core.lastGitOutput === last) core.lastGitOutput = null;
    }, GIT_NOTICE_MS);
  }

  clearNotice(): void {
    if (this.#noticeTimer !== null) clearTimeout(this.#noticeTimer);
    this.#noticeTimer = null;
    this.core.lastGitOutput = null;
  }

  /** Pull or push: one git program run against the remote, then what must be read again. */
  async #remote(op: 'pull' | 'push', failure: string, after: () => Promise<void>): Promise<void> {
    const core = this.core;
    const folder = core.folder;
    if (!folder || core.gitInProgress !== null) return;
    core.gitInProgress = op;
    core.error = null;
    try {
      const run = op === 'pull' ? core.cmd.gitPull(folder.root) : core.cmd.gitPush(folder.root);
      this.#record(op, await run);
    } catch (e) {
      core.error = failure + failureText(e);
    }
    core.gitInProgress = null;
    await after();
  }

  pull(): Promise<void> {
    return this.#remote('pull', 'Pull failed: ', async () => {
      await this.refresh.folder();
      await this.conflicts.checkExternalChanges();
    });
  }

  push(): Promise<void> {
    return this.#remote('push', 'Push failed: ', () => this.refresh.statuses());
  }

  async commit(message: string): Promise<void> {
    const core = this.core;
    const folder = core.folder;
    if (!folder || core.gitInProgress !== null) return;
    const trimmed = message.trim();
    if (trimmed === '') {
      core.error = 'Commit message is empty.';
      return;
    }
    core.gitInProgress = 'commit';
    core.error = null;
    try {
      await this.autosave.flushAll();
      this.#record('commit', await core.cmd.gitCommit(folder.root, trimmed));
    } catch (e) {
      core.error = 'Commit failed: ' + failureText(e);
    }
    core.gitInProgress = null;
    await this.refresh.statuses();
  }

  /** The file a revert acts on: the active document's, or the file a diff tab compares. */
  #revertTarget(): string | null {
    const tab = this.core.active;
    if (!tab) return null;
    return tab.diff ? tab.diff.targetPath : tab.path;
  }

  canRevertActive(): boolean {
    const path = this.#revertTarget();
    if (path === null) return false;
    const status = this.core.statuses.get(path);
    if (status !== undefined) return revertible(status);
    const document = this.core.tabs.find((t) => t.path === path && !isDiffTab(t));
    return document !== undefined && isDirty(document);
  }

  async revertActive(): Promise<void> {
    const core = this.core;
    const path = this.#revertTarget();
    if (path === null) return;
    // The edits are being thrown away: a write still due or under way must not land on
    // top of the reverted file. Should the revert fail, they are the user's again.
    const wasDue = this.autosave.cancel(path);
    await this.autosave.running(path);
    try {
      const status = core.statuses.get(path);
      if (status !== undefined && revertible(status)) await core.cmd.gitRevert(path);
      const file = await core.cmd.fileRead(path);
      core.change(() => {
        core.updateDocumentTab(path, (t) => ({
          ...t,
          source: file.content,
          savedSource: file.content,
          mtime: file.mtime_ms,
        }));
        this.conflicts.forget(path);
      });
      await this.#refreshDiff(path);
      void this.refresh.statuses();
    } catch (e) {
      core.error = 'Revert failed: ' + failureText(e);
      if (wasDue) this.autosave.schedule(path);
    }
  }

  /** An open diff of the file shows what is left to compare after the revert. */
  async #refreshDiff(path: string): Promise<void> {
    const core = this.core;
    const tabPath = DIFF_PREFIX + path;
    if (!core.findTab(tabPath)) return;
    let result;
    try {
      result = await core.cmd.gitDiff(path);
    } catch (e) {
      core.error = failureText(e);
      return;
    }
    core.tabs = core.tabs.map((t) =>
      t.path === tabPath ? { ...t, diff: { ...result, targetPath: path } } : t,
    );
  }
}
