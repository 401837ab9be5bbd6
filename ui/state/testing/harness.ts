// Shared set-up for the store tests: the real stores over the fake backend and window.

import { vi } from 'vitest';
import { createStores, type Stores } from '../stores';
import { workspaceLayers, type WorkspaceLayers } from '../workspace.svelte';
import { FakeBackend } from './fake-backend';
import { FakeWindow } from './fake-window';

export const ROOT = 'C:/ws';

export interface Harness extends Stores, WorkspaceLayers {
  backend: FakeBackend;
  win: FakeWindow;
  body: Map<string, string>;
}

/** Stores over a fake backend seeded with the files (paths relative to ROOT). */
export function harness(files: Record<string, string> = {}): Harness {
  const backend = new FakeBackend();
  backend.seed({ [ROOT + '/']: '' });
  for (const [rel, content] of Object.entries(files)) backend.seed({ [`${ROOT}/${rel}`]: content });
  const win = new FakeWindow();
  const body = new Map<string, string>();
  const stores = createStores(backend, win, () => ({
    setAttribute: (name: string, value: string) => void body.set(name, value),
  }));
  return { ...stores, ...workspaceLayers(stores.workspace), backend, win, body };
}

/** Lets every promise that can settle now settle, without moving the clock. */
export async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

/** Opens ROOT and the files as tabs (pinned), the last one active. */
export async function openWorkspace(h: Harness, ...tabs: string[]): Promise<void> {
  await h.workspace.openFolder(ROOT);
  for (const rel of tabs) {
    await h.workspace.openFile(`${ROOT}/${rel}`, rel.replace(/\.c4$/, ''), { preview: false });
  }
  await settle();
}

export const at = (rel: string) => `${ROOT}/${rel}`;
