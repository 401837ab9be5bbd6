// The stores of the running app, wired to the window shell's bridge. Tests build their
// own with `createStores` and fakes instead of importing this module.

import { appWindow, listen, invoke } from '../app/bridge';
import { createStores, type Stores } from './stores';

let instance: Stores | null = null;

/** The one instance of each store, created on first use. */
export function appStores(): Stores {
  instance ??= createStores({ invoke, listen }, appWindow);
  return instance;
}

export { createStores, type Stores } from './stores';
export type { Backend, WindowOps } from './backend';
export type { Tab, ConflictKind, DrillHistoryEntry } from './tab';
export { displayName, normalisePath } from './paths';
