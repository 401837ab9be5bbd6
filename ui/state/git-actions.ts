// Pull, push and commit through the git program, and the revert of the active file.
// One git operation runs at a time; `gitInProgress` is set before the first await.

import { failureText } from './backend';
import { cancelPendingWrite } from './documents';
import { isDiffTab, isDirty } from './tab';
import type { GitOpResult } from './types';
import type { GitOp, WorkspaceStore } from './workspace.svelte';

function record(ws: WorkspaceStore, op: GitOp, output: GitOpResult): void {
  ws.lastGitOutput = { op, output };
  if (!output.success) ws.error = output.stderr !== '' ? output.stderr : `git ${op} failed`;
}

export async function pull(ws: WorkspaceStore): Promise<void> {
  if (!ws.folder || ws.gitInProgress !== null) return;
  ws.gitInProgress = 'pull';
  ws.error = null;
  try {
    record(ws, 'pull', await ws.cmd.gitPull(ws.folder.root));
  } catch (e) {
    ws.error = 'Pull failed: ' + failureText(e);
  }
  ws.gitInProgress = null;
  await ws.refreshFolder();
  await ws.checkExternalChanges();
}

export async function push(ws: WorkspaceStore): Promise<void> {
  if (!ws.folder || ws.gitInProgress !== null) return;
  ws.gitInProgress = 'push';
  ws.error = null;
  try {
    record(ws, 'push', await ws.cmd.gitPush(ws.folder.root));
  } catch (e) {
    ws.error = 'Push failed: ' + failureText(e);
  }
  ws.gitInProgress = null;
  await ws.refreshStatuses();
}

export async function commit(ws: WorkspaceStore, message: string): Promise<void> {
  const folder = ws.folder;
  if (!folder || ws.gitInProgress !== null) return;
  const trimmed = message.trim();
  if (trimmed === '') {
    ws.error = 'Commit message is empty.';
    return;
  }
  ws.gitInProgress = 'commit';
  ws.error = null;
  try {
    await ws.flushAll();
    record(ws, 'commit', await ws.cmd.gitCommit(folder.root, trimmed));
  } catch (e) {
    ws.error = 'Commit failed: ' + failureText(e);
  }
  ws.gitInProgress = null;
  await ws.refreshStatuses();
}

function revertible(status: string | undefined): boolean {
  return status !== 'untracked' && status !== 'added';
}

export function canRevertActive(ws: WorkspaceStore): boolean {
  const tab = ws.active;
  if (!tab || isDiffTab(tab)) return false;
  const status = ws.statuses.get(tab.path);
  return status !== undefined ? revertible(status) : isDirty(tab);
}

export async function revertActive(ws: WorkspaceStore): Promise<void> {
  const tab = ws.active;
  if (!tab || isDiffTab(tab)) return;
  const path = tab.path;
  // The edits are being thrown away: a write still due or under way must not land on
  // top of the reverted file.
  cancelPendingWrite(ws, path);
  await ws.flushesInFlight.get(path);
  try {
    const status = ws.statuses.get(path);
    if (status !== undefined && revertible(status)) await ws.cmd.gitRevert(path);
    const file = await ws.cmd.fileRead(path);
    ws.updateDocumentTab(path, (t) => ({
      ...t,
      source: file.content,
      savedSource: file.content,
      mtime: file.mtime_ms,
    }));
    ws.conflicts.delete(path);
    void ws.refreshStatuses();
  } catch (e) {
    ws.error = 'Revert failed: ' + failureText(e);
  }
}
