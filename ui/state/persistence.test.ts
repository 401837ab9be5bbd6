import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppState } from './types';
import { RESTORE_SHOW_LIMIT_MS } from './app-session.svelte';
import { at, harness, ROOT, settle, type Harness } from './testing/harness';

let stop: (() => void) | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  stop?.();
  stop = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function start(h: Harness): Promise<void> {
  stop = await h.session.start();
}

const saves = (h: Harness) => h.backend.callsOf('state_save').map((c) => c.args.state as AppState);

const bg = (h: Harness) => h.exportBackground.current;

describe('start-up restore', () => {
  it('without a state file uses the defaults and writes them with the measured geometry 250 ms later', async () => {
    const h = harness();
    await start(h);
    expect(h.win.visible).toBe(true);
    expect(h.body.get('data-theme')).toBe('light');
    await vi.advanceTimersByTimeAsync(249);
    expect(saves(h)).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves(h)).toEqual([
      {
        folder_path: null,
        open_tabs: [],
        active_tab_path: null,
        theme: 'light',
        view_mode: 'split',
        single_tab_mode: false,
        sidebar_width: 256,
        split_ratio: 0.5,
        export_background: 'theme',
        window: { x: 320, y: 140, width: 1280, height: 800, maximized: false },
      },
    ]);
  });

  it.each([
    ['theme "blue"', { theme: 'blue' }, (h: Harness) => h.theme.current, 'light'],
    ['theme "dark"', { theme: 'dark' }, (h: Harness) => h.theme.current, 'dark'],
    ['view mode "preview"', { view_mode: 'preview' }, (h: Harness) => h.viewMode.current, 'split'],
    ['view mode "code"', { view_mode: 'code' }, (h: Harness) => h.viewMode.current, 'code'],
    ['sidebar 1200', { sidebar_width: 1200 }, (h: Harness) => h.layout.sidebarWidth, 800],
    ['sidebar 100', { sidebar_width: 100 }, (h: Harness) => h.layout.sidebarWidth, 180],
    ['split 0.05', { split_ratio: 0.05 }, (h: Harness) => h.layout.splitRatio, 0.15],
    ['split 0.9', { split_ratio: 0.9 }, (h: Harness) => h.layout.splitRatio, 0.85],
    ['background "white"', { export_background: 'white' }, bg, 'white'],
    ['background "transparent"', { export_background: 'transparent' }, bg, 'transparent'],
    ['background "black"', { export_background: 'black' }, bg, 'theme'],
    ['background 7', { export_background: 7 as unknown as string }, bg, 'theme'],
  ])('a saved %s gives %s', async (_case, saved, read, expected) => {
    const h = harness();
    h.backend.state = saved;
    await start(h);
    expect(read(h)).toBe(expected);
  });

  it('a dark theme reaches the body', async () => {
    const h = harness();
    h.backend.state = { theme: 'dark' };
    await start(h);
    expect(h.body.get('data-theme')).toBe('dark');
  });

  it('a failing state load skips the restore but still shows the window and starts saving', async () => {
    const h = harness();
    h.backend.failNext('state_load', 'read state file C:\\orvo\\config\\state.json: denied');
    await start(h);
    expect(console.error).toHaveBeenCalledWith(
      'state restore failed:',
      'read state file C:\\orvo\\config\\state.json: denied',
    );
    expect(h.win.visible).toBe(true);
    await vi.advanceTimersByTimeAsync(250);
    expect(saves(h)).toHaveLength(1);
  });

  it('a window that cannot be shown is only logged', async () => {
    const h = harness();
    h.win.failing.add('show');
    await start(h);
    expect(console.error).toHaveBeenCalledWith('window.show failed:', 'window operation failed');
  });
});

describe('geometry restore', () => {
  const saved = { x: 100, y: 50, width: 1000, height: 700, maximized: false };

  it('puts back size and position when the centre lies on a monitor', async () => {
    const h = harness();
    h.backend.state = { window: saved };
    await start(h);
    expect(h.win.log.filter((l) => l.op.startsWith('set') || l.op === 'show')).toEqual([
      { op: 'setSize', arg: { width: 1000, height: 700 } },
      { op: 'setPosition', arg: { x: 100, y: 50 } },
      { op: 'show' },
    ]);
  });

  it.each([
    ['on the right edge of the monitor', false, { ...saved, x: 1920 - 500 }],
    ['just inside the right edge', true, { ...saved, x: 1919 - 500 }],
    ['on a second monitor to the left', true, { ...saved, x: -1500, y: 100 }],
    ['on a removed monitor', false, { ...saved, x: 4000 }],
  ])('with the centre %s, the position is restored: %s', async (_case, positioned, window) => {
    const h = harness();
    h.win.monitors.push({
      position: { x: -1920, y: 0 },
      size: { width: 1920, height: 1080 },
      scaleFactor: 1,
    });
    h.backend.state = { window: { ...window, maximized: true } };
    await start(h);
    const ops = h.win.log.map((l) => l.op);
    expect(ops).toContain('setSize');
    expect(ops.includes('setPosition')).toBe(positioned);
    expect(h.win.maximized).toBe(true);
  });

  it('a failed resize skips the rest of the geometry but not the workspace', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.win.failing.add('setSize');
    h.backend.state = {
      window: { ...saved, maximized: true },
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    await start(h);
    expect(console.error).toHaveBeenCalledWith(
      'restore window geometry failed:',
      'window operation failed',
    );
    expect(h.win.maximized).toBe(false);
    expect(h.workspace.activeTabPath).toBe(at('a.c4'));
  });

  it('a failed monitor list fails the whole restore', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.win.failing.add('availableMonitors');
    h.backend.state = { window: saved, folder_path: ROOT };
    await start(h);
    expect(console.error).toHaveBeenCalledWith('state restore failed:', 'window operation failed');
    expect(h.workspace.folder).toBeNull();
    expect(h.win.visible).toBe(true);
  });
});

describe('workspace restore', () => {
  const tab = (rel: string, preview = false) => ({
    path: at(rel),
    name: rel.slice(0, -3),
    preview,
  });

  it.each([
    [
      'B gone: tabs A and C, A active',
      { open_tabs: [tab('a.c4'), tab('b.c4'), tab('c.c4', true)], active_tab_path: at('b.c4') },
      ['a', 'c*'],
      'a',
    ],
    [
      'the same file with backslashes and slashes gives one tab',
      {
        open_tabs: [{ path: 'C:\\ws\\a.c4', name: 'a', preview: false }, tab('a.c4'), tab('c.c4')],
        active_tab_path: 'C:\\ws\\c.c4',
      },
      ['a', 'c'],
      'c',
    ],
    [
      'single-tab mode restores only the active entry',
      { single_tab_mode: true, open_tabs: [tab('a.c4'), tab('c.c4')], active_tab_path: at('c.c4') },
      ['c'],
      'c',
    ],
    [
      'single-tab mode without an active path restores the first entry',
      { single_tab_mode: true, open_tabs: [tab('a.c4'), tab('c.c4')], active_tab_path: null },
      ['a'],
      'a',
    ],
  ] as [string, Partial<AppState>, string[], string][])(
    '%s',
    async (_case, record, tabs, active) => {
      const h = harness({ 'a.c4': 'A', 'c.c4': 'C' });
      h.backend.state = { folder_path: ROOT, ...record };
      await start(h);
      expect(h.workspace.tabs.map((t) => `${t.name}${t.preview ? '*' : ''}`)).toEqual(tabs);
      expect(h.workspace.activeTabPath).toBe(at(`${active}.c4`));
      expect(h.workspace.active?.mtime).toBe(h.backend.mtime(at(`${active}.c4`)));
      expect(h.workspace.singleTabMode).toBe(record.single_tab_mode ?? false);
      expect(h.backend.watched).toBe(ROOT);
    },
  );

  // What the next save writes after each outcome of the restore: a folder that cannot be
  // scanned at start (a disk that is down or unplugged looks like a folder that is gone) keeps
  // its place in the state file, with its tabs, until the user opens or closes a folder.
  const saved = { open_tabs: [tab('a.c4'), tab('b.c4', true)], active_tab_path: at('b.c4') };
  type Then = (h: Harness) => Promise<unknown>;
  it.each([
    ['a folder that is gone', 'C:/deleted', null, async () => {}, 'C:/deleted', saved],
    [
      'a disk that is down',
      ROOT,
      'io error reading C:/ws: Input/output error (os error 5)',
      async () => {},
      ROOT,
      saved,
    ],
    [
      'a disk that is down, then the user opens a folder',
      ROOT,
      'io error reading C:/ws: Input/output error (os error 5)',
      (h: Harness) => h.workspace.openFolder(ROOT),
      ROOT,
      { open_tabs: [], active_tab_path: null },
    ],
    [
      'a folder that is gone, then the user opens one and closes it',
      'C:/deleted',
      null,
      async (h: Harness) => {
        await h.workspace.openFolder(ROOT);
        await h.workspace.closeWorkspace();
      },
      null,
      { open_tabs: [], active_tab_path: null },
    ],
    [
      'a folder that opens, with one tab gone',
      ROOT,
      null,
      async () => {},
      ROOT,
      { open_tabs: [tab('a.c4')], active_tab_path: at('a.c4') },
    ],
  ] as [string, string, string | null, Then, string | null, Partial<AppState>][])(
    'restore of %s: the next save writes its folder and tabs as listed',
    async (_case, folder, scanError, then, savedFolder, savedTabs) => {
      const h = harness({ 'a.c4': 'A' });
      h.backend.state = { folder_path: folder, ...saved };
      if (scanError) h.backend.failNext('folder_scan', scanError);
      await start(h);
      expect(h.workspace.error).toBeNull();
      await then(h);
      await vi.advanceTimersByTimeAsync(250);
      const last = saves(h).at(-1);
      expect(last?.folder_path).toBe(savedFolder);
      expect({ open_tabs: last?.open_tabs, active_tab_path: last?.active_tab_path }).toEqual(
        savedTabs,
      );
    },
  );

  it('a scan that hangs: the window is shown after the limit, saves keep the workspace, and the restore goes on', async () => {
    const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
    h.backend.state = { folder_path: ROOT, theme: 'dark', ...saved };
    const scan = h.backend.hold('folder_scan');
    const starting = h.session.start();
    await vi.advanceTimersByTimeAsync(RESTORE_SHOW_LIMIT_MS - 1);
    expect(h.win.visible).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    stop = await starting;
    expect(h.win.visible).toBe(true);
    expect(h.theme.current).toBe('dark');
    await vi.advanceTimersByTimeAsync(250);
    expect(saves(h)).toHaveLength(1);
    expect(saves(h)[0]).toMatchObject({ folder_path: ROOT, ...saved, theme: 'dark' });
    scan.release();
    await settle();
    expect(h.workspace.tabs.map((t) => t.name)).toEqual(['a', 'b']);
    expect(h.workspace.activeTabPath).toBe(at('b.c4'));
  });

  it('reads the files one after the other, in tab order', async () => {
    const h = harness({ 'a.c4': 'A', 'c.c4': 'C' });
    h.backend.state = { folder_path: ROOT, open_tabs: [tab('c.c4'), tab('a.c4')] };
    await start(h);
    expect(h.backend.callsOf('file_read').map((c) => c.args.path)).toEqual([
      at('c.c4'),
      at('a.c4'),
    ]);
  });
});

describe('serialize', () => {
  it('leaves out diff tabs and falls back to the last document when a diff tab is active', async () => {
    const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
    h.backend.repoRoot = ROOT;
    await h.workspace.openFolder(ROOT);
    await h.workspace.openFile(at('a.c4'), 'a', { preview: false });
    await h.workspace.openFile(at('b.c4'), 'b');
    await h.workspace.openDiff(at('a.c4'), 'a');
    expect(h.workspace.serialize()).toEqual({
      folder_path: ROOT,
      open_tabs: [
        { path: at('a.c4'), name: 'a', preview: false },
        { path: at('b.c4'), name: 'b', preview: true },
      ],
      active_tab_path: at('b.c4'),
      single_tab_mode: false,
    });
  });
});

describe('saving', () => {
  it('writes nothing before the restore is done, even when values change during it', async () => {
    const h = harness();
    const load = h.backend.hold('state_load');
    const starting = h.session.start();
    await settle();
    h.theme.toggle();
    h.layout.setSidebarWidth(300);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves(h)).toEqual([]);
    load.release();
    stop = await starting;
    await vi.advanceTimersByTimeAsync(250);
    expect(saves(h)).toHaveLength(1);
  });

  it('a state load that hangs: the window is shown after the limit, and nothing is saved until it answers', async () => {
    const h = harness();
    h.backend.state = { theme: 'dark', sidebar_width: 400 };
    const load = h.backend.hold('state_load');
    const starting = h.session.start();
    await vi.advanceTimersByTimeAsync(RESTORE_SHOW_LIMIT_MS);
    stop = await starting;
    expect(h.win.visible).toBe(true);
    h.layout.setSplitRatio(0.3);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves(h)).toEqual([]);
    load.release();
    await vi.advanceTimersByTimeAsync(250);
    expect(saves(h)).toHaveLength(1);
    expect(saves(h)[0]).toMatchObject({ theme: 'dark', sidebar_width: 400 });
  });

  it('a burst of changes is written once, 250 ms after the last one, with the latest values', async () => {
    const h = harness({ 'a.c4': 'A' });
    await start(h);
    await vi.advanceTimersByTimeAsync(250);
    const first = saves(h).length;

    h.layout.setSidebarWidth(300);
    await vi.advanceTimersByTimeAsync(100);
    h.viewMode.set('diagram');
    h.exportBackground.set('white');
    await vi.advanceTimersByTimeAsync(100);
    h.win.resizeByUser(1400, 900);
    await vi.advanceTimersByTimeAsync(100);
    await h.workspace.openFolder(ROOT);
    await vi.advanceTimersByTimeAsync(249);
    expect(saves(h)).toHaveLength(first);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves(h)).toHaveLength(first + 1);
    expect(saves(h).at(-1)).toMatchObject({
      folder_path: ROOT,
      view_mode: 'diagram',
      sidebar_width: 300,
      export_background: 'white',
      window: { width: 1400, height: 900 },
    });
  });

  it.each([
    ['a theme toggle', (h: Harness) => h.theme.toggle()],
    ['single-tab mode', (h: Harness) => h.workspace.enableSingleTabMode()],
    ['a split drag', (h: Harness) => h.layout.setSplitRatio(0.6)],
    ['a window move', (h: Harness) => h.win.moveByUser(10, 10)],
    ['an export background', (h: Harness) => h.exportBackground.set('transparent')],
  ])('%s leads to a save', async (_case, act) => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.state = {
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    await start(h);
    await vi.advanceTimersByTimeAsync(250);
    const before = saves(h).length;
    act(h);
    await vi.advanceTimersByTimeAsync(250);
    expect(saves(h)).toHaveLength(before + 1);
  });

  it('a value set to what it already is, a keystroke and a conflict lead to no save', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.state = {
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    await start(h);
    await vi.advanceTimersByTimeAsync(250);
    const before = saves(h).length;
    h.layout.setSidebarWidth(256);
    h.viewMode.set('split');
    h.workspace.updateSource(at('a.c4'), 'A1');
    h.core.conflicts.set(at('a.c4'), 'modified');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves(h)).toHaveLength(before);
  });

  it('a failed save is only logged, and the next change tries again', async () => {
    const h = harness();
    await start(h);
    h.backend.failNext('state_save', 'rename state.json.tmp -> state.json: locked');
    await vi.advanceTimersByTimeAsync(250);
    expect(console.error).toHaveBeenCalledWith(
      'state save failed:',
      'rename state.json.tmp -> state.json: locked',
    );
    h.theme.toggle();
    await vi.advanceTimersByTimeAsync(250);
    expect(h.backend.state?.theme).toBe('dark');
  });
});

describe('geometry tracking', () => {
  it('records the maximized geometry as it is, and ignores a measurement that fails', async () => {
    const h = harness();
    await start(h);
    h.win.maximized = true;
    h.win.resizeByUser(1920, 1040);
    await settle();
    expect(h.layout.windowState).toEqual({
      x: 320,
      y: 140,
      width: 1920,
      height: 1040,
      maximized: true,
    });

    h.win.failing.add('outerPosition');
    h.win.moveByUser(0, 0);
    await settle();
    expect(h.layout.windowState?.x).toBe(320);
  });
});

describe('closing the window', () => {
  it('writes a document typed 100 ms before, then destroys the window without a pending state save', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.state = {
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    await start(h);
    await vi.advanceTimersByTimeAsync(250);
    const savesBefore = saves(h).length;
    h.workspace.updateSource(at('a.c4'), 'last keystroke');
    await vi.advanceTimersByTimeAsync(100);

    const prevented = await h.win.requestClose();

    expect(prevented).toBe(true);
    expect(h.backend.read(at('a.c4'))).toBe('last keystroke');
    const ops = h.win.log.map((l) => l.op);
    expect(ops.at(-1)).toBe('destroy');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves(h)).toHaveLength(savesBefore);
  });

  // Writing the documents fails in a way nobody foresaw: the window stays unless the
  // user says to close it without them.
  it.each([
    ['Keep open', 'keep', false],
    ['Esc', null, false],
    ['Close without saving', 'close', true],
  ])('a failure while writing the documents asks first: %s', async (_case, answer, destroyed) => {
    const h = harness({ 'a.c4': 'A' });
    await start(h);
    vi.spyOn(h.workspace, 'releaseAll').mockRejectedValue(new Error('broken'));
    const closing = h.win.requestClose();
    await settle();
    expect(console.error).toHaveBeenCalledWith(
      'releasing the documents on close failed:',
      new Error('broken'),
    );
    expect(h.prompts.current).toMatchObject({
      title: 'Close without saving?',
      message: expect.stringContaining('could not all be written before closing:\nbroken\n'),
    });
    expect(h.prompts.current?.choices.map((c) => c.label)).toEqual([
      'Close without saving',
      'Keep open',
    ]);
    h.prompts.current!.answer(answer);
    await closing;
    expect(h.win.destroyed).toBe(destroyed);
    expect(h.workspace.error).toBe(destroyed ? null : 'The window stayed open: broken');
  });

  it.each([
    ['Cancel keeps the window and the text', 'cancel', false],
    ['Esc keeps the window and the text', null, false],
    ['"Discard changes" closes it without writing', 'discard', true],
  ])('text that cannot be written is asked about: %s', async (_case, answer, destroyed) => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.state = {
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    await start(h);
    h.workspace.updateSource(at('a.c4'), 'typed');
    h.backend.failNext('file_write', 'disk full');
    const closing = h.win.requestClose();
    await settle();
    expect(h.prompts.current?.title).toBe('Unsaved changes');
    // A second request while the question is shown asks nothing more.
    await h.win.requestClose();
    h.prompts.current!.answer(answer);
    await closing;
    await settle();
    expect(h.prompts.current).toBeNull();
    expect(h.win.destroyed).toBe(destroyed);
    expect(h.backend.read(at('a.c4'))).toBe('A');
    expect(h.workspace.findTab(at('a.c4'))?.source).toBe('typed');
  });
});

describe('the launch target', () => {
  it('opens its folder after the restore, with its file as the active pinned tab', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.seed({ 'C:/launch/sub/x.c4': 'X', 'C:/launch/y.c4': 'Y' });
    h.backend.state = {
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    h.win.launch = { folder: 'C:\\launch', file: 'C:\\launch\\sub\\x.c4' };
    await start(h);
    expect(h.workspace.folder?.root).toBe('C:/launch');
    expect(h.workspace.tabs).toMatchObject([
      { path: 'C:/launch/sub/x.c4', name: 'x', preview: false, source: 'X' },
    ]);
    expect(h.workspace.activeTabPath).toBe('C:/launch/sub/x.c4');
    expect(h.win.visible).toBe(true);
  });

  it('without a file opens only the folder; without a target the restore stands', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.seed({ 'C:/launch/y.c4': 'Y' });
    h.win.launch = { folder: 'C:/launch', file: null };
    await start(h);
    expect([h.workspace.folder?.root, h.workspace.tabs]).toEqual(['C:/launch', []]);

    const plain = harness({ 'a.c4': 'A' });
    plain.backend.state = { folder_path: ROOT };
    stop?.();
    await start(plain);
    expect(plain.workspace.folder?.root).toBe(ROOT);
  });

  it('naming the restored workspace keeps its tabs and scans it once', async () => {
    const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
    h.backend.state = {
      folder_path: ROOT,
      open_tabs: [{ path: at('a.c4'), name: 'a', preview: false }],
    };
    h.win.launch = { folder: ROOT, file: at('b.c4') };
    await start(h);
    expect(h.workspace.tabs.map((t) => t.name)).toEqual(['a', 'b']);
    expect(h.workspace.activeTabPath).toBe(at('b.c4'));
    expect(h.backend.callsOf('folder_scan')).toHaveLength(1);
  });

  it('a folder that cannot be opened leaves the restored workspace and says why', async () => {
    const h = harness({ 'a.c4': 'A' });
    h.backend.state = { folder_path: ROOT };
    h.win.launch = { folder: 'C:/missing', file: null };
    await start(h);
    expect(h.workspace.folder?.root).toBe(ROOT);
    expect(h.workspace.error).toBe('path is not a directory: C:/missing');
    expect(h.win.visible).toBe(true);
  });
});
