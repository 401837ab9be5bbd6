import { describe, expect, test } from 'vitest';
import type { TreeRow } from './tree';
import { treeKeyAction, type TreeKey } from './tree-keys';

// docs/ (expanded) · [new-file row in docs] · docs/a.c4 · lib/ (collapsed) · top.c4
const ROWS: TreeRow[] = [
  { kind: 'folder', key: 'docs', depth: 0, relativePath: 'docs', name: 'docs', expanded: true },
  { kind: 'new-file', key: '+file:docs', depth: 1, relativePath: 'docs', name: '' },
  { kind: 'file', key: 'docs/a.c4', depth: 1, relativePath: 'docs/a.c4', name: 'a' },
  { kind: 'folder', key: 'lib', depth: 0, relativePath: 'lib', name: 'lib', expanded: false },
  { kind: 'file', key: 'top.c4', depth: 0, relativePath: 'top.c4', name: 'top' },
];

const press = (key: string, mods: Partial<TreeKey> = {}): TreeKey => ({
  key,
  shiftKey: false,
  altKey: false,
  ctrlKey: false,
  metaKey: false,
  ...mods,
});

describe('treeKeyAction', () => {
  test.each([
    // key, cursor → action
    ['ArrowDown', -1, { kind: 'move', to: 0 }],
    ['ArrowDown', 0, { kind: 'move', to: 2 }], // the input row is skipped
    ['ArrowUp', 2, { kind: 'move', to: 0 }],
    ['ArrowUp', -1, { kind: 'move', to: 4 }],
    ['ArrowDown', 4, { kind: 'move', to: 4 }],
    ['Home', 4, { kind: 'move', to: 0 }],
    ['End', 0, { kind: 'move', to: 4 }],
    ['PageDown', 0, { kind: 'move', to: 3 }],
    ['PageUp', 4, { kind: 'move', to: 0 }], // 4 − 3 lands on the input row, then climbs
    ['ArrowRight', 3, { kind: 'expand', folder: 'lib' }],
    ['ArrowRight', 0, { kind: 'move', to: 2 }], // into an open folder: its first child
    ['ArrowRight', 4, null],
    ['ArrowLeft', 0, { kind: 'collapse', folder: 'docs' }],
    ['ArrowLeft', 2, { kind: 'move', to: 0 }], // up to the parent
    ['ArrowLeft', 4, { kind: 'stay' }],
    ['Enter', 3, { kind: 'toggle', folder: 'lib' }],
    ['Enter', 2, { kind: 'open', row: ROWS[2], preview: false }],
    [' ', 2, { kind: 'open', row: ROWS[2], preview: true }],
    ['F2', 4, { kind: 'rename', row: ROWS[4] }],
    ['Delete', 3, { kind: 'delete', row: ROWS[3] }],
    ['ContextMenu', 2, { kind: 'menu', row: ROWS[2] }],
    ['Enter', -1, null],
    ['F10', 2, null],
    ['a', 2, null],
  ] as const)('%s at row %i', (key, cursor, expected) => {
    expect(treeKeyAction(press(key), ROWS, cursor, 3)).toEqual(expected);
  });

  test('Shift+F10 opens the menu; keys with Ctrl, Alt or Meta are the window’s', () => {
    expect(treeKeyAction(press('F10', { shiftKey: true }), ROWS, 2, 3)).toEqual({
      kind: 'menu',
      row: ROWS[2],
    });
    for (const mod of ['ctrlKey', 'altKey', 'metaKey'] as const) {
      expect(treeKeyAction(press('ArrowDown', { [mod]: true }), ROWS, 0, 3)).toBeNull();
    }
  });

  test('an empty tree takes no key', () => {
    expect(treeKeyAction(press('ArrowDown'), [], -1, 3)).toBeNull();
  });
});
