// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from '@testing-library/svelte';
import { createRawSnippet, flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, ROOT, settle, type Harness } from '../state/testing/harness';
import MainWindow from './MainWindow.svelte';
import { FakeWindowShell, renderWithStores } from './testing/render';

let h: Harness;
let shell: FakeWindowShell;
beforeEach(() => {
  vi.useFakeTimers();
  h = harness({ 'a.c4': 'title A\n', 'sub/b.c4': 'title B\n' });
  shell = new FakeWindowShell();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A snippet that counts how often it is mounted and unmounted. */
function probe(name: string) {
  const life = { mounted: 0, unmounted: 0 };
  const snippet = createRawSnippet(() => ({
    render: () => `<div data-probe="${name}"></div>`,
    setup: () => {
      life.mounted++;
      return () => void life.unmounted++;
    },
  }));
  return { life, snippet };
}

const renderPage = (props: Record<string, unknown> = {}) =>
  renderWithStores(MainWindow, h, { shell, props });

const section = (label: string) => screen.getByRole('region', { name: label });

function dragHandle(handle: Element, from: number, ...moves: number[]) {
  fireEvent.pointerDown(handle, { button: 0, clientX: from, pointerId: 1 });
  for (const x of moves) fireEvent.pointerMove(handle, { clientX: x, pointerId: 1 });
  fireEvent.pointerUp(handle, { clientX: moves.at(-1) ?? from, pointerId: 1 });
  flushSync();
}

describe('MainWindow', () => {
  it('shows the welcome screen, then the hint, then the tabs and the pane', async () => {
    renderPage();
    expect(screen.getByRole('heading', { name: 'orvo' })).toBeTruthy();
    expect(screen.getByText('Architecture as Code')).toBeTruthy();
    expect(screen.queryByRole('tablist')).toBeNull();

    await openWorkspace(h);
    await vi.waitFor(() => screen.getByText('Select a file from the sidebar.'));
    expect(screen.queryByRole('heading', { name: 'orvo' })).toBeNull();
    expect(screen.queryByRole('tablist')).toBeNull();

    await h.workspace.openFile(at('a.c4'), 'a');
    await vi.waitFor(() => screen.getByRole('tablist'));
    expect(screen.queryByText('Select a file from the sidebar.')).toBeNull();
    expect(section('Editor')).toBeTruthy();

    await h.workspace.closeTab(at('a.c4'));
    await vi.waitFor(() => screen.getByText('Select a file from the sidebar.'));
    await h.workspace.closeWorkspace();
    await vi.waitFor(() => screen.getByRole('button', { name: 'Open Workspace…' }));
  });

  it('opens the folder chosen in the picker, and nothing when the picker is cancelled', async () => {
    renderPage();
    const open = screen.getByRole('button', { name: 'Open Workspace…' });
    await fireEvent.click(open);
    await settle();
    expect(h.workspace.folder).toBeNull();
    shell.folder = ROOT;
    await fireEvent.click(open);
    await settle();
    expect(h.workspace.folder?.root).toBe(ROOT);
    expect(shell.calls).toEqual(['pickFolder', 'pickFolder']);
  });

  it('stops the sidebar at 180 px while the pointer moves on, and follows it back at once', () => {
    renderPage();
    const handle = document.querySelector<HTMLElement>('.row > [role=separator]')!;
    const sidebar = handle.previousElementSibling as HTMLElement;
    expect(sidebar.style.width).toBe('256px');
    dragHandle(handle, 300, 150, 0);
    expect(h.layout.sidebarWidth).toBe(180);
    expect(sidebar.style.width).toBe('180px');
    dragHandle(handle, 0, 20);
    expect(h.layout.sidebarWidth).toBe(200);
    // Moves without a press do nothing.
    fireEvent.pointerMove(handle, { clientX: 500, pointerId: 1 });
    expect(h.layout.sidebarWidth).toBe(200);
  });

  it('moves the split by the share of the row and keeps both sections alive across view modes', async () => {
    const editor = probe('editor');
    const diagram = probe('diagram');
    await openWorkspace(h, 'a.c4', 'sub/b.c4');
    renderPage({ editorPane: editor.snippet, diagramView: diagram.snippet });
    const row = section('Editor').parentElement!;
    row.getBoundingClientRect = () => ({ width: 1000 }) as DOMRect;
    const splitter = row.querySelector('[role="separator"]')!;
    expect(splitter.getAttribute('aria-orientation')).toBe('vertical');

    dragHandle(splitter, 500, 600);
    expect(h.layout.splitRatio).toBeCloseTo(0.6);
    expect(section('Editor').style.width).toBe('60%');

    for (const mode of ['code', 'diagram', 'split'] as const) {
      h.viewMode.set(mode);
      await vi.waitFor(() =>
        expect(section('Diagram').classList.contains('hidden')).toBe(mode === 'code'),
      );
      expect(section('Editor').classList.contains('hidden')).toBe(mode === 'diagram');
      expect(row.querySelector('[role="separator"]') !== null).toBe(mode === 'split');
    }
    h.workspace.selectTab(at('a.c4'));
    await settle();
    expect([editor.life, diagram.life]).toEqual([
      { mounted: 1, unmounted: 0 },
      { mounted: 1, unmounted: 0 },
    ]);
  });

  it('ignores splitter moves while the row has no width', async () => {
    await openWorkspace(h, 'a.c4');
    renderPage();
    const row = section('Editor').parentElement!;
    row.getBoundingClientRect = () => ({ width: 0 }) as DOMRect;
    dragHandle(row.querySelector('[role="separator"]')!, 500, 600);
    expect(h.layout.splitRatio).toBe(0.5);
  });

  it('shows a diff tab in place of the row, which stays mounted', async () => {
    const diagram = probe('diagram');
    const diffView = probe('diff');
    await openWorkspace(h, 'a.c4');
    renderPage({ diagramView: diagram.snippet, diffView: diffView.snippet });
    const diff = { unified: '', head_source: '', working_source: '', targetPath: at('a.c4') };
    h.core.tabs = [...h.workspace.tabs, { ...h.workspace.tabs[0], path: 'diff:x', diff }];
    h.core.activeTabPath = 'diff:x';
    await vi.waitFor(() => expect(document.querySelector('[data-probe="diff"]')).not.toBeNull());
    expect(section('Editor').parentElement!.classList.contains('hidden')).toBe(true);
    h.core.activeTabPath = at('a.c4');
    await vi.waitFor(() => expect(document.querySelector('[data-probe="diff"]')).toBeNull());
    expect(diagram.life).toEqual({ mounted: 1, unmounted: 0 });
  });

  it('suppresses the web view context menu everywhere', () => {
    renderPage();
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    screen.getByText('Architecture as Code').dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});
