// @vitest-environment happy-dom
import { cleanup, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import { harness, ROOT } from '../state/testing/harness';
import { FakeWindowShell } from './testing/render';
import App from './App.svelte';

afterEach(() => cleanup());

it('starts the session once, shows the window, and re-renders on a store change', async () => {
  const h = harness({ 'a.c4': 'A' });
  render(App, { props: { stores: h, shell: new FakeWindowShell() } });
  await waitFor(() => expect(document.body.dataset.ready).toBe('true'));
  expect(h.win.visible).toBe(true);
  expect(h.backend.callsOf('state_load')).toHaveLength(1);
  expect(screen.getByText('Open Workspace…')).toBeTruthy();

  await h.workspace.openFolder(ROOT);
  expect(await screen.findByText('Select a file from the sidebar.')).toBeTruthy();
  expect(screen.queryByText('Open Workspace…')).toBeNull();
  await h.workspace.closeWorkspace();
  expect(await screen.findByText('Open Workspace…')).toBeTruthy();
  expect(h.backend.callsOf('state_load')).toHaveLength(1);
});
