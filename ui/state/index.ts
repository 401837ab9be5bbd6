// The stores of the running app, wired to the window shell's bridge. Tests build their
// own with `createStores` and fakes instead of importing this module.

import { appWindow, invoke, listen } from '../app/bridge';
import { createStores, type Stores } from './stores';

let instance: Stores | null = null;

/** The one instance of each store, created on first use. */
export function appStores(): Stores {
  instance ??= createStores({ invoke, listen }, appWindow);
  return instance;
}

export { createStores, type Stores } from './stores';
export type { Backend, WindowOps } from './backend';
export type { WorkspaceStore, GitOp, LastGitOutput, PendingGoto } from './workspace.svelte';
export type { AppSession } from './app-session.svelte';
export type { PromptQueue, PromptRequest, PromptOptions } from './prompt-queue.svelte';
export type { SearchStore, SearchGroup } from './search.svelte';
export type { ThemeStore } from './theme.svelte';
export type { ViewModeStore, ViewMode } from './view-mode.svelte';
export type { LayoutStore } from './layout.svelte';
export type { Tab, ConflictKind, DrillHistoryEntry } from './tab';
export { isDirty, isDiffTab } from './tab';
export { displayName, normalisePath } from './paths';
