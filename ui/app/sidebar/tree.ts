// The file tree as a flat list of rows: the visible part of the scanned tree in display
// order, with the inline input rows put where they show. The tree draws only the rows in
// view, and keyboard navigation walks the same list.

import type { TreeEntry } from '../../state/types';

export type RowKind = 'folder' | 'file' | 'new-file' | 'new-folder';

export interface TreeRow {
  kind: RowKind;
  /** Unique within the list: the relative path, prefixed for the input rows. */
  key: string;
  depth: number;
  /** Relative path of the entry; for an input row, the folder it creates in. */
  relativePath: string;
  name: string;
  /** Files only. */
  absolutePath?: string;
  expanded?: boolean;
  /** The row shows the rename field instead of its name. */
  renaming?: boolean;
  /** The row shows the field of the folder to move it to instead of its name. */
  moving?: boolean;
}

/** What the inline rows of the tree are doing; set by the header, the menus and the keys. */
export interface TreeEditView {
  creatingFileIn: string | null;
  creatingFolderIn: string | null;
  renamingPath: string | null;
  /** Absolute path of the entry whose row asks for the folder to move it to, or null. */
  movingPath?: string | null;
}

/** The absolute path a rename of the entry uses: the root, "/", the relative path. */
export function entryPath(root: string, relativePath: string): string {
  return root + '/' + relativePath;
}

/** The rows shown for the root's children, the root's own input rows first. */
export function flattenTree(
  root: string,
  tree: TreeEntry,
  expanded: ReadonlySet<string>,
  edit: TreeEditView,
): TreeRow[] {
  const rows: TreeRow[] = [];

  const inputRows = (folder: string, depth: number) => {
    if (edit.creatingFileIn === folder) {
      rows.push({
        kind: 'new-file',
        key: '+file:' + folder,
        depth,
        relativePath: folder,
        name: '',
      });
    }
    if (edit.creatingFolderIn === folder) {
      rows.push({
        kind: 'new-folder',
        key: '+folder:' + folder,
        depth,
        relativePath: folder,
        name: '',
      });
    }
  };

  const walk = (children: TreeEntry[], depth: number) => {
    for (const entry of children) {
      if (entry.kind === 'directory') {
        const open = expanded.has(entry.relative_path);
        rows.push({
          kind: 'folder',
          key: entry.relative_path,
          depth,
          relativePath: entry.relative_path,
          name: entry.name,
          expanded: open,
          renaming: edit.renamingPath === entryPath(root, entry.relative_path),
          moving: edit.movingPath === entryPath(root, entry.relative_path),
        });
        if (open) {
          inputRows(entry.relative_path, depth + 1);
          walk(entry.children, depth + 1);
        }
      } else {
        rows.push({
          kind: 'file',
          key: entry.relative_path,
          depth,
          relativePath: entry.relative_path,
          name: entry.name,
          absolutePath: entry.absolute_path,
          renaming: edit.renamingPath === entry.absolute_path,
          moving: edit.movingPath === entry.absolute_path,
        });
      }
    }
  };

  inputRows('', 0);
  if (tree.kind === 'directory') walk(tree.children, 0);
  return rows;
}

/** "a/b/c" → "a/b"; a root-level entry → "". */
export function parentFolder(relativePath: string): string {
  const slash = relativePath.lastIndexOf('/');
  return slash < 0 ? '' : relativePath.slice(0, slash);
}

/** "" and every folder from the top down to this one: a/b/c → "", a, a/b, a/b/c. */
export function foldersDownTo(relativePath: string): string[] {
  const out = [''];
  if (relativePath === '') return out;
  const parts = relativePath.split('/');
  for (let i = 1; i <= parts.length; i++) out.push(parts.slice(0, i).join('/'));
  return out;
}

/**
 * The folder of the active document, relative to the root: its path without the root and
 * without its file name; "" when there is no document or it lies outside the root.
 */
export function activeFolder(root: string, activePath: string | null): string {
  if (activePath === null) return '';
  const prefix = root + '/';
  const rel = activePath.startsWith(prefix) ? activePath.slice(prefix.length) : activePath;
  return parentFolder(rel);
}

export type InlineSubmit = { action: 'cancel' } | { action: 'submit'; name: string };

/** New file or folder: an empty (after trimming) name cancels. */
export function submitCreate(text: string): InlineSubmit {
  const name = text.trim();
  return name === '' ? { action: 'cancel' } : { action: 'submit', name };
}

/** Rename: an empty name or the unchanged starting text cancels. */
export function submitRename(text: string, initial: string): InlineSubmit {
  const name = text.trim();
  return name === '' || name === initial ? { action: 'cancel' } : { action: 'submit', name };
}

/** The part of a rename field selected when it appears: the stem of a ".c4" file, else all. */
export function renameSelection(text: string, isFile: boolean): [number, number] {
  if (isFile && text.toLowerCase().endsWith('.c4')) return [0, text.length - 3];
  return [0, text.length];
}

/**
 * Move to…: the typed folder, relative to the root ("" or "/" for the root itself, slashes
 * at either end dropped); the unchanged starting text cancels.
 */
export function submitMove(text: string, initial: string): InlineSubmit {
  const folder = text.trim().replace(/^\/+|\/+$/g, '');
  return folder === initial ? { action: 'cancel' } : { action: 'submit', name: folder };
}
