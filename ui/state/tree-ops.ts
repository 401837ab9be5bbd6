// Creating, renaming, copying and deleting files and folders of the workspace.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import type { Conflicts } from './conflicts';
import {
  checkName,
  childPath,
  diagramFileName,
  displayName,
  fileAndTabName,
  normalisePath,
  type NameKind,
} from './paths';
import type { Refresh } from './refresh';
import { isDiffTab } from './tab';
import type { Tabs } from './tabs';
import type { FolderScanResult, TreeEntry } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

/** A file or folder of the workspace that moves into another folder, by relative paths. */
export interface MoveRequest {
  kind: NameKind;
  /** The file or folder that moves. */
  from: string;
  /** The folder it moves into; "" for the root. */
  into: string;
}

/** What a move does: where it goes (absolute paths), nothing (already there), or why not. */
export type MovePlan =
  | { kind: 'move'; from: string; to: string }
  | { kind: 'stay' }
  | { kind: 'refused'; message: string };

function folderEntry(tree: TreeEntry, relativePath: string): TreeEntry | null {
  if (relativePath === '') return tree;
  if (tree.kind !== 'directory') return null;
  for (const child of tree.children) {
    if (child.kind !== 'directory') continue;
    if (child.relative_path === relativePath) return child;
    if (relativePath.startsWith(child.relative_path + '/')) return folderEntry(child, relativePath);
  }
  return null;
}

/**
 * Where a move takes the file or folder in the scanned workspace. A folder cannot go into
 * itself or a folder inside it, and nothing goes where the target folder already holds
 * that name.
 */
export function planMove(folder: FolderScanResult, request: MoveRequest): MovePlan {
  const { kind, from, into } = request;
  const slash = from.lastIndexOf('/');
  const parent = slash < 0 ? '' : from.slice(0, slash);
  const base = from.slice(slash + 1);
  if (from === '' || parent === into) return { kind: 'stay' };
  const where = into === '' ? 'the workspace root' : `"${into}"`;
  if (kind === 'folder' && into === from) {
    return { kind: 'refused', message: `Cannot move the folder "${from}" into itself.` };
  }
  if (kind === 'folder' && into.startsWith(from + '/')) {
    return {
      kind: 'refused',
      message: `Cannot move the folder "${from}" into ${where}, which lies inside it.`,
    };
  }
  const target = folderEntry(folder.tree, into);
  if (target === null || target.kind !== 'directory') {
    return { kind: 'refused', message: `Cannot move "${from}": there is no folder ${where}.` };
  }
  const to = into === '' ? base : `${into}/${base}`;
  if (target.children.some((c) => c.relative_path === to)) {
    return {
      kind: 'refused',
      message: `Cannot move "${from}" into ${where}: "${to}" already exists.`,
    };
  }
  return {
    kind: 'move',
    from: childPath(folder.root, '', from),
    to: childPath(folder.root, '', to),
  };
}

export class TreeOps {
  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly conflicts: Conflicts,
    private readonly refresh: Refresh,
    private readonly tabs: Tabs,
  ) {}

  /**
   * Starts a create or rename: clears the error, then needs an open workspace and an
   * acceptable name. Yields the workspace root and the trimmed name, or null with the
   * reason in `error`.
   */
  #begin(typed: string, kind: NameKind): { root: string; name: string } | null {
    const core = this.core;
    core.error = null;
    const folder = core.folder;
    if (!folder) {
      core.error = 'No workspace open.';
      return null;
    }
    const checked = checkName(typed, kind);
    if (!checked.ok) {
      core.error = checked.message;
      return null;
    }
    return { root: folder.root, name: checked.name };
  }

  async createFile(parentRelative: string, name: string): Promise<void> {
    const core = this.core;
    const begun = this.#begin(name, 'file');
    if (!begun) return;
    const { fileName, tabName } = fileAndTabName(begun.name);
    const path = childPath(begun.root, parentRelative, fileName);
    try {
      await core.cmd.fileCreate(path);
      this.autosave.noteOwnWrite(path, await core.cmd.fileWrite(path, `title ${tabName}\n`));
    } catch (e) {
      core.error = failureText(e);
      return;
    }
    await this.refresh.folder();
    await this.tabs.openFile(path, tabName, { preview: false });
  }

  async createFolder(parentRelative: string, name: string): Promise<void> {
    const core = this.core;
    const begun = this.#begin(name, 'folder');
    if (!begun) return;
    try {
      await core.cmd.folderCreate(childPath(begun.root, parentRelative, begun.name));
    } catch (e) {
      core.error = failureText(e);
      return;
    }
    await this.refresh.folder();
  }

  /** Whether the file was renamed. */
  async renameFile(oldPath: string, newName: string): Promise<boolean> {
    const core = this.core;
    const begun = this.#begin(newName, 'file');
    if (!begun) return false;
    const { fileName } = fileAndTabName(begun.name);
    const from = normalisePath(oldPath);
    const slash = from.lastIndexOf('/');
    if (slash < 0) {
      core.error = 'Invalid path: ' + from;
      return false;
    }
    const to = from.slice(0, slash + 1) + fileName;
    if (to === from) return false;
    return this.#moveFile(from, to);
  }

  /** Whether the folder was renamed. */
  async renameFolder(oldPath: string, newName: string): Promise<boolean> {
    const core = this.core;
    const begun = this.#begin(newName, 'folder');
    if (!begun) return false;
    const from = normalisePath(oldPath);
    const slash = from.lastIndexOf('/');
    if (slash < 0) {
      core.error = 'Invalid path: ' + from;
      return false;
    }
    const to = from.slice(0, slash) + '/' + begun.name;
    if (to === from) return false;
    return this.#moveFolder(from, to);
  }

  /** Where a move would take the file or folder, or why it cannot go there. */
  planMove(request: MoveRequest): MovePlan {
    const folder = this.core.folder;
    if (!folder) return { kind: 'refused', message: 'No workspace open.' };
    return planMove(folder, request);
  }

  /** Moves a file or folder into another folder of the workspace; whether it moved. */
  async moveEntry(request: MoveRequest): Promise<boolean> {
    this.core.error = null;
    const plan = this.planMove(request);
    if (plan.kind === 'refused') this.core.error = plan.message;
    if (plan.kind !== 'move') return false;
    return request.kind === 'file'
      ? this.#moveFile(plan.from, plan.to)
      : this.#moveFolder(plan.from, plan.to);
  }

  /** Renames or moves a file on disk; its tab follows. */
  async #moveFile(from: string, to: string): Promise<boolean> {
    const core = this.core;
    await this.autosave.flush(from);
    try {
      await core.cmd.pathRename(from, to);
    } catch (e) {
      core.error = failureText(e);
      return false;
    }
    const mtime = await core.cmd.fileStat(to);

    core.change(() => {
      core.tabs = core.tabs.map((t) =>
        t.path === from && !isDiffTab(t) ? { ...t, path: to, name: displayName(to), mtime } : t,
      );
      if (core.activeTabPath === from) core.activeTabPath = to;
      this.conflicts.forget(from);
    });
    this.autosave.move(from, to);
    await this.refresh.folder();
    return true;
  }

  /** Renames or moves a folder on disk; the tabs of the files in it follow. */
  async #moveFolder(from: string, to: string): Promise<boolean> {
    const core = this.core;
    const oldPrefix = from + '/';
    const newPrefix = to + '/';
    const moved = (p: string) =>
      p.startsWith(oldPrefix) ? newPrefix + p.slice(oldPrefix.length) : null;

    for (const t of core.tabs.filter((t) => !isDiffTab(t) && t.path.startsWith(oldPrefix))) {
      await this.autosave.flush(t.path);
    }
    try {
      await core.cmd.pathRename(from, to);
    } catch (e) {
      core.error = failureText(e);
      return false;
    }

    core.change(() => {
      core.tabs = core.tabs.map((t) => {
        const path = isDiffTab(t) ? null : moved(t.path);
        return path === null ? t : { ...t, path };
      });
      const active = core.activeTabPath === null ? null : moved(core.activeTabPath);
      if (active !== null) core.activeTabPath = active;
      this.conflicts.rename(moved);
    });
    for (const path of this.autosave.due) {
      const target = moved(path);
      if (target !== null) this.autosave.move(path, target);
    }
    await this.refresh.folder();
    return true;
  }

  async saveAsCopy(targetPath: string, content: string): Promise<void> {
    const core = this.core;
    core.error = null;
    const path = diagramFileName(normalisePath(targetPath));
    try {
      await this.autosave.writeCopy(path, content);
    } catch (e) {
      core.error = 'Save As failed: ' + failureText(e);
      return;
    }
    await this.refresh.folder();
    await this.tabs.openFile(path, displayName(path), { preview: false });
  }

  async deletePath(target: string): Promise<void> {
    const core = this.core;
    core.error = null;
    const path = normalisePath(target);
    const prefix = path.endsWith('/') ? path : path + '/';
    const matches = (p: string) => p === path || p.startsWith(prefix);

    const doomed = core.tabs.filter((t) => !isDiffTab(t) && matches(t.path));
    for (const t of doomed) this.autosave.cancel(t.path);
    core.change(() => {
      core.tabs = core.tabs.filter((t) => !doomed.includes(t));
      if (core.activeTabPath !== null && matches(core.activeTabPath)) {
        core.activeTabPath = core.tabs[0]?.path ?? null;
      }
    });
    try {
      await core.cmd.pathDelete(path);
    } catch (e) {
      core.error = 'Delete failed: ' + failureText(e);
    }
    await this.refresh.folder();
  }
}
