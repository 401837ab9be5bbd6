// The window's own shortcuts: save, search, drill up, Back and Forward along the drill
// path. They see a key after the focused element did; a component that handles a key
// itself stops it before it gets here. The mouse's back and forward buttons go along the
// drill path too.

import type { Stores } from '../state/stores';
import { isDiffTab } from '../state/tab';

export type GlobalKeyAction = 'save' | 'search' | 'drill-up' | 'back' | 'forward';

/** The parts of a key event the shortcuts look at. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
  /** Set when an inner handler (the editor) already acted on the key. */
  defaultPrevented?: boolean;
}

type KeyStores = Pick<Stores, 'workspace' | 'search'>;

/**
 * What a key press does, or null to leave it alone. Each shortcut is tested in turn; a key
 * that matches a shortcut whose condition does not hold is left alone without testing the
 * later ones. The letter's case does not matter and Shift does not stop a save. A key that
 * an inner handler acted on is left alone.
 */
export function globalKeyAction(e: KeyPress, stores: KeyStores): GlobalKeyAction | null {
  if (e.defaultPrevented) return null;
  const ws = stores.workspace;
  const mod = e.ctrlKey || e.metaKey;
  const letter = e.key.length === 1 ? e.key.toLowerCase() : '';
  if (mod && letter === 's') {
    const tab = ws.active;
    return tab && !isDiffTab(tab) ? 'save' : null;
  }
  if (mod && e.shiftKey && letter === 'f') {
    return ws.folder ? 'search' : null;
  }
  if (e.altKey && !mod && !e.shiftKey && (e.key === 'ArrowLeft' || e.key === 'ArrowRight')) {
    return drillMove(e.key === 'ArrowLeft' ? 'back' : 'forward', stores);
  }
  if (e.key === 'Escape') {
    const tab = ws.active;
    return ws.singleTabMode && tab && tab.history.length > 0 ? 'drill-up' : null;
  }
  return null;
}

function drillMove(action: 'back' | 'forward', stores: KeyStores): GlobalKeyAction | null {
  return stores.workspace.canDrillStep(action === 'back' ? -1 : 1) ? action : null;
}

/** The mouse's back (3) and forward (4) buttons; null for the others or with nowhere to go. */
export function mouseButtonAction(button: number, stores: KeyStores): GlobalKeyAction | null {
  if (button === 3) return drillMove('back', stores);
  if (button === 4) return drillMove('forward', stores);
  return null;
}

function run(action: GlobalKeyAction, stores: KeyStores): void {
  switch (action) {
    case 'save':
      void stores.workspace.saveActive();
      break;
    case 'search':
      // The shortcut only opens the panel; the header's button closes it.
      if (!stores.search.active) stores.search.toggle();
      break;
    case 'drill-up':
      void stores.workspace.drillUp();
      break;
    case 'back':
      void stores.workspace.drillStep(-1);
      break;
    case 'forward':
      void stores.workspace.drillStep(1);
      break;
  }
}

/** Handles one key press; returns whether it was taken. */
export function handleGlobalKey(
  e: KeyPress & Pick<KeyboardEvent, 'preventDefault' | 'stopPropagation'>,
  stores: KeyStores,
): boolean {
  const action = globalKeyAction(e, stores);
  if (action === null) return false;
  e.preventDefault();
  e.stopPropagation();
  run(action, stores);
  return true;
}

/** Installs the shortcuts on the window; returns the function that removes them. */
export function installGlobalKeys(stores: KeyStores, target: Window = window): () => void {
  const listener = (e: KeyboardEvent) => void handleGlobalKey(e, stores);
  // The side buttons never reach the web view's own page history.
  const mouse = (e: MouseEvent) => {
    if (e.button !== 3 && e.button !== 4) return;
    e.preventDefault();
    const action = e.type === 'mouseup' ? mouseButtonAction(e.button, stores) : null;
    if (action) run(action, stores);
  };
  target.addEventListener('keydown', listener);
  target.addEventListener('mousedown', mouse);
  target.addEventListener('mouseup', mouse);
  return () => {
    target.removeEventListener('keydown', listener);
    target.removeEventListener('mousedown', mouse);
    target.removeEventListener('mouseup', mouse);
  };
}
