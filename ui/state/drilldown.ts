// Drilldown links: open the linked file in its own tab, or in single-tab mode navigate
// the one tab and keep the documents left behind on its history. The document left is
// written first, so its history entry holds text that is on disk.

import type { Autosave } from './autosave';
import type { Conflicts } from './conflicts';
import { displayName, foldDotSegments, normalisePath, resolveDrillTarget } from './paths';
import type { Tab } from './tab';
import type { Tabs } from './tabs';
import type { WorkspaceCore } from './workspace-core.svelte';

export class Drilldown {
  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly conflicts: Conflicts,
    private readonly tabs: Tabs,
  ) {}

  /** A click on a drillable element of the diagram of `tab`, whose link names `target`. */
  async followDrillLink(tab: Tab, target: string): Promise<void> {
    const resolved = resolveDrillTarget(tab.path, target);
    if (!this.core.isInsideWorkspace(foldDotSegments(resolved))) {
      this.core.error = 'Drilldown out of workspace: ' + target;
      return;
    }
    await this.drilldown(resolved, displayName(target));
  }

  /** Writes the shown document before it is left; false when it must stay. */
  async #leave(path: string): Promise<boolean> {
    const blocked = await this.autosave.writeBeforeDrop([path]);
    if (blocked === null) return true;
    this.core.revealBlocked(blocked);
    return false;
  }

  async drilldown(rawPath: string, name: string): Promise<void> {
    const core = this.core;
    core.error = null;
    const path = normalisePath(rawPath);
    if (!core.active || path === core.activeTabPath) return;

    if (!core.singleTabMode) {
      await this.tabs.openFile(path, name, { preview: false });
      return;
    }

    const file = await core.readOrReport(path);
    if (!file) return;
    const leaving = core.active;
    if (!leaving || !(await this.#leave(leaving.path))) return;
    const left = core.active;
    if (!left || left.path !== leaving.path) return;
    const next: Tab = {
      path,
      name,
      source: file.content,
      savedSource: file.content,
      mtime: file.mtime_ms,
      resetSignal: left.resetSignal,
      preview: left.preview,
      history: [
        ...left.history,
        { path: left.path, name: left.name, source: left.source, mtime: left.mtime },
      ],
    };
    core.change(() => {
      core.tabs = [next];
      core.activeTabPath = path;
      this.conflicts.forget(path);
    });
  }

  /** Returns to the document left by the last drilldown, as it was then, without reading the disk. */
  async drillUp(): Promise<void> {
    const core = this.core;
    if (!core.singleTabMode) return;
    const leaving = core.active;
    if (!leaving || leaving.history.length === 0) return;
    if (!(await this.#leave(leaving.path))) return;
    const current = core.active;
    if (!core.singleTabMode || !current || current.history.length === 0) return;
    const history = current.history.slice(0, -1);
    const entry = current.history[current.history.length - 1]!;
    core.change(() => {
      core.tabs = [
        {
          ...current,
          path: entry.path,
          name: entry.name,
          source: entry.source,
          savedSource: entry.source,
          mtime: entry.mtime,
          history,
        },
      ];
      core.activeTabPath = entry.path;
    });
  }
}
