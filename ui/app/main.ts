// The composition root: the one set of stores, wired to the window shell's bridge, and
// the page that receives them.

import { mount } from 'svelte';
import { loadCore } from '../diagram/core';
import { createStores, type WindowOps } from '../state';
import App from './App.svelte';
import { app, appWindow, invoke, listen } from './bridge';
import { installPageBehaviours } from './page-behaviours';
import { nativeWindowShell } from './window-shell';
import './theme.css';

const windowOps: WindowOps = {
  ...appWindow,
  launchTarget: app.launchTarget,
  // The native save dialog, or the page's own question where there is none (`orvo serve`).
  saveFile: nativeWindowShell.saveFile,
};

void installPageBehaviours();

const stores = createStores({ invoke, listen }, windowOps);

// The preview draws synchronously on every change, so the core is loaded before the page
// is built; a failed load still builds it, and the preview shows why it cannot draw.
const coreLoaded = loadCore().catch((err: unknown) =>
  console.error('diagram core failed to load', err),
);

// The start-up restore's commands run while the core loads; the page is then built once,
// with the restored workspace (the editor, the diagram), and the window shown. App's own
// start of the session gets this same one.
void stores.session.start(async () => {
  await coreLoaded;
  mount(App, { target: document.getElementById('app')!, props: { stores } });
});
