// Changes made to open documents behind the program's back: detection by modification
// time, and the prompts that let the user pick the disk version or the buffer.

import { failureText } from './backend';
import { closeTab } from './tabs';
import { flushPath } from './documents';
import { normalisePath } from './paths';
import { isDiffTab, type ConflictKind, type Tab } from './tab';
import type { FsChangeEvent } from './types';
import type { WorkspaceStore } from './workspace.svelte';

export const TREE_REFRESH_DELAY_MS = 250;

function testableTab(ws: WorkspaceStore, path: string): Tab | undefined {
  return ws.tabs.find((t) => t.path === path && !isDiffTab(t) && t.mtime !== null);
}

/** Compares the disk time of one open document with the time its buffer was read or written at. */
async function testPath(ws: WorkspaceStore, path: string): Promise<void> {
  if (!testableTab(ws, path)) return;
  let disk: number | null;
  try {
    disk = await ws.cmd.fileStat(path);
  } catch (e) {
    // No answer is no evidence of a change; the other paths of the batch are still tested.
    console.error('file_stat failed:', e);
    return;
  }
  const tab = testableTab(ws, path);
  if (!tab) return;
  if (disk === null) markConflict(ws, path, 'deleted');
  else if (disk !== tab.mtime) markConflict(ws, path, 'modified');
}

export async function applyFsChanges(ws: WorkspaceStore, items: FsChangeEvent[]): Promise<void> {
  if (!ws.folder) return;
  const seen = new Set<string>();
  for (const item of items) {
    const path = normalisePath(item.path);
    if (seen.has(path)) continue;
    seen.add(path);
    await testPath(ws, path);
  }
  if (items.length > 0) scheduleTreeRefresh(ws);
}

export function scheduleTreeRefresh(ws: WorkspaceStore): void {
  if (ws.treeRefreshTimer !== null) clearTimeout(ws.treeRefreshTimer);
  ws.treeRefreshTimer = setTimeout(() => {
    ws.treeRefreshTimer = null;
    void ws.refreshFolder();
  }, TREE_REFRESH_DELAY_MS);
}

export async function checkExternalChanges(ws: WorkspaceStore): Promise<void> {
  const paths = ws.tabs.filter((t) => !isDiffTab(t) && t.mtime !== null).map((t) => t.path);
  for (const path of paths) await testPath(ws, path);
}

export function markConflict(ws: WorkspaceStore, path: string, kind: ConflictKind): void {
  const current = ws.conflicts.get(path);
  if (current === 'deleted' || current === kind) return;
  ws.conflicts.set(path, kind);
  // Not awaited: the caller may be a flush that the user's answer will itself need.
  void drainConflicts(ws);
}

/** Puts the active tab's conflicts to the user, one loop at a time. */
export async function drainConflicts(ws: WorkspaceStore): Promise<void> {
  if (ws.promptInflight) return;
  ws.promptInflight = true;
  try {
    while (ws.activeTabPath !== null && ws.conflicts.has(ws.activeTabPath)) {
      const path = ws.activeTabPath;
      const kind = ws.conflicts.get(path);
      const tab = ws.findTab(path);
      if (!tab || isDiffTab(tab)) {
        ws.conflicts.delete(path);
        continue;
      }
      if (kind === 'modified') await promptModified(ws, tab);
      else await promptDeleted(ws, tab);
      ws.conflicts.delete(path);
    }
  } catch (e) {
    console.error('conflict prompt failed:', e);
  } finally {
    ws.promptInflight = false;
  }
}

export async function promptModified(ws: WorkspaceStore, tab: Tab): Promise<void> {
  const reload = await ws.prompts.prompt({
    title: 'File changed externally',
    message:
      `"${tab.name}.c4" was changed on disk by something outside orvo.\n\n` +
      'Reload from disk (your unsaved edits and undo history will be lost)?',
    okLabel: 'Reload from disk',
    cancelLabel: 'Keep my edits',
    kind: 'warning',
  });
  if (reload) await reloadFromDisk(ws, tab.path);
  else await overwriteFromBuffer(ws, tab.path);
}

export async function promptDeleted(ws: WorkspaceStore, tab: Tab): Promise<void> {
  const recreate = await ws.prompts.prompt({
    title: 'File deleted externally',
    message:
      `"${tab.name}.c4" was deleted on disk.\n\n` +
      'Recreate the file from your current buffer, or close the tab?',
    okLabel: 'Recreate file',
    cancelLabel: 'Close tab',
    kind: 'warning',
  });
  if (recreate) await overwriteFromBuffer(ws, tab.path);
  else await closeTab(ws, tab.path);
}

export async function reloadFromDisk(ws: WorkspaceStore, path: string): Promise<void> {
  let file;
  try {
    file = await ws.cmd.fileRead(path);
  } catch (e) {
    ws.error = 'Reload failed: ' + failureText(e);
    return;
  }
  ws.updateDocumentTab(path, (t) => ({
    ...t,
    source: file.content,
    savedSource: file.content,
    mtime: file.mtime_ms,
    resetSignal: t.resetSignal + 1,
  }));
}

export async function overwriteFromBuffer(ws: WorkspaceStore, path: string): Promise<void> {
  const tab = ws.findTab(path);
  if (!tab || isDiffTab(tab)) return;
  ws.updateDocumentTab(path, (t) => ({
    ...t,
    mtime: null,
    savedSource: t.source === t.savedSource ? '' : t.savedSource,
  }));
  ws.conflicts.delete(path);
  // An empty buffer counts as clean even after the reset above, yet the user asked for
  // the disk to take it: write it regardless.
  await flushPath(ws, path, { evenIfClean: true });
}
