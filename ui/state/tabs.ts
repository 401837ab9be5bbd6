// Tab operations: preview and pinned tabs, diff tabs, order and single-tab mode. A tab
// that is closed or replaced has its unsaved text written first; when that fails, the
// user chooses what becomes of it.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import type { Conflicts } from './conflicts';
import { displayName, normalisePath } from './paths';
import type { Prompter } from './prompt-queue.svelte';
import type { Release } from './release';
import { DIFF_PREFIX, diffTab, documentTab, isDiffTab, type Tab } from './tab';
import type { WorkspaceCore } from './workspace-core.svelte';

export class Tabs {
  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly conflicts: Conflicts,
    private readonly prompts: Prompter,
    private readonly release: Release,
  ) {}

  /** Writes the tabs about to go; false when the user keeps one whose text cannot be written. */
  #release(paths: readonly string[]): Promise<boolean> {
    return this.release.release(paths);
  }

  async openFile(rawPath: string, name: string, options?: { preview?: boolean }): Promise<void> {
    const core = this.core;
    core.error = null;
    const path = normalisePath(rawPath);

    if (core.singleTabMode) {
      if (path === core.activeTabPath) return;
      const file = await core.readOrReport(path);
      if (!file) return;
      if (!(await this.#release(core.tabs.map((t) => t.path)))) return;
      core.change(() => {
        core.tabs = [documentTab(path, name, file.content, file.mtime_ms, false)];
        core.activeTabPath = path;
        this.conflicts.forget(path);
      });
      return;
    }

    const preview = options?.preview ?? true;
    if (this.selectIfOpen(path, preview)) return;
    const file = await core.readOrReport(path);
    if (!file) return;
    // Another open of the same path may have finished while this one read the file.
    if (this.selectIfOpen(path, preview)) return;
    if (preview) {
      const replaced = core.tabs.find((t) => t.preview);
      if (replaced && !(await this.#release([replaced.path]))) return;
      if (this.selectIfOpen(path, preview)) return;
    }

    const tab = documentTab(path, name, file.content, file.mtime_ms, preview);
    const previewIndex = preview ? core.tabs.findIndex((t) => t.preview) : -1;
    core.change(() => {
      core.tabs =
        previewIndex >= 0
          ? core.tabs.map((t, i) => (i === previewIndex ? tab : t))
          : [...core.tabs, tab];
      core.activeTabPath = path;
      // The tab was just read from disk: a conflict left over from an earlier tab of this
      // path (closed while in conflict) no longer applies.
      this.conflicts.forget(path);
    });
  }

  selectIfOpen(path: string, preview: boolean): boolean {
    const core = this.core;
    const tab = core.findTab(path);
    if (!tab) return false;
    core.change(() => {
      if (!preview && tab.preview) {
        core.tabs = core.tabs.map((t) => (t === tab ? { ...t, preview: false } : t));
      }
      core.activeTabPath = path;
    });
    return true;
  }

  async openFileAt(path: string, line: number): Promise<void> {
    await this.openFile(path, displayName(path), { preview: true });
    this.core.pendingGoto = { path: normalisePath(path), line };
  }

  async openDiff(rawPath: string, name: string): Promise<void> {
    const core = this.core;
    core.error = null;
    const path = normalisePath(rawPath);
    const tabPath = DIFF_PREFIX + path;
    await this.autosave.flush(path);
    let result;
    try {
      result = await core.cmd.gitDiff(path);
    } catch (e) {
      core.error = failureText(e);
      return;
    }
    const diff = { ...result, targetPath: path };
    if (!core.findTab(tabPath) && core.singleTabMode) {
      if (!(await this.#release(core.tabs.map((t) => t.path)))) return;
    }
    core.change(() => {
      const existing = core.findTab(tabPath);
      if (existing) {
        core.tabs = core.tabs.map((t) => (t === existing ? { ...t, diff } : t));
      } else {
        const tab = diffTab(path, name, diff);
        core.tabs = core.singleTabMode ? [tab] : [...core.tabs, tab];
      }
      core.activeTabPath = tabPath;
    });
  }

  selectTab(path: string): void {
    const core = this.core;
    if (!core.findTab(path)) return;
    // A click on the shown tab asks again about its change on disk, if that was put off.
    if (core.activeTabPath === path) {
      this.conflicts.resume(path);
      return;
    }
    const left = core.activeTabPath;
    if (left !== null) void this.autosave.flush(left);
    core.activeTabPath = path;
  }

  pinTab(path: string): void {
    const core = this.core;
    const tab = core.findTab(path);
    if (!tab?.preview) return;
    core.tabs = core.tabs.map((t) => (t === tab ? { ...t, preview: false } : t));
  }

  async closeTab(path: string): Promise<void> {
    if (!this.core.findTab(path)) return;
    if (!(await this.#release([path]))) return;
    this.core.dropTab(path);
    this.conflicts.forget(path);
  }

  moveTab(from: number, to: number): void {
    const core = this.core;
    const n = core.tabs.length;
    if (!Number.isInteger(from) || from < 0 || from >= n) return;
    const target = Math.max(0, Math.min(n, to));
    if (target === from || target === from + 1) return;
    const next = core.tabs.slice();
    const [tab] = next.splice(from, 1);
    next.splice(target > from ? target - 1 : target, 0, tab as Tab);
    core.tabs = next;
  }

  async enableSingleTabMode(): Promise<void> {
    const core = this.core;
    if (core.singleTabMode) return;
    const others = core.tabs.filter((t) => t.path !== core.activeTabPath && !isDiffTab(t));
    if (!(await this.#release(others.map((t) => t.path)))) return;
    if (core.singleTabMode) return;
    core.change(() => {
      const active = core.active;
      core.tabs = active ? [{ ...active, history: [] }] : [];
      core.singleTabMode = true;
    });
  }

  disableSingleTabMode(): void {
    const core = this.core;
    if (!core.singleTabMode) return;
    core.change(() => {
      const active = core.active;
      if (active) core.tabs = core.tabs.map((t) => (t === active ? { ...t, history: [] } : t));
      core.singleTabMode = false;
    });
  }

  /**
   * The single-tab toggle of the tab bar: switching on with more than one tab open closes
   * the others, so the user is asked first.
   */
  async toggleSingleTabMode(): Promise<void> {
    if (this.core.singleTabMode) {
      this.disableSingleTabMode();
      return;
    }
    if (this.core.tabs.length > 1) {
      const ok = await this.prompts.prompt({
        title: 'Switch to single-tab mode',
        message: 'All inactive tabs will be closed. Continue?',
        okLabel: 'Continue',
        cancelLabel: 'Cancel',
        kind: 'warning',
      });
      if (!ok) return;
    }
    await this.enableSingleTabMode();
  }

  /** Ctrl+S; on a tab whose change on disk is unresolved it asks about that again. */
  async saveActive(): Promise<void> {
    const tab = this.core.active;
    if (!tab || isDiffTab(tab)) return;
    this.conflicts.resume(tab.path);
    await this.autosave.flush(tab.path);
  }
}
