import { describe, expect, it } from 'vitest';
import { LayoutStore } from './layout.svelte';
import { PromptQueue } from './prompt-queue.svelte';
import { ThemeStore } from './theme.svelte';
import { ViewModeStore } from './view-mode.svelte';
import { ExportBackgroundStore } from './export-background.svelte';

describe('ViewModeStore', () => {
  it.each([
    ['code', 'code'],
    ['diagram', 'diagram'],
    ['preview', 'split'],
    ['Code', 'split'],
    [42, 'split'],
  ])('set(%j) gives %s', (value, expected) => {
    const store = new ViewModeStore();
    store.set(value);
    expect(store.current).toBe(expected);
  });
});

describe('ExportBackgroundStore', () => {
  it.each([
    ['white', 'white'],
    ['transparent', 'transparent'],
    ['black', 'theme'],
    ['White', 'theme'],
    [null, 'theme'],
  ])('set(%j) gives %s', (value, expected) => {
    const store = new ExportBackgroundStore();
    store.set(value);
    expect(store.current).toBe(expected);
  });

  it('reports a change once, and none for the value it already has', () => {
    const store = new ExportBackgroundStore();
    const changes: string[] = [];
    store.changes.subscribe(() => changes.push(store.current));
    store.set('theme');
    store.set('white');
    store.set('white');
    expect(changes).toEqual(['white']);
  });
});

describe('LayoutStore', () => {
  it('stops a sidebar dragged 300 px left of 256 at 180; dragging back 20 px gives 200', () => {
    const layout = new LayoutStore();
    layout.setSidebarWidth(layout.sidebarWidth - 300);
    expect(layout.sidebarWidth).toBe(180);
    layout.setSidebarWidth(layout.sidebarWidth + 20);
    expect(layout.sidebarWidth).toBe(200);
  });

  it.each([
    [0.6, 0.6],
    [0.1, 0.15],
    [0.99, 0.85],
  ])('split ratio %d is kept as %d', (ratio, expected) => {
    const layout = new LayoutStore();
    layout.setSplitRatio(ratio);
    expect(layout.splitRatio).toBe(expected);
  });
});

describe('ThemeStore', () => {
  it('sets the body attribute at start and on every change; toggle from an odd value gives light', () => {
    const body = new Map<string, string>();
    const theme = new ThemeStore(() => ({ setAttribute: (n, v) => void body.set(n, v) }));
    expect(body.get('data-theme')).toBe('light');
    theme.toggle();
    expect([theme.current, body.get('data-theme')]).toEqual(['dark', 'dark']);
    theme.toggle();
    expect(body.get('data-theme')).toBe('light');
    theme.set('blue');
    expect([theme.current, body.get('data-theme')]).toEqual(['blue', 'blue']);
    theme.toggle();
    expect(theme.current).toBe('light');
  });

  it('works without a document', () => {
    const theme = new ThemeStore(() => null);
    theme.toggle();
    expect(theme.current).toBe('dark');
  });
});

describe('PromptQueue', () => {
  const settle = () => new Promise<void>((r) => setTimeout(r, 0));

  it('shows requests one at a time in call order, each caller getting its own answer', async () => {
    const queue = new PromptQueue();
    const first = queue.prompt({ title: 'one', message: 'm1' });
    const second = queue.prompt({ title: 'two', message: 'm2', kind: 'danger', okLabel: 'Delete' });
    await settle();
    expect(queue.current).toMatchObject({
      title: 'one',
      message: 'm1',
      okLabel: 'OK',
      cancelLabel: 'Cancel',
      kind: 'warning',
    });

    queue.current!.resolve(true);
    await settle();
    expect(queue.current).toMatchObject({ title: 'two', okLabel: 'Delete', kind: 'danger' });
    queue.current!.resolve(false);
    expect(await first).toBe(true);
    expect(await second).toBe(false);
    await queue.chain;
    expect(queue.current).toBeNull();
  });

  it('a second answer to the same request is ignored and does not answer the next one', async () => {
    const queue = new PromptQueue();
    void queue.prompt({ title: 'one', message: '' });
    const second = queue.prompt({ title: 'two', message: '' });
    await settle();
    const one = queue.current!;
    one.resolve(false);
    await settle();
    one.resolve(true);
    await settle();
    expect(queue.current?.title).toBe('two');
    queue.current!.resolve(true);
    expect(await second).toBe(true);
  });
});
