// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, type Harness } from '../state/testing/harness';
import TabBar from './TabBar.svelte';
import { renderWithStores } from './testing/render';

let h: Harness;
beforeEach(async () => {
  vi.useFakeTimers();
  h = harness({ 'a.c4': 'title A\n', 'b.c4': 'title B\n', 'c.c4': 'title C\n' });
  await openWorkspace(h, 'a.c4', 'b.c4', 'c.c4');
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const names = () => h.workspace.tabs.map((t) => t.name).join(' ');
const tabElements = () => [...document.querySelectorAll<HTMLElement>('.tab')];

/** Each tab is 100 px wide, side by side from x = 0. */
function layOut() {
  tabElements().forEach((el, i) => {
    el.getBoundingClientRect = () => ({ left: i * 100, width: 100 }) as DOMRect;
  });
}

// happy-dom's DragEvent drops clientX, so pointer positions travel on a plain mouse event.
const pointerAt = (type: string, target: Element, x: number) =>
  target.dispatchEvent(new MouseEvent(type, { clientX: x, bubbles: true, cancelable: true }));

function drag(from: number, to: number, x: number, options: { drop?: boolean } = {}) {
  const tabs = tabElements();
  const dataTransfer = { setData: vi.fn() };
  fireEvent.dragStart(tabs[from], { dataTransfer });
  pointerAt('dragover', tabs[to], x);
  if (options.drop === false) return dataTransfer;
  pointerAt('drop', tabs[to], x);
  fireEvent.dragEnd(tabs[from]);
  return dataTransfer;
}

describe('TabBar', () => {
  it('draws preview, conflict and dirty tabs with their tooltips', async () => {
    h.workspace.selectTab(at('b.c4'));
    h.core.conflicts.set(at('b.c4'), 'modified');
    h.core.tabs = h.workspace.tabs.map((t, i) => (i === 0 ? { ...t, preview: true } : t));
    h.workspace.updateSource(at('c.c4'), 'title C2\n');
    renderWithStores(TabBar, h);

    const titles = screen.getAllByRole('tab');
    expect(titles.map((t) => t.getAttribute('title'))).toEqual([
      `${at('a.c4')} (preview — double-click to pin)`,
      at('b.c4'),
      at('c.c4'),
    ]);
    expect(titles.map((t) => t.classList.contains('preview'))).toEqual([true, false, false]);
    expect(titles.map((t) => t.getAttribute('aria-selected'))).toEqual(['false', 'true', 'false']);
    expect(screen.getByLabelText('Changed externally — unresolved').closest('.tab')).toBe(
      tabElements()[1],
    );
    expect(tabElements().map((t) => t.classList.contains('dirty'))).toEqual([false, false, true]);
    const close = screen.getAllByRole('button', { name: 'Close tab' });
    expect(close.map((b) => b.getAttribute('title'))).toEqual(['Close', 'Close', 'Close']);
  });

  it('selects on click, pins on double click and closes with the close button', async () => {
    h.core.tabs = h.workspace.tabs.map((t) => ({ ...t, preview: t.name === 'a' }));
    renderWithStores(TabBar, h);
    await fireEvent.click(screen.getByText('a'));
    expect(h.workspace.activeTabPath).toBe(at('a.c4'));
    await fireEvent.dblClick(screen.getByText('a'));
    expect(h.workspace.tabs[0].preview).toBe(false);
    await fireEvent.click(screen.getAllByRole('button', { name: 'Close tab' })[1]);
    await vi.waitFor(() => expect(names()).toBe('a c'));
  });

  it.each([
    // from, over, pointer x, order after the drop
    [0, 2, 250, 'b c a'], // right half of the last tab: after it
    [0, 2, 210, 'b a c'], // left half: before it
    [2, 0, 10, 'c a b'],
    [1, 0, 90, 'a b c'], // after its left neighbour: where it already is
    [1, 1, 10, 'a b c'], // onto itself
  ])('dragging tab %i over tab %i at x %i gives %s', (from, over, x, order) => {
    renderWithStores(TabBar, h);
    layOut();
    const data = drag(from, over, x);
    expect(data.setData).toHaveBeenCalledWith('text/plain', String(from));
    expect(names()).toBe(order);
    expect(document.querySelector('.drop-bar')).toBeNull();
  });

  it('shows the drop bar on the target side, never on the dragged tab, and clears it on drag end', async () => {
    renderWithStores(TabBar, h);
    layOut();
    const tabs = tabElements();
    drag(0, 2, 260, { drop: false });
    await vi.waitFor(() => expect(tabs[2].querySelector('.drop-bar.after')).not.toBeNull());
    expect(tabs[0].classList.contains('dragging')).toBe(true);
    pointerAt('dragover', tabs[0], 20);
    await vi.waitFor(() => expect(document.querySelector('.drop-bar')).toBeNull());
    pointerAt('dragover', tabs[1], 110);
    await vi.waitFor(() => expect(tabs[1].querySelector('.drop-bar.before')).not.toBeNull());
    fireEvent.dragEnd(tabs[0]);
    await vi.waitFor(() => expect(document.querySelector('.drop-bar, .dragging')).toBeNull());
    expect(names()).toBe('a b c');
  });

  it('does not reorder in single-tab mode', async () => {
    await h.workspace.enableSingleTabMode();
    renderWithStores(TabBar, h);
    expect(tabElements()[0].getAttribute('draggable')).toBe('false');
  });

  it('asks before single-tab mode closes the other tabs, and switches on only when confirmed', async () => {
    renderWithStores(TabBar, h);
    const toggle = screen.getByRole('button', { name: 'Toggle single-tab mode' });
    expect(toggle.getAttribute('title')).toBe('Single-tab mode: OFF — click to enable');
    await fireEvent.click(toggle);
    await vi.waitFor(() => expect(h.prompts.current?.title).toBe('Switch to single-tab mode'));
    expect(h.prompts.current).toMatchObject({
      message: 'All inactive tabs will be closed. Continue?',
      okLabel: 'Continue',
      cancelLabel: 'Cancel',
      kind: 'warning',
    });
    h.prompts.current!.resolve(false);
    await vi.waitFor(() => expect(h.prompts.current).toBeNull());
    expect(names()).toBe('a b c');

    await fireEvent.click(toggle);
    await vi.waitFor(() => expect(h.prompts.current).not.toBeNull());
    h.prompts.current!.resolve(true);
    await vi.waitFor(() => expect(toggle.getAttribute('aria-pressed')).toBe('true'));
    expect(names()).toBe('c');
    expect(toggle.getAttribute('title')).toBe(
      'Single-tab mode: ON — drilldown navigates inside this tab; Esc to drill up',
    );
  });

  it('switches the view mode and hides the switcher for a diff tab', async () => {
    renderWithStores(TabBar, h);
    const code = screen.getByRole('button', { name: 'Code only' });
    expect(code.getAttribute('title')).toBe('Code only');
    expect(screen.getByRole('button', { name: 'Split view' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    await fireEvent.click(code);
    expect(h.viewMode.current).toBe('code');
    expect(code.getAttribute('aria-pressed')).toBe('true');
    await fireEvent.click(screen.getByRole('button', { name: 'Diagram only' }));
    expect(h.viewMode.current).toBe('diagram');

    const diff = { unified: '', head_source: '', working_source: '', targetPath: at('a.c4') };
    h.core.tabs = [
      ...h.workspace.tabs,
      { ...h.workspace.tabs[0], path: 'diff:' + at('a.c4'), diff },
    ];
    h.core.activeTabPath = 'diff:' + at('a.c4');
    await vi.waitFor(() => expect(screen.queryByRole('button', { name: 'Code only' })).toBeNull());
    expect(document.querySelectorAll('.lucide-git-compare')).toHaveLength(1);
  });
});
