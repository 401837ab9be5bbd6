// Drilldown links: open the linked file in its own tab, or in single-tab mode navigate
// the one tab and keep the documents left behind on its history. The document left is
// written first, so its history entry holds text that is on disk; text that cannot be
// written is put to the user as when its tab closes. Either way the trail of drilldowns
// gives Back, Forward and the breadcrumb above the diagram.

import { failureText } from './backend';
import type { Conflicts } from './conflicts';
import { DrillTrail, type TrailStop } from './drill-trail.svelte';
import { displayName, foldDotSegments, normalisePath, resolveDrillTarget } from './paths';
import type { Release } from './release';
import type { Tab } from './tab';
import type { Tabs } from './tabs';
import type { WorkspaceCore } from './workspace-core.svelte';

export class Drilldown {
  readonly #trail = new DrillTrail();

  constructor(
    private readonly core: WorkspaceCore,
    private readonly conflicts: Conflicts,
    private readonly tabs: Tabs,
    private readonly release: Release,
  ) {}

  /** A click on a drillable element of the diagram of `tab`, whose link names `target`. */
  async followDrillLink(tab: Tab, target: string): Promise<void> {
    const resolved = resolveDrillTarget(tab.path, target);
    if (!this.core.isInsideWorkspace(foldDotSegments(resolved))) {
      this.core.error = 'Drilldown out of workspace: ' + target;
      return;
    }
    // A link to a file that is not there is the diagram's fault, not the disk's: say so
    // instead of handing on the system's read error.
    let mtime: number | null;
    try {
      mtime = await this.core.cmd.fileStat(resolved);
    } catch (e) {
      this.core.error = failureText(e);
      return;
    }
    if (mtime === null) {
      this.core.error = 'Drilldown target not found: ' + target;
      return;
    }
    await this.drilldown(resolved, displayName(target));
  }

  /**
   * Writes the shown document before it is left; text that cannot be written is
   * discarded, saved elsewhere or kept (false: the document stays) as the user says.
   */
  #leave(path: string): Promise<boolean> {
    return this.release.release([path]);
  }

  async drilldown(rawPath: string, name: string): Promise<void> {
    const core = this.core;
    core.error = null;
    const path = normalisePath(rawPath);
    const from = core.active;
    if (!from || path === core.activeTabPath) return;
    if (await this.#go(path, name)) {
      this.#trail.drilled({ path: from.path, name: from.name }, { path, name });
    }
  }

  /** Shows the document: its own tab, or in single-tab mode the one tab navigates. */
  async #go(path: string, name: string): Promise<boolean> {
    const core = this.core;
    if (!core.singleTabMode) {
      await this.tabs.openFile(path, name, { preview: false });
      return core.activeTabPath === path;
    }

    const file = await core.readOrReport(path);
    if (!file) return false;
    const leaving = core.active;
    if (!leaving || !(await this.#leave(leaving.path))) return false;
    const left = core.active;
    if (!left || left.path !== leaving.path) return false;
    const next: Tab = {
      path,
      name,
      source: file.content,
      savedSource: file.content,
      mtime: file.mtime_ms,
      resetSignal: left.resetSignal,
      preview: left.preview,
      // What the disk holds: the written text, or the file as it was when the user let
      // the unwritten text go.
      history: [
        ...left.history,
        { path: left.path, name: left.name, source: left.savedSource, mtime: left.mtime },
      ],
    };
    core.change(() => {
      core.tabs = [next];
      core.activeTabPath = path;
      this.conflicts.forget(path);
    });
    return true;
  }

  /**
   * The documents drilled through to the one shown, oldest first, ending with it; empty
   * when it was not reached by drilling.
   */
  drillPath(): readonly TrailStop[] {
    const core = this.core;
    const tab = core.active;
    if (!tab) return [];
    if (core.singleTabMode) {
      if (tab.history.length === 0) return [];
      return [...tab.history, tab].map((h) => ({ path: h.path, name: h.name }));
    }
    return this.#trail.pathTo(tab.path);
  }

  /** Whether `step` can move that far from the document shown. */
  canStep(steps: number): boolean {
    const core = this.core;
    const tab = core.active;
    if (steps === 0 || !tab) return false;
    if (core.singleTabMode && steps < 0) return tab.history.length >= -steps;
    return this.#trail.peek(tab.path, steps) !== null;
  }

  /**
   * Moves `steps` along the drill path (negative: back, as Esc in single-tab mode), keeping
   * the way for Forward. Nothing happens where the path does not reach.
   */
  async step(steps: number): Promise<void> {
    const core = this.core;
    const shown = core.activeTabPath;
    if (steps === 0 || shown === null) return;
    if (core.singleTabMode && steps < 0) {
      await this.#up(-steps);
      return;
    }
    const stop = this.#trail.peek(shown, steps);
    if (!stop) return;
    core.error = null;
    if (await this.#go(stop.path, stop.name)) this.#trail.moved(steps);
  }

  /** Returns to the document left by the last drilldown, as it was then, without reading the disk. */
  drillUp(): Promise<void> {
    return this.#up(1);
  }

  /** Single-tab mode: back `steps` documents along the tab's history. */
  async #up(steps: number): Promise<void> {
    const core = this.core;
    if (!core.singleTabMode) return;
    const leaving = core.active;
    if (!leaving || leaving.history.length < steps) return;
    if (!(await this.#leave(leaving.path))) return;
    const current = core.active;
    if (!core.singleTabMode || !current || current.history.length < steps) return;
    const at = current.history.length - steps;
    const history = current.history.slice(0, at);
    const entry = current.history[at]!;
    // The trail keeps the way forward when it is the way the history was made.
    if (this.#trail.peek(current.path, -steps)?.path === entry.path) this.#trail.moved(-steps);
    else this.#trail.reset([...history, entry].map((h) => ({ path: h.path, name: h.name })));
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
