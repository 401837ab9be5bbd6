// Moving files and folders by dragging their rows: what a row carries, which folder a drop
// onto a row or the empty area goes into, and how a target shows while something is over it.

import type { MovePlan, MoveRequest } from '../../state/tree-ops';
import { parentFolder, type TreeRow } from './tree';

/** The drag data type of a tree row; other drags (files from outside, text) are not ours. */
export const TREE_DRAG_TYPE = 'application/x-orvo-tree-entry';

/** A row that is dragged: a folder or a file, by relative path. */
export type DraggedEntry = Omit<MoveRequest, 'into'>;

/** What a row carries when dragged; input rows carry nothing. */
export function draggedEntry(row: TreeRow): DraggedEntry | null {
  if (row.renaming || row.moving) return null;
  if (row.kind === 'folder') return { kind: 'folder', from: row.relativePath };
  if (row.kind === 'file') return { kind: 'file', from: row.relativePath };
  return null;
}

/**
 * The folder a drop goes into: a folder row's own, a file row's folder, and the root for
 * the tree's empty area (null).
 */
export function dropFolder(row: TreeRow | null): string {
  if (row === null) return '';
  return row.kind === 'folder' ? row.relativePath : parentFolder(row.relativePath);
}

/**
 * How a target shows under the pointer: "into" for a move, "refused" for one that would be
 * refused (the drop then says why); null takes no drop, as there is nothing to move.
 */
export type DropMark = 'into' | 'refused';

export function dropMark(plan: MovePlan): DropMark | null {
  if (plan.kind === 'move') return 'into';
  return plan.kind === 'refused' ? 'refused' : null;
}

/** A hover this long over a closed folder opens it, so a drag can reach deeper folders. */
export const DRAG_EXPAND_MS = 700;
