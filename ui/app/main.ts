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
await loadCore().catch((err: unknown) => console.error('diagram core failed to load', err));
mount(App, { target: document.getElementById('app')!, props: { stores } });
