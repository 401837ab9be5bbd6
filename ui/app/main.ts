// The composition root: the one set of stores, wired to the window shell's bridge, and
// the page that receives them.

import { mount } from 'svelte';
import { createStores, type WindowOps } from '../state';
import App from './App.svelte';
import { app, appWindow, invoke, listen } from './bridge';
import './theme.css';

const windowOps: WindowOps = {
  ...appWindow,
  launchTarget: app.launchTarget,
};

const stores = createStores({ invoke, listen }, windowOps);

mount(App, { target: document.getElementById('app')!, props: { stores } });
