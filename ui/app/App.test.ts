// @vitest-environment happy-dom
import { cleanup, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, expect, it } from 'vitest';
import { harness, ROOT } from '../state/testing/harness';
import App from './App.svelte';

afterEach(() => cleanup());

it('starts the session once, shows the window, and re-renders on a store change', async () => {
  const h = harness({ 'a.c4': 'A' });
  render(App, { props: { stores: h } });
  await waitFor(() => expect(document.body.dataset.ready).toBe('true'));
  expect(h.win.visible).toBe(true);
  expect(h.backend.callsOf('state_load')).toHaveLength(1);
  expect(screen.queryByText(ROOT)).toBeNull();

  await h.workspace.openFolder(ROOT);
  expect(await screen.findByText(ROOT)).toBeTruthy();
  await h.workspace.closeWorkspace();
  await waitFor(() => expect(screen.queryByText(ROOT)).toBeNull());
  expect(h.backend.callsOf('state_load')).toHaveLength(1);
});
