// The workspace's part of the saved application state: what is written, and how a
// saved record opens the workspace and its tabs again.

import type { FolderOps } from './folder-ops';
import { normalisePath } from './paths';
import type { Refresh } from './refresh';
import { documentTab, isDiffTab, type Tab } from './tab';
import type { AppState, FolderScanResult, PersistedTab } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

export type WorkspaceRecord = Pick<
  AppState,
  'folder_path' | 'open_tabs' | 'active_tab_path' | 'single_tab_mode'
>;

/** The saved workspace, as `state_save` writes it, while it is not open. */
type KeptWorkspace = Omit<WorkspaceRecord, 'single_tab_mode'>;

export class Persistence {
  /**
   * The saved workspace while the restore has not opened it: the restore is still under way
   * (a slow disk), or its folder could not be scanned (a disk that is down). Saves write it
   * unchanged until the user opens or closes a folder (the workspace's epoch moves on), so a
   * start without the disk forgets neither the folder nor its tabs.
   */
  #kept: { workspace: KeptWorkspace; epoch: number } | null = null;

  constructor(
    private readonly core: WorkspaceCore,
    private readonly folders: FolderOps,
    private readonly refresh: Refresh,
  ) {}

  serialize(): WorkspaceRecord {
    const core = this.core;
    const kept = this.#kept;
    if (kept && kept.epoch === core.epoch) {
      return { ...kept.workspace, single_tab_mode: core.singleTabMode };
    }
    const documents = core.tabs.filter((t) => !isDiffTab(t));
    const activeIsDocument = documents.some((t) => t.path === core.activeTabPath);
    return {
      folder_path: core.folder?.root ?? null,
      open_tabs: documents.map((t) => ({ path: t.path, name: t.name, preview: t.preview })),
      active_tab_path: activeIsDocument
        ? core.activeTabPath
        : (documents[documents.length - 1]?.path ?? null),
      single_tab_mode: core.singleTabMode,
    };
  }

  async restore(record: Partial<AppState>): Promise<void> {
    const core = this.core;
    core.error = null;
    core.singleTabMode = record.single_tab_mode ?? false;
    if (!record.folder_path) return;

    this.#keep(record.folder_path, record);
    const before = core.epoch;
    let folder: FolderScanResult;
    try {
      folder = await core.cmd.folderScan(record.folder_path);
    } catch {
      return;
    }
    // The user opened a folder of their own meanwhile.
    if (core.epoch !== before) return;
    this.folders.enter(folder);
    const epoch = core.epoch;
    this.#keep(record.folder_path, record);
    void this.refresh.statuses();
    await this.folders.startWatcher(folder.root);

    const active = record.active_tab_path ?? null;
    let entries: PersistedTab[] = record.open_tabs ?? [];
    if (core.singleTabMode) {
      entries = active ? entries.filter((e) => e.path === active) : entries.slice(0, 1);
    }

    const restored: Tab[] = [];
    for (const entry of entries) {
      const path = normalisePath(entry.path);
      if (restored.some((t) => t.path === path)) continue;
      try {
        const file = await core.cmd.fileRead(path);
        restored.push(
          documentTab(path, entry.name, file.content, file.mtime_ms, entry.preview ?? false),
        );
      } catch {
        // A file that is gone or unreadable simply does not come back.
      }
    }
    if (core.epoch !== epoch) return;

    const activePath = active === null ? null : normalisePath(active);
    this.#kept = null;
    core.change(() => {
      core.tabs = restored;
      core.activeTabPath = restored.some((t) => t.path === activePath)
        ? activePath
        : (restored[0]?.path ?? null);
    });
  }

  #keep(folderPath: string, record: Partial<AppState>): void {
    this.#kept = {
      workspace: {
        folder_path: folderPath,
        open_tabs: record.open_tabs ?? [],
        active_tab_path: record.active_tab_path ?? null,
      },
      epoch: this.core.epoch,
    };
  }
}
