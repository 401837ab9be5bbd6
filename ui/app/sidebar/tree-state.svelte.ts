// The sidebar's own state: which inline row is open, and which folders are expanded.

import { SvelteSet } from 'svelte/reactivity';
import { foldersDownTo } from './tree';

export class TreeEditState {
  /** Relative folder showing the new-file row ("" for the root), or null. */
  creatingFileIn = $state<string | null>(null);
  /** The same for the new-folder row. */
  creatingFolderIn = $state<string | null>(null);
  /** Absolute path of the entry whose row shows the rename field, or null. */
  renamingPath = $state<string | null>(null);
  /** Absolute path of the entry whose row asks where to move it, or null. */
  movingPath = $state<string | null>(null);

  startNewFile(folder: string): void {
    this.creatingFileIn = folder;
  }
  startNewFolder(folder: string): void {
    this.creatingFolderIn = folder;
  }
  startRename(path: string): void {
    this.renamingPath = path;
  }
  startMove(path: string): void {
    this.movingPath = path;
  }
  cancelAll(): void {
    this.creatingFileIn = null;
    this.creatingFolderIn = null;
    this.renamingPath = null;
    this.movingPath = null;
  }
}

/** The expanded folders, by relative path; the root ("") is always among them. */
export class ExpandedFolders {
  readonly paths = new SvelteSet<string>(['']);

  has(folder: string): boolean {
    return this.paths.has(folder);
  }
  toggle(folder: string): void {
    if (this.paths.has(folder)) this.paths.delete(folder);
    else this.paths.add(folder);
  }
  expand(folder: string): void {
    this.paths.add(folder);
  }
  collapse(folder: string): void {
    if (folder !== '') this.paths.delete(folder);
  }
  /** Expands the folder and every folder above it. */
  reveal(folder: string): void {
    for (const f of foldersDownTo(folder)) this.paths.add(f);
  }
  /** Back to the root alone: another workspace root was opened, or none. */
  reset(): void {
    this.paths.clear();
    this.paths.add('');
  }
}
