// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installPageBehaviours, type PageWindow } from './page-behaviours';

type Call = [string, unknown];

/** A shell bridge that records the page's calls and answers `app.host` with `kind`. */
function fakeShell(kind: 'window' | 'browser') {
  const calls: Call[] = [];
  window.__orvo = {
    invoke: (command, args) => {
      calls.push([command, args]);
      if (command === 'app.host') return Promise.resolve({ kind, nativeDialogs: true });
      return Promise.resolve(null);
    },
    listen: () => 0,
    unlisten: () => {},
  };
  return calls;
}

const shellCalls = (calls: Call[]) => calls.map(([c]) => c).filter((c) => c !== 'app.host');

/** A page of its own per test, standing in for the window the behaviours listen on. */
function page() {
  const root = document.createElement('div');
  root.innerHTML = `
    <header data-drag-region><span id="title">orvo</span><button id="min">_</button></header>
    <a id="docs" href="https://example.org/docs" target="_blank">Docs</a>
    <a id="local" href="#here">Here</a>`;
  document.body.replaceChildren(root);
  const target = Object.assign(root, { console: { ...console } }) as unknown as PageWindow;
  return { target, el: (id: string) => root.querySelector<HTMLElement>(`#${id}`)! };
}

// Clicks the behaviours leave alone would navigate the test's document.
document.addEventListener('click', (e) => e.preventDefault());

const mouse = (type: string, init: MouseEventInit) =>
  new MouseEvent(type, { bubbles: true, cancelable: true, ...init });

afterEach(() => {
  delete window.__orvo;
  vi.restoreAllMocks();
});

describe('the page behaviours of the window', () => {
  it('drags the window after a move past the threshold on the drag region, not on its controls', async () => {
    const calls = fakeShell('window');
    const { target, el } = page();
    await installPageBehaviours(target);
    for (const [where, moved, dragged] of [
      ['title', 2, false],
      ['title', 10, true],
      ['min', 10, false],
    ] as const) {
      calls.length = 0;
      el(where).dispatchEvent(mouse('mousedown', { button: 0, screenX: 100, screenY: 100 }));
      el(where).dispatchEvent(
        mouse('mousemove', { buttons: 1, screenX: 100 + moved, screenY: 100 }),
      );
      el(where).dispatchEvent(mouse('mouseup', {}));
      expect(shellCalls(calls), `${where} moved ${moved}`).toEqual(
        dragged ? ['window.startDrag'] : [],
      );
    }
    calls.length = 0;
    el('title').dispatchEvent(mouse('dblclick', { button: 0 }));
    expect(shellCalls(calls)).toEqual(['window.toggleMaximize']);
  });

  it('hands links that would open a new window to the system, and only those', async () => {
    const calls = fakeShell('window');
    const { target, el } = page();
    await installPageBehaviours(target);
    el('docs').dispatchEvent(mouse('click', { button: 0 }));
    el('local').dispatchEvent(mouse('click', { button: 0 }));
    el('docs').dispatchEvent(mouse('click', { button: 0, altKey: true }));
    expect(calls.filter(([c]) => c === 'shell.openUrl')).toEqual([
      ['shell.openUrl', { url: 'https://example.org/docs' }],
    ]);
  });

  it('leaves dragging and links to the browser in a browser tab', async () => {
    const calls = fakeShell('browser');
    const { target, el } = page();
    await installPageBehaviours(target);
    el('title').dispatchEvent(mouse('mousedown', { button: 0, screenX: 0, screenY: 0 }));
    el('title').dispatchEvent(mouse('mousemove', { buttons: 1, screenX: 50, screenY: 0 }));
    el('docs').dispatchEvent(mouse('click', { button: 0 }));
    expect(shellCalls(calls)).toEqual([]);
  });

  it('forwards console errors to the program', async () => {
    const calls = fakeShell('window');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { target } = page();
    await installPageBehaviours(target);
    target.console.error('broken', { at: 1 });
    expect(calls).toContainEqual(['console.log', { level: 'error', text: 'broken {"at":1}' }]);
  });
});
