// Document buffers and their autosave: a 500 ms debounce per path, then a write that
// refuses to overwrite a file changed on disk since it was read.

import { failureText } from './backend';
import { markConflict } from './conflicts';
import { isDiffTab, isDirty } from './tab';
import type { PendingWrite, WorkspaceStore } from './workspace.svelte';

export const AUTOSAVE_DELAY_MS = 500;

export function updateSource(ws: WorkspaceStore, path: string, text: string): void {
  ws.updateDocumentTab(path, (t) => ({ ...t, source: text }));
  scheduleFlush(ws, path);
}

export function cancelPendingWrite(ws: WorkspaceStore, path: string): void {
  const pending = ws.pendingWrites.get(path);
  if (!pending) return;
  clearTimeout(pending.timer);
  ws.pendingWrites.delete(path);
}

export function scheduleFlush(ws: WorkspaceStore, path: string): void {
  cancelPendingWrite(ws, path);
  const pending: PendingWrite = {
    path,
    timer: setTimeout(() => {
      if (ws.pendingWrites.get(pending.path) === pending) ws.pendingWrites.delete(pending.path);
      void flushPath(ws, pending.path);
    }, AUTOSAVE_DELAY_MS),
  };
  ws.pendingWrites.set(path, pending);
}

/** Files a pending autosave under a renamed path, so it writes the document there. */
export function movePendingWrite(ws: WorkspaceStore, from: string, to: string): void {
  const pending = ws.pendingWrites.get(from);
  if (!pending) return;
  ws.pendingWrites.delete(from);
  cancelPendingWrite(ws, to);
  pending.path = to;
  ws.pendingWrites.set(to, pending);
}

/**
 * Writes the tab of the path when it is dirty and not in conflict. Flushes of one path
 * run one after the other: a second flush starts only once the first has stored the
 * time of its write, so it neither writes the same text twice nor mistakes the first
 * write for a change made outside.
 */
export function flushPath(
  ws: WorkspaceStore,
  path: string,
  options: { evenIfClean?: boolean } = {},
): Promise<void> {
  cancelPendingWrite(ws, path);
  const before = ws.flushesInFlight.get(path);
  const steps = () => flushSteps(ws, path, options.evenIfClean ?? false);
  const run = before ? before.then(steps) : steps();
  ws.flushesInFlight.set(path, run);
  void run.then(() => {
    if (ws.flushesInFlight.get(path) === run) ws.flushesInFlight.delete(path);
  });
  return run;
}

async function flushSteps(ws: WorkspaceStore, path: string, evenIfClean: boolean): Promise<void> {
  const tab = ws.findTab(path);
  if (!tab || isDiffTab(tab) || ws.conflicts.has(path)) return;
  if (!isDirty(tab) && !evenIfClean) return;
  const text = tab.source;
  try {
    if (tab.mtime !== null) {
      const disk = await ws.cmd.fileStat(path);
      // The tab may have been deleted or put in conflict while the time was asked for;
      // writing then would recreate a file the user just deleted.
      const now = ws.findDocumentTab(path);
      if (!now || ws.conflicts.has(path)) return;
      if (disk === null) {
        markConflict(ws, path, 'deleted');
        return;
      }
      if (disk !== tab.mtime) {
        markConflict(ws, path, 'modified');
        return;
      }
    }
    const mtime = await ws.cmd.fileWrite(path, text);
    ws.updateDocumentTab(path, (t) => ({ ...t, savedSource: text, mtime }));
  } catch (e) {
    ws.error = 'Save failed: ' + failureText(e);
    return;
  }
  void ws.refreshStatuses();
}

/**
 * Writes every document with a pending autosave. Flushes already under way are awaited
 * too: a commit or a close that follows must see their text on disk.
 */
export async function flushAll(ws: WorkspaceStore): Promise<void> {
  const running = [...ws.flushesInFlight.values()];
  const pending = [...ws.pendingWrites.keys()].map((p) => flushPath(ws, p));
  await Promise.all([...running, ...pending]);
}

export async function saveActive(ws: WorkspaceStore): Promise<void> {
  const tab = ws.active;
  if (tab && !isDiffTab(tab)) await flushPath(ws, tab.path);
}
