// Tab operations: preview and pinned tabs, diff tabs, order and single-tab mode.

import { failureText } from './backend';
import { flushPath } from './documents';
import { displayName, normalisePath } from './paths';
import { DIFF_PREFIX, diffTab, documentTab, type Tab } from './tab';
import type { WorkspaceStore } from './workspace.svelte';

export async function openFile(
  ws: WorkspaceStore,
  rawPath: string,
  name: string,
  options?: { preview?: boolean },
): Promise<void> {
  ws.error = null;
  const path = normalisePath(rawPath);

  if (ws.singleTabMode) {
    if (path === ws.activeTabPath) return;
    let file;
    try {
      file = await ws.cmd.fileRead(path);
    } catch (e) {
      ws.error = failureText(e);
      return;
    }
    ws.tabs = [documentTab(path, name, file.content, file.mtime_ms, false)];
    ws.activeTabPath = path;
    ws.conflicts.delete(path);
    return;
  }

  const preview = options?.preview ?? true;
  if (selectIfOpen(ws, path, preview)) return;
  let file;
  try {
    file = await ws.cmd.fileRead(path);
  } catch (e) {
    ws.error = failureText(e);
    return;
  }
  // Another open of the same path may have finished while this one read the file.
  if (selectIfOpen(ws, path, preview)) return;

  const tab = documentTab(path, name, file.content, file.mtime_ms, preview);
  const previewIndex = preview ? ws.tabs.findIndex((t) => t.preview) : -1;
  ws.tabs =
    previewIndex >= 0 ? ws.tabs.map((t, i) => (i === previewIndex ? tab : t)) : [...ws.tabs, tab];
  ws.activeTabPath = path;
  // The tab was just read from disk: a conflict left over from an earlier tab of this
  // path (closed while in conflict) no longer applies.
  ws.conflicts.delete(path);
}

export function selectIfOpen(ws: WorkspaceStore, path: string, preview: boolean): boolean {
  const tab = ws.findTab(path);
  if (!tab) return false;
  if (!preview && tab.preview) {
    ws.tabs = ws.tabs.map((t) => (t === tab ? { ...t, preview: false } : t));
  }
  ws.activeTabPath = path;
  return true;
}

export async function openFileAt(ws: WorkspaceStore, path: string, line: number): Promise<void> {
  await openFile(ws, path, displayName(path), { preview: true });
  ws.pendingGoto = { path: normalisePath(path), line };
}

export async function openDiff(ws: WorkspaceStore, rawPath: string, name: string): Promise<void> {
  ws.error = null;
  const path = normalisePath(rawPath);
  const tabPath = DIFF_PREFIX + path;
  await flushPath(ws, path);
  let result;
  try {
    result = await ws.cmd.gitDiff(path);
  } catch (e) {
    ws.error = failureText(e);
    return;
  }
  const diff = { ...result, targetPath: path };
  const existing = ws.findTab(tabPath);
  if (existing) {
    ws.tabs = ws.tabs.map((t) => (t === existing ? { ...t, diff } : t));
  } else {
    const tab = diffTab(path, name, diff);
    ws.tabs = ws.singleTabMode ? [tab] : [...ws.tabs, tab];
  }
  ws.activeTabPath = tabPath;
}

export function selectTab(ws: WorkspaceStore, path: string): void {
  if (!ws.findTab(path) || ws.activeTabPath === path) return;
  const left = ws.activeTabPath;
  if (left !== null) void flushPath(ws, left);
  ws.activeTabPath = path;
}

export function pinTab(ws: WorkspaceStore, path: string): void {
  const tab = ws.findTab(path);
  if (!tab?.preview) return;
  ws.tabs = ws.tabs.map((t) => (t === tab ? { ...t, preview: false } : t));
}

export async function closeTab(ws: WorkspaceStore, path: string): Promise<void> {
  if (!ws.findTab(path)) return;
  await flushPath(ws, path);
  const index = ws.tabs.findIndex((t) => t.path === path);
  if (index < 0) return;
  const wasActive = ws.activeTabPath === path;
  ws.tabs = ws.tabs.filter((_, i) => i !== index);
  if (wasActive) ws.activeTabPath = (ws.tabs[index] ?? ws.tabs[index - 1])?.path ?? null;
}

export function moveTab(ws: WorkspaceStore, from: number, to: number): void {
  const n = ws.tabs.length;
  if (!Number.isInteger(from) || from < 0 || from >= n) return;
  const target = Math.max(0, Math.min(n, to));
  if (target === from || target === from + 1) return;
  const next = ws.tabs.slice();
  const [tab] = next.splice(from, 1);
  next.splice(target > from ? target - 1 : target, 0, tab as Tab);
  ws.tabs = next;
}

export function enableSingleTabMode(ws: WorkspaceStore): void {
  if (ws.singleTabMode) return;
  const active = ws.active;
  ws.tabs = active ? [{ ...active, history: [] }] : [];
  ws.singleTabMode = true;
}

export function disableSingleTabMode(ws: WorkspaceStore): void {
  if (!ws.singleTabMode) return;
  const active = ws.active;
  if (active) ws.tabs = ws.tabs.map((t) => (t === active ? { ...t, history: [] } : t));
  ws.singleTabMode = false;
}

/**
 * The single-tab toggle of the tab bar: switching on with more than one tab open closes
 * the others, so the user is asked first.
 */
export async function toggleSingleTabMode(ws: WorkspaceStore): Promise<void> {
  if (ws.singleTabMode) {
    disableSingleTabMode(ws);
    return;
  }
  if (ws.tabs.length > 1) {
    const ok = await ws.prompts.prompt({
      title: 'Switch to single-tab mode',
      message: 'All inactive tabs will be closed. Continue?',
      okLabel: 'Continue',
      cancelLabel: 'Cancel',
      kind: 'warning',
    });
    if (!ok) return;
  }
  enableSingleTabMode(ws);
}
