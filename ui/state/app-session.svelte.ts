// The page-level life of the stores: the start-up restore, window geometry tracking,
// the debounced state save, the backend's change events and the close request.

import { failureText, type Backend, type WindowOps } from './backend';
import { Commands } from './commands';
import type { ExportBackgroundStore } from './export-background.svelte';
import type { LayoutStore } from './layout.svelte';
import type { ThemeStore } from './theme.svelte';
import { FS_CHANGE_EVENT, type AppState, type FsChangeEvent, type WindowState } from './types';
import { displayName, normalisePath } from './paths';
import type { Prompter } from './prompt-queue.svelte';
import type { ViewModeStore } from './view-mode.svelte';
import type { WorkspaceStore } from './workspace.svelte';

export const STATE_SAVE_DELAY_MS = 250;
/**
 * How long the window stays hidden waiting for the start-up restore. A restore held up past
 * it (a workspace on a slow or hung disk) goes on behind the shown window.
 */
export const RESTORE_SHOW_LIMIT_MS = 3000;

export interface SessionStores {
  workspace: WorkspaceStore;
  /** Asks before the window closes with documents that could not be written. */
  prompts: Prompter;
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
  /** The saved settings are applied and the workspace's restore has begun. */
  #settingsRestored = false;
  #showLimitPassed = false;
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

  /**
   * Restores the saved state, builds the page (already restored, so it is built once) and
   * then shows the window; resolves once it is shown. A restore still running after
   * RESTORE_SHOW_LIMIT_MS does not keep the window hidden: the page is built and shown, the
   * restore goes on behind it, and saving starts then too, as soon as the saved settings are
   * applied: the workspace keeps its saved record until its restore has opened it.
   */
  async startupRestore(buildPage?: () => Promise<void>): Promise<void> {
    const restored = this.#restore();
    let limit: ReturnType<typeof setTimeout> | undefined;
    const limitPassed = new Promise<void>((resolve) => {
      limit = setTimeout(() => {
        this.#showLimitPassed = true;
        if (this.#settingsRestored) this.#restoreEnded();
        resolve();
      }, RESTORE_SHOW_LIMIT_MS);
    });
    await Promise.race([restored, limitPassed]);
    clearTimeout(limit);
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

  async #restore(): Promise<void> {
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
      const opened = workspace.restore(state);
      this.#settingsRestored = true;
      if (this.#showLimitPassed) this.#restoreEnded();
      await opened;
    } catch (e) {
      console.error('state restore failed:', e);
    }
    await this.openLaunchTarget();
    this.#restoreEnded();
  }

  /** Saving starts. */
  #restoreEnded(): void {
    if (this.restoreDone) return;
    this.restoreDone = true;
    if (this.#saving) this.#scheduleSave();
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
   * the window stays open when they keep it. So it does when the writing fails in a way
   * nobody foresaw: the user is told why, and closes without the text only by saying so.
   */
  handleCloseRequests(): Promise<() => void> {
    let closing = false;
    return this.win.onCloseRequested(async (e) => {
      e.preventDefault();
      // A second request while the first waits for the user's answer changes nothing.
      if (closing) return;
      closing = true;
      try {
        if (!(await this.#released())) return;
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

  /** Whether every document may go: written, or let go by the user. */
  async #released(): Promise<boolean> {
    const { workspace, prompts } = this.stores;
    try {
      return await workspace.releaseAll();
    } catch (err) {
      console.error('releasing the documents on close failed:', err);
      const reason = failureText(err);
      // Keeping the window is the default; closing without the text is the user's word.
      const choice = await prompts.ask({
        title: 'Close without saving?',
        message:
          `The open documents could not all be written before closing:\n${reason}\n\n` +
          'Close without saving closes the window; changes not yet written are lost.\n' +
          'Keep open leaves the window and your text as they are.',
        kind: 'danger',
        choices: [
          { id: 'close', label: 'Close without saving', danger: true },
          { id: 'keep', label: 'Keep open' },
        ],
      });
      if (choice === 'close') return true;
      workspace.reportError('The window stayed open: ' + reason);
      return false;
    }
  }

  listenFsChanges(): Promise<() => void> {
    const ws = this.stores.workspace;
    return this.backend.listen<FsChangeEvent[]>(FS_CHANGE_EVENT, (items) => {
      void ws.applyFsChanges(items);
    });
  }

  /**
   * Files edited elsewhere while the window was in the background are caught on return,
   * and so is git run where the watcher does not look.
   */
  listenFocus(): Promise<() => void> {
    return this.win.onFocusChanged((focused) => {
      if (!focused) return;
      void this.stores.workspace.checkExternalChanges();
      this.stores.workspace.scheduleGitRefresh();
    });
  }
}
