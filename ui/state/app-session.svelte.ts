// The page-level life of the stores: the start-up restore, window geometry tracking,
// the debounced state save, the backend's change events and the close request.

import type { Backend, WindowOps } from './backend';
import { Commands } from './commands';
import type { ExportBackgroundStore } from './export-background.svelte';
import type { LayoutStore } from './layout.svelte';
import type { ThemeStore } from './theme.svelte';
import { FS_CHANGE_EVENT, type AppState, type FsChangeEvent, type WindowState } from './types';
import { displayName, normalisePath } from './paths';
import type { ViewModeStore } from './view-mode.svelte';
import type { WorkspaceStore } from './workspace.svelte';

export const STATE_SAVE_DELAY_MS = 250;

export interface SessionStores {
  workspace: WorkspaceStore;
  theme: ThemeStore;
  viewMode: ViewModeStore;
  layout: LayoutStore;
  exportBackground: ExportBackgroundStore;
}

export class AppSession {
  /** Saving stays off until the start-up restore has ended, successfully or not. */
  restoreDone = $state(false);
  #saving = false;
  #saveTimer: ReturnType<typeof setTimeout> | null = null;
  /** The record last sent to `state_save`, as JSON; an equal record is not sent again. */
  #lastSaved: string | null = null;
  #started: Promise<() => void> | null = null;
  readonly #cmd: Commands;

  constructor(
    readonly stores: SessionStores,
    readonly backend: Backend,
    readonly win: WindowOps,
  ) {
    this.#cmd = new Commands(backend);
  }

  /**
   * Wires everything for the life of the page and runs the start-up restore; resolves once
   * the window has been shown. `buildPage` runs between the restore and the show, so a
   * caller that starts the session before the page exists builds it once, already restored.
   * The returned function undoes the wiring. A second call gets the first one's answer: the
   * session starts once.
   */
  start(buildPage?: () => Promise<void>): Promise<() => void> {
    this.#started ??= this.#start(buildPage);
    return this.#started;
  }

  async #start(buildPage?: () => Promise<void>): Promise<() => void> {
    const stops: Array<() => void> = [];
    stops.push(this.startSaving());
    stops.push(this.stores.workspace.watchConflicts());
    const pending = [
      this.trackGeometry(),
      this.handleCloseRequests(),
      this.listenFsChanges(),
      this.listenFocus(),
    ];
    await this.startupRestore(buildPage);
    for (const stop of await Promise.all(pending)) stops.push(stop);
    return () => {
      for (const stop of stops) stop();
    };
  }

  async startupRestore(buildPage?: () => Promise<void>): Promise<void> {
    const { workspace, theme, viewMode, layout, exportBackground } = this.stores;
    try {
      const state = await this.#cmd.stateLoad();
      if (state.theme === 'light' || state.theme === 'dark') theme.set(state.theme);
      viewMode.set(state.view_mode);
      layout.setSidebarWidth(state.sidebar_width);
      layout.setSplitRatio(state.split_ratio);
      exportBackground.set(state.export_background);
      if (state.window) {
        await this.restoreGeometry(state.window);
        layout.setWindowState(state.window);
      }
      await workspace.restore(state);
    } catch (e) {
      console.error('state restore failed:', e);
    }
    await this.openLaunchTarget();
    this.restoreDone = true;
    if (this.#saving) this.#scheduleSave();
    try {
      await buildPage?.();
    } catch (e) {
      console.error('building the page failed:', e);
    }
    try {
      await this.win.show();
    } catch (e) {
      console.error('window.show failed:', e);
    }
  }

  /** The folder the program was started on replaces the restored workspace; its file opens pinned. */
  async openLaunchTarget(): Promise<void> {
    const workspace = this.stores.workspace;
    try {
      const target = await this.win.launchTarget();
      if (!target) return;
      const folder = normalisePath(target.folder);
      // The workspace the restore already opened keeps its tabs.
      if (workspace.folder?.root !== folder) {
        await workspace.openFolder(folder);
        // A folder that could not be opened leaves the restored workspace, and its failure shown.
        if (workspace.folder?.root !== folder) return;
      }
      if (target.file !== null) {
        await workspace.openFile(target.file, displayName(target.file), { preview: false });
      }
    } catch (e) {
      console.error('launch target failed:', e);
    }
  }

  /** Puts the window back where it was; a failure to list the monitors fails the whole restore. */
  async restoreGeometry(saved: WindowState): Promise<void> {
    const monitors = await this.win.availableMonitors();
    const cx = saved.x + saved.width / 2;
    const cy = saved.y + saved.height / 2;
    const centreShown = monitors.some(
      (m) =>
        cx >= m.position.x &&
        cx < m.position.x + m.size.width &&
        cy >= m.position.y &&
        cy < m.position.y + m.size.height,
    );
    try {
      await this.win.setSize({ width: saved.width, height: saved.height });
      if (centreShown) await this.win.setPosition({ x: saved.x, y: saved.y });
      if (saved.maximized) await this.win.maximize();
    } catch (e) {
      console.error('restore window geometry failed:', e);
    }
  }

  /** Measures the window now and after every resize and move. */
  async trackGeometry(): Promise<() => void> {
    const measure = async () => {
      try {
        const size = await this.win.outerSize();
        const position = await this.win.outerPosition();
        const maximized = await this.win.isMaximized();
        this.stores.layout.setWindowState({
          x: position.x,
          y: position.y,
          width: size.width,
          height: size.height,
          maximized,
        });
      } catch {
        // A window that cannot be measured keeps its last known geometry.
      }
    };
    const first = measure();
    const unlisten = await Promise.all([
      this.win.onResized(() => void measure()),
      this.win.onMoved(() => void measure()),
    ]);
    await first;
    return () => unlisten.forEach((u) => u());
  }

  record(): AppState {
    const { workspace, theme, viewMode, layout, exportBackground } = this.stores;
    const ws = workspace.serialize();
    return {
      folder_path: ws.folder_path,
      open_tabs: ws.open_tabs,
      active_tab_path: ws.active_tab_path,
      theme: theme.current,
      view_mode: viewMode.current,
      single_tab_mode: ws.single_tab_mode,
      sidebar_width: layout.sidebarWidth,
      split_ratio: layout.splitRatio,
      export_background: exportBackground.current,
      window: layout.windowState,
    };
  }

  /** Writes the state 250 ms after the last change of any saved value, once the restore is done. */
  startSaving(): () => void {
    const { workspace, theme, viewMode, layout, exportBackground } = this.stores;
    const onChange = () => {
      if (this.restoreDone) this.#scheduleSave();
    };
    const stops = [
      workspace.changes.subscribe((fields) => {
        if (fields.size > 1 || !fields.has('conflicts')) onChange();
      }),
      theme.changes.subscribe(onChange),
      viewMode.changes.subscribe(onChange),
      layout.changes.subscribe(onChange),
      exportBackground.changes.subscribe(onChange),
    ];
    this.#saving = true;
    if (this.restoreDone) this.#scheduleSave();
    return () => {
      stops.forEach((stop) => stop());
      this.#saving = false;
      this.#cancelSave();
    };
  }

  #scheduleSave(): void {
    this.#cancelSave();
    this.#saveTimer = setTimeout(() => {
      this.#saveTimer = null;
      void this.saveNow();
    }, STATE_SAVE_DELAY_MS);
  }

  /**
   * Writes the record unless it equals the one last written: a text edit replaces the tab
   * list, yet changes nothing that is saved.
   */
  async saveNow(): Promise<void> {
    const record = this.record();
    const text = JSON.stringify(record);
    if (text === this.#lastSaved) return;
    this.#lastSaved = text;
    try {
      await this.#cmd.stateSave(record);
    } catch (e) {
      // The next change tries again, even when it comes back to this record.
      if (this.#lastSaved === text) this.#lastSaved = null;
      console.error('state save failed:', e);
    }
  }

  #cancelSave(): void {
    if (this.#saveTimer !== null) clearTimeout(this.#saveTimer);
    this.#saveTimer = null;
  }

  /**
   * A close request writes every document and a state change still waiting for its
   * delay, then destroys the window. Text that cannot be written is put to the user first;
   * the window stays open when they keep it.
   */
  handleCloseRequests(): Promise<() => void> {
    let closing = false;
    return this.win.onCloseRequested(async (e) => {
      e.preventDefault();
      // A second request while the first waits for the user's answer changes nothing.
      if (closing) return;
      closing = true;
      try {
        if (!(await this.stores.workspace.releaseAll())) return;
      } catch (err) {
        console.error('flushAll on close failed:', err);
      } finally {
        closing = false;
      }
      const waiting = this.#saveTimer !== null;
      this.#cancelSave();
      if (waiting) await this.saveNow();
      try {
        await this.win.destroy();
      } catch (err) {
        console.error('window destroy failed:', err);
      }
    });
  }

  listenFsChanges(): Promise<() => void> {
    const ws = this.stores.workspace;
    return this.backend.listen<FsChangeEvent[]>(FS_CHANGE_EVENT, (items) => {
      void ws.applyFsChanges(items);
    });
  }

  /** Files edited elsewhere while the window was in the background are caught on return. */
  listenFocus(): Promise<() => void> {
    return this.win.onFocusChanged((focused) => {
      if (focused) void this.stores.workspace.checkExternalChanges();
    });
  }
}
