// Builds the one instance of each store for the UI, all talking to one backend.

import { AppSession } from './app-session.svelte';
import type { Backend, WindowOps } from './backend';
import { Commands } from './commands';
import { ExportBackgroundStore } from './export-background.svelte';
import { LayoutStore } from './layout.svelte';
import { PromptQueue } from './prompt-queue.svelte';
import { SearchStore } from './search.svelte';
import { ThemeStore, type AttributeTarget } from './theme.svelte';
import { ViewModeStore } from './view-mode.svelte';
import { WorkspaceStore } from './workspace.svelte';

export interface Stores {
  workspace: WorkspaceStore;
  prompts: PromptQueue;
  theme: ThemeStore;
  viewMode: ViewModeStore;
  layout: LayoutStore;
  exportBackground: ExportBackgroundStore;
  search: SearchStore;
  session: AppSession;
}

export function createStores(
  backend: Backend,
  windowOps: WindowOps,
  themeTarget?: () => AttributeTarget | null,
): Stores {
  const prompts = new PromptQueue();
  const workspace = new WorkspaceStore(backend, prompts, windowOps);
  const theme = new ThemeStore(themeTarget);
  const viewMode = new ViewModeStore();
  const layout = new LayoutStore();
  const exportBackground = new ExportBackgroundStore();
  const search = new SearchStore(new Commands(backend), () => workspace.folder?.root ?? null);
  const session = new AppSession(
    { workspace, prompts, theme, viewMode, layout, exportBackground },
    backend,
    windowOps,
  );
  return { workspace, prompts, theme, viewMode, layout, exportBackground, search, session };
}
