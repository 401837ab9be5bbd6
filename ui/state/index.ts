// The stores' public face. The app builds them once in its composition root
// (`ui/app/main.ts`) with the real bridge; tests build their own over the fakes.

export { createStores, type Stores } from './stores';
export type { Backend, WindowOps, LaunchTarget } from './backend';
export type { WorkspaceStore, GitOp, LastGitOutput, PendingGoto } from './workspace.svelte';
export type { AppSession } from './app-session.svelte';
export type { PromptQueue, PromptRequest, PromptOptions } from './prompt-queue.svelte';
export type { SearchStore, SearchGroup } from './search.svelte';
export type { ThemeStore } from './theme.svelte';
export type { ViewModeStore, ViewMode } from './view-mode.svelte';
export type { LayoutStore } from './layout.svelte';
export type { LinkRewriter, PathMove } from './link-keeping';
export type { Tab, ConflictKind, DrillHistoryEntry } from './tab';
export { isDirty, isDiffTab } from './tab';
export { displayName, normalisePath, isDiagramFile, workspaceRelative } from './paths';
