// Renames that keep drilldown links working: before a file or folder of the workspace is
// renamed, the diagrams whose drilldown lines lead into it are found; the user is shown
// which files would change and asked; after the rename those lines are rewritten, in the
// open buffer (one more edit, undoable, saved as usual) or on disk through a safe write.

import type { Autosave } from './autosave';
import { failureText } from './backend';
import {
  checkName,
  fileAndTabName,
  isDiagramFile,
  type NameKind,
  normalisePath,
  workspaceRelative,
} from './paths';
import type { Prompter } from './prompt-queue.svelte';
import { isDiffTab } from './tab';
import type { MoveRequest, TreeOps } from './tree-ops';
import type { FolderScanResult, TreeEntry } from './types';
import type { WorkspaceCore } from './workspace-core.svelte';

/** A file or folder that moves, by absolute paths. */
export interface PathMove {
  from: string;
  to: string;
}

/** The language's side of a rename: how a document's drilldown lines follow a move. */
export interface LinkRewriter {
  /**
   * The text of the document that was at `path` and is now at `newPath` (the same when it
   * stays), with its drilldown lines leading to the same files after `move`; null when no
   * line changes.
   */
  relink(text: string, path: string, newPath: string, move: PathMove): string | null;
}

/** More hits than this from one search can be a cut list: then every diagram is read. */
const SEARCH_HIT_LIMIT = 500;

/** Where a path is after the move: moved itself, inside a moved folder, or where it was. */
export function movedPath(path: string, move: PathMove): string {
  if (path === move.from) return move.to;
  const prefix = move.from + '/';
  return path.startsWith(prefix) ? move.to + '/' + path.slice(prefix.length) : path;
}

function allDiagrams(folder: FolderScanResult): string[] {
  const out: string[] = [];
  const walk = (entry: TreeEntry) => {
    if (entry.kind === 'file') out.push(normalisePath(entry.absolute_path));
    else entry.children.forEach(walk);
  };
  walk(folder.tree);
  return out;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

export class LinkKeeping {
  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly tree: TreeOps,
    private readonly prompts: Prompter,
  ) {}

  /** The text of a diagram as the user sees it: its open buffer, else the file. */
  async #text(path: string): Promise<string | null> {
    const tab = this.core.findTab(path);
    if (tab && !isDiffTab(tab)) return tab.source;
    try {
      return (await this.core.cmd.fileRead(path)).content;
    } catch {
      return null;
    }
  }

  /**
   * The diagrams whose drilldown lines a move would change, in tree order. A link names the
   * moved file or folder by its name, so a text search for the name narrows the reading to
   * the files that mention it.
   */
  async linkedFiles(move: PathMove, rewriter: LinkRewriter): Promise<string[]> {
    const folder = this.core.folder;
    if (!folder) return [];
    let candidates = allDiagrams(folder);
    try {
      const hits = await this.core.cmd.filesSearch(folder.root, baseName(move.from), false);
      if (hits.length < SEARCH_HIT_LIMIT) {
        const named = new Set(hits.map((h) => normalisePath(h.path)));
        candidates = candidates.filter((p) => named.has(p));
      }
    } catch {
      // Without the search every diagram is read.
    }
    const linked: string[] = [];
    for (const path of candidates) {
      const text = await this.#text(path);
      if (text !== null && rewriter.relink(text, path, movedPath(path, move), move) !== null)
        linked.push(path);
    }
    return linked;
  }

  /** Rewrites the drilldown lines of the files (paths from before the move). */
  async rewrite(paths: readonly string[], move: PathMove, rewriter: LinkRewriter): Promise<void> {
    const failed: string[] = [];
    for (const before of paths) {
      const path = movedPath(before, move);
      const tab = this.core.findTab(path);
      if (tab && !isDiffTab(tab)) {
        const text = rewriter.relink(tab.source, before, path, move);
        if (text === null) continue;
        this.autosave.updateSource(path, text);
        await this.autosave.flush(path);
        continue;
      }
      try {
        const text = (await this.core.cmd.fileRead(path)).content;
        const next = rewriter.relink(text, before, path, move);
        if (next === null) continue;
        this.autosave.noteOwnWrite(path, await this.core.cmd.fileWrite(path, next));
      } catch (e) {
        failed.push(`${path}: ${failureText(e)}`);
      }
    }
    if (failed.length > 0)
      this.core.error = 'Updating drilldown links failed: ' + failed.join('; ');
  }

  /** Asks whether to rewrite the links of `files`; true to rewrite. */
  #ask(move: PathMove, files: readonly string[]): Promise<boolean> {
    const root = this.core.folder?.root ?? null;
    const shown = (p: string) => workspaceRelative(root, p) ?? p;
    const what = isDiagramFile(move.from) ? 'it' : 'files in it';
    return this.prompts.prompt({
      title: 'Update drilldown links',
      message:
        `"${shown(move.from)}" becomes "${shown(move.to)}". ` +
        `Drilldown lines in ${files.length === 1 ? 'this file lead' : `these ${files.length} files lead`} to ${what}:\n\n` +
        files.map((p) => '  ' + shown(p)).join('\n') +
        '\n\nUpdate them to the new path?',
      okLabel: 'Update links',
      cancelLabel: "Don't update",
      kind: 'info',
    });
  }

  /** The move a rename would make, or null when the rename would fail or do nothing. */
  #plannedMove(oldPath: string, newName: string, kind: NameKind): PathMove | null {
    if (!this.core.folder) return null;
    const checked = checkName(newName, kind);
    if (!checked.ok) return null;
    const from = normalisePath(oldPath);
    const slash = from.lastIndexOf('/');
    if (slash < 0) return null;
    const name = kind === 'file' ? fileAndTabName(checked.name).fileName : checked.name;
    const to = from.slice(0, slash + 1) + name;
    return to === from ? null : { from, to };
  }

  /**
   * Makes `move` with `perform`, first offering to update the drilldown lines that lead to
   * the moved diagram or into the moved folder.
   */
  async #keepLinks(
    move: PathMove | null,
    kind: NameKind,
    perform: () => Promise<boolean>,
    rewriter: LinkRewriter,
  ): Promise<void> {
    // Only diagrams are linked to; a folder can hold them.
    if (move === null || (kind === 'file' && !isDiagramFile(move.from))) {
      await perform();
      return;
    }
    const files = await this.linkedFiles(move, rewriter);
    const update = files.length > 0 && (await this.#ask(move, files));
    if (!(await perform()) || !update) return;
    await this.rewrite(files, move, rewriter);
  }

  renameFile(oldPath: string, newName: string, rewriter: LinkRewriter): Promise<void> {
    return this.#keepLinks(
      this.#plannedMove(oldPath, newName, 'file'),
      'file',
      () => this.tree.renameFile(oldPath, newName),
      rewriter,
    );
  }

  renameFolder(oldPath: string, newName: string, rewriter: LinkRewriter): Promise<void> {
    return this.#keepLinks(
      this.#plannedMove(oldPath, newName, 'folder'),
      'folder',
      () => this.tree.renameFolder(oldPath, newName),
      rewriter,
    );
  }

  /** A move into another folder; a refused one reports why and asks nothing. */
  async moveEntry(request: MoveRequest, rewriter: LinkRewriter): Promise<void> {
    this.core.error = null;
    const plan = this.tree.planMove(request);
    if (plan.kind === 'refused') this.core.error = plan.message;
    if (plan.kind !== 'move') return;
    await this.#keepLinks(
      { from: plan.from, to: plan.to },
      request.kind,
      () => this.tree.moveEntry(request),
      rewriter,
    );
  }
}
