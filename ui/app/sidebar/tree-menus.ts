// The file tree's context menus: which items a folder, a file and the empty area offer, in
// which order, and what each one starts. The tree supplies the actions.

import Clipboard from '@lucide/svelte/icons/clipboard';
import FilePlus from '@lucide/svelte/icons/file-plus';
import FolderInput from '@lucide/svelte/icons/folder-input';
import FolderPlus from '@lucide/svelte/icons/folder-plus';
import GitCompare from '@lucide/svelte/icons/git-compare';
import Pencil from '@lucide/svelte/icons/pencil';
import RefreshCw from '@lucide/svelte/icons/refresh-cw';
import Save from '@lucide/svelte/icons/save';
import Trash2 from '@lucide/svelte/icons/trash-2';
import type { MenuItem } from './PopupMenu.svelte';
import { parentFolder, type TreeRow } from './tree';

export interface TreeMenuActions {
  newFileIn(folder: string): void;
  newFolderIn(folder: string): void;
  rename(row: TreeRow): void;
  /** Asks for the folder to move the row's file or folder to (drag and drop does the same). */
  move(row: TreeRow): void;
  remove(row: TreeRow): void;
  showChanges(path: string, name: string): void;
  copyName(name: string): void;
  saveAs(path: string): void;
  refresh(): void;
}

export function folderMenu(row: TreeRow, act: TreeMenuActions): MenuItem[] {
  return [
    { label: 'New file…', icon: FilePlus, onselect: () => act.newFileIn(row.relativePath) },
    { label: 'New folder…', icon: FolderPlus, onselect: () => act.newFolderIn(row.relativePath) },
    { label: 'Rename…', icon: Pencil, onselect: () => act.rename(row) },
    { label: 'Move to…', icon: FolderInput, onselect: () => act.move(row) },
    { label: 'Delete', icon: Trash2, danger: true, onselect: () => act.remove(row) },
  ];
}

/** A file's menu; "Show changes" only for a file with a git status. */
export function fileMenu(row: TreeRow, hasStatus: boolean, act: TreeMenuActions): MenuItem[] {
  const path = row.absolutePath ?? '';
  const folder = parentFolder(row.relativePath);
  const items: MenuItem[] = [
    { label: 'New file…', icon: FilePlus, onselect: () => act.newFileIn(folder) },
    { label: 'New folder…', icon: FolderPlus, onselect: () => act.newFolderIn(folder) },
  ];
  if (hasStatus) {
    items.push({
      label: 'Show changes',
      icon: GitCompare,
      onselect: () => act.showChanges(path, row.name),
    });
  }
  items.push(
    { label: 'Copy name', icon: Clipboard, onselect: () => act.copyName(row.name) },
    { label: 'Rename…', icon: Pencil, onselect: () => act.rename(row) },
    { label: 'Move to…', icon: FolderInput, onselect: () => act.move(row) },
    { label: 'Save As…', icon: Save, onselect: () => act.saveAs(path) },
    { label: 'Delete', icon: Trash2, danger: true, onselect: () => act.remove(row) },
  );
  return items;
}

/** The menu of the tree's empty area. */
export function areaMenu(act: TreeMenuActions): MenuItem[] {
  return [
    { label: 'New file…', icon: FilePlus, onselect: () => act.newFileIn('') },
    { label: 'New folder…', icon: FolderPlus, onselect: () => act.newFolderIn('') },
    { label: 'Refresh', icon: RefreshCw, onselect: () => act.refresh() },
  ];
}
