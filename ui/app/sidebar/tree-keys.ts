// What a key does in the file tree: the arrows, Home, End and the page keys move the
// keyboard's row; Right and Left open, close and climb folders; Enter and Space open; F2
// renames, Delete deletes, the menu key (or Shift+F10) opens the row's menu.

import { parentFolder, type TreeRow } from './tree';

export type TreeKeyAction =
  | { kind: 'move'; to: number }
  | { kind: 'expand'; folder: string }
  | { kind: 'collapse'; folder: string }
  | { kind: 'toggle'; folder: string }
  | { kind: 'open'; row: TreeRow; preview: boolean }
  | { kind: 'rename'; row: TreeRow }
  | { kind: 'delete'; row: TreeRow }
  | { kind: 'menu'; row: TreeRow }
  /** Taken, but nothing moves: the cursor is already at the end of its way. */
  | { kind: 'stay' };

export interface TreeKey {
  key: string;
  shiftKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

const navigable = (row: TreeRow | undefined) => row?.kind === 'folder' || row?.kind === 'file';

/**
 * The folder or file row nearest to `to` in the direction of travel from `from` (input rows
 * are skipped); null when there is none that way.
 */
export function cursorTarget(rows: readonly TreeRow[], from: number, to: number): number | null {
  if (rows.length === 0) return null;
  let i = Math.max(0, Math.min(rows.length - 1, to));
  const step = to < from ? -1 : 1;
  while (i >= 0 && i < rows.length && !navigable(rows[i])) i += step;
  return navigable(rows[i]) ? i : null;
}

/**
 * The action of a key with the keyboard's row at `cursor` (-1 for none) and `page` rows in
 * view; null leaves the key alone. Keys with Alt, Ctrl or Meta belong to the window.
 */
export function treeKeyAction(
  e: TreeKey,
  rows: readonly TreeRow[],
  cursor: number,
  page: number,
): TreeKeyAction | null {
  if (rows.length === 0 || e.altKey || e.ctrlKey || e.metaKey) return null;
  const row = cursor >= 0 ? (rows[cursor] ?? null) : null;
  const move = (to: number): TreeKeyAction => {
    const i = cursorTarget(rows, cursor, to);
    return i === null ? { kind: 'stay' } : { kind: 'move', to: i };
  };
  switch (e.key) {
    case 'ArrowDown':
      return move(row ? cursor + 1 : 0);
    case 'ArrowUp':
      return move(row ? cursor - 1 : rows.length - 1);
    case 'Home':
      return move(0);
    case 'End':
      return move(rows.length - 1);
    case 'PageDown':
      return move(cursor + Math.max(1, page));
    case 'PageUp':
      return move(Math.max(0, cursor - Math.max(1, page)));
    case 'ArrowRight':
      if (row?.kind !== 'folder') return null;
      if (!row.expanded) return { kind: 'expand', folder: row.relativePath };
      return (rows[cursor + 1]?.depth ?? -1) > row.depth ? move(cursor + 1) : { kind: 'stay' };
    case 'ArrowLeft': {
      if (!row) return null;
      if (row.kind === 'folder' && row.expanded) {
        return { kind: 'collapse', folder: row.relativePath };
      }
      const parent = parentFolder(row.relativePath);
      const i = rows.findIndex((r) => r.kind === 'folder' && r.relativePath === parent);
      return parent !== '' && i >= 0 ? move(i) : { kind: 'stay' };
    }
    case 'Enter':
    case ' ':
      if (!row) return null;
      if (row.kind === 'folder') return { kind: 'toggle', folder: row.relativePath };
      return { kind: 'open', row, preview: e.key === ' ' };
    case 'F2':
      return row ? { kind: 'rename', row } : null;
    case 'Delete':
      return row ? { kind: 'delete', row } : null;
    case 'ContextMenu':
      return row ? { kind: 'menu', row } : null;
    case 'F10':
      return row && e.shiftKey ? { kind: 'menu', row } : null;
    default:
      return null;
  }
}
