// The workspace's part of the saved application state: what is written, and how a
// saved record opens the workspace and its tabs again.

import { normalisePath } from './paths';
import { documentTab, isDiffTab, type Tab } from './tab';
import type { AppState, FolderScanResult, PersistedTab } from './types';
import type { WorkspaceStore } from './workspace.svelte';

export type WorkspaceRecord = Pick<
  AppState,
  'folder_path' | 'open_tabs' | 'active_tab_path' | 'single_tab_mode'
>;

export function serialize(ws: WorkspaceStore): WorkspaceRecord {
  const documents = ws.tabs.filter((t) => !isDiffTab(t));
  const activeIsDocument = documents.some((t) => t.path === ws.activeTabPath);
  return {
    folder_path: ws.folder?.root ?? null,
    open_tabs: documents.map((t) => ({ path: t.path, name: t.name, preview: t.preview })),
    active_tab_path: activeIsDocument
      ? ws.activeTabPath
      : (documents[documents.length - 1]?.path ?? null),
    single_tab_mode: ws.singleTabMode,
  };
}

export async function restore(ws: WorkspaceStore, record: Partial<AppState>): Promise<void> {
  ws.error = null;
  ws.singleTabMode = record.single_tab_mode ?? false;
  if (!record.folder_path) return;

  let folder: FolderScanResult;
  try {
    folder = await ws.cmd.folderScan(record.folder_path);
  } catch {
    return;
  }
  ws.folder = folder;
  void ws.refreshStatuses();
  try {
    await ws.cmd.watcherStart(folder.root);
  } catch (e) {
    console.error('watcher start failed:', e);
  }

  const active = record.active_tab_path ?? null;
  let entries: PersistedTab[] = record.open_tabs ?? [];
  if (ws.singleTabMode) {
    entries = active ? entries.filter((e) => e.path === active) : entries.slice(0, 1);
  }

  const restored: Tab[] = [];
  for (const entry of entries) {
    const path = normalisePath(entry.path);
    if (restored.some((t) => t.path === path)) continue;
    try {
      const file = await ws.cmd.fileRead(path);
      restored.push(
        documentTab(path, entry.name, file.content, file.mtime_ms, entry.preview ?? false),
      );
    } catch {
      // A file that is gone or unreadable simply does not come back.
    }
  }

  ws.tabs = restored;
  const activePath = active === null ? null : normalisePath(active);
  ws.activeTabPath = restored.some((t) => t.path === activePath)
    ? activePath
    : (restored[0]?.path ?? null);
}
