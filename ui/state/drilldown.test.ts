import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, settle, type Harness } from './testing/harness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const files = {
  'context.c4': 'title Context\n',
  'sys/context.c4': 'title Sys\n',
  'sys/api.c4': 'title Api\n',
  'shared/db.c4': 'title Db\n',
};

async function showing(rel: string, singleTab: boolean): Promise<Harness> {
  const h = harness(files);
  await openWorkspace(h, rel);
  if (singleTab) await h.workspace.enableSingleTabMode();
  return h;
}

describe('following a drilldown link', () => {
  it.each([
    ['sys/context.c4', 'api.c4', at('sys/api.c4'), 'api'],
    ['sys/context.c4', '../shared/db.c4', at('sys/../shared/db.c4'), 'db'],
    ['sys/context.c4', '..\\shared\\db.c4', at('sys/../shared/db.c4'), 'db'],
  ])('from %s, %s opens %s named %s', async (from, target, path, name) => {
    const h = await showing(from, false);
    await h.workspace.followDrillLink(h.workspace.active!, target);
    expect(h.workspace.active).toMatchObject({ path, name, preview: false });
    expect(h.workspace.findTab(at(from))).toBeDefined();
  });

  it('refuses a target outside the workspace and opens nothing', async () => {
    const h = await showing('context.c4', false);
    h.backend.seed({ 'C:/outside.c4': 'x' });
    await h.workspace.followDrillLink(h.workspace.active!, '../../outside.c4');
    expect(h.workspace.error).toBe('Drilldown out of workspace: ../../outside.c4');
    expect(h.workspace.tabs).toHaveLength(1);
    expect(h.backend.callsOf('file_read')).toHaveLength(1);
  });

  it.each([false, true])(
    'a missing target is named as such and changes no tab (single-tab %s)',
    async (single) => {
      const h = await showing('context.c4', single);
      const before = h.workspace.tabs;
      await h.workspace.followDrillLink(h.workspace.active!, 'sub/nope.c4');
      expect(h.workspace.error).toBe('Drilldown target not found: sub/nope.c4');
      expect(h.workspace.tabs).toBe(before);
    },
  );
});

describe('drilldown in normal mode', () => {
  it('selects and pins a target open as a preview, keeping the clicked tab open', async () => {
    const h = await showing('context.c4', false);
    await h.workspace.openFile(at('sys/api.c4'), 'api');
    h.workspace.selectTab(at('context.c4'));
    await h.workspace.drilldown(at('sys/api.c4'), 'api');
    expect(h.workspace.tabs.map((t) => [t.path, t.preview])).toEqual([
      [at('context.c4'), false],
      [at('sys/api.c4'), false],
    ]);
    expect(h.workspace.activeTabPath).toBe(at('sys/api.c4'));
    expect(h.workspace.active?.history).toEqual([]);
  });

  it('Esc changes nothing', async () => {
    const h = await showing('context.c4', false);
    await h.workspace.drilldown(at('sys/api.c4'), 'api');
    const before = h.workspace.tabs;
    await h.workspace.drillUp();
    expect(h.workspace.tabs).toBe(before);
  });
});

describe('drilldown in single-tab mode', () => {
  it('A to B to C, then Esc twice shows A with the text it had when left (written when left); a third Esc does nothing', async () => {
    const h = await showing('context.c4', true);
    const ws = h.workspace;
    ws.updateSource(at('context.c4'), 'title Context edited\n');
    await ws.drilldown(at('sys/context.c4'), 'context');
    await ws.drilldown(at('sys/api.c4'), 'api');
    expect(ws.tabs).toHaveLength(1);
    expect(ws.active?.history.map((e) => e.path)).toEqual([at('context.c4'), at('sys/context.c4')]);

    await ws.drillUp();
    expect(ws.active).toMatchObject({ path: at('sys/context.c4'), source: 'title Sys\n' });
    await ws.drillUp();
    expect(ws.active).toMatchObject({
      path: at('context.c4'),
      source: 'title Context edited\n',
      savedSource: 'title Context edited\n',
      history: [],
    });
    expect(ws.activeTabPath).toBe(at('context.c4'));
    const bottom = ws.tabs;
    await ws.drillUp();
    expect(ws.tabs).toBe(bottom);

    await vi.advanceTimersByTimeAsync(1000);
    expect(h.backend.callsOf('file_write').map((c) => c.args)).toEqual([
      { path: at('context.c4'), content: 'title Context edited\n' },
    ]);
  });

  it('Esc does not read the disk, and a file changed meanwhile is reloaded on the next check', async () => {
    const h = await showing('context.c4', true);
    await h.workspace.drilldown(at('sys/api.c4'), 'api');
    h.backend.writeOutside(at('context.c4'), 'changed');
    const reads = h.backend.callsOf('file_read').length;
    await h.workspace.drillUp();
    expect(h.backend.callsOf('file_read').length).toBe(reads);
    expect(h.workspace.active?.source).toBe('title Context\n');
    await h.workspace.checkExternalChanges();
    expect(h.workspace.active?.source).toBe('changed');
  });

  it('drilling back and forth grows the history one entry per step; a link to the shown file does nothing', async () => {
    const h = await showing('context.c4', true);
    const ws = h.workspace;
    await ws.drilldown(at('sys/api.c4'), 'api');
    await ws.drilldown(at('context.c4'), 'context');
    await ws.drilldown(at('sys/api.c4'), 'api');
    const tabs = ws.tabs;
    await ws.drilldown('C:\\ws\\sys\\api.c4', 'api');
    expect(ws.tabs).toBe(tabs);
    expect(ws.active?.history).toHaveLength(3);
  });

  it('the drilled tab takes a fresh read, drops the conflict of its path and keeps the other fields', async () => {
    const h = await showing('context.c4', true);
    h.core.conflicts.set(at('sys/api.c4'), 'modified');
    await h.workspace.drilldown(at('sys/api.c4'), 'api');
    expect(h.workspace.active).toMatchObject({
      name: 'api',
      source: 'title Api\n',
      mtime: h.backend.mtime(at('sys/api.c4')),
      resetSignal: 0,
      preview: false,
    });
    expect(h.workspace.conflicts.size).toBe(0);
  });

  it.each([
    [
      'enabling',
      (h: Harness) => (h.workspace.disableSingleTabMode(), h.workspace.enableSingleTabMode()),
    ],
    ['disabling', (h: Harness) => h.workspace.disableSingleTabMode()],
    ['opening from the tree', (h: Harness) => h.workspace.openFile(at('shared/db.c4'), 'db')],
  ])('%s empties the history', async (_case, act) => {
    const h = await showing('context.c4', true);
    await h.workspace.drilldown(at('sys/api.c4'), 'api');
    await act(h);
    expect(h.workspace.active?.history).toEqual([]);
  });

  // The shown document's text cannot be written (the disk is full): the user chooses, as
  // when a tab closes.
  it.each<[string, string, string | null, string, string | undefined, string]>([
    // how the one tab moves, the answer, the Save As pick → shown after, the copy, Back's text
    ['drilling down', 'discard', null, 'sys/api.c4', undefined, 'title Context\n'],
    ['drilling down', 'save-as', 'C:/ws/rescued', 'sys/api.c4', 'typed\n', 'title Context\n'],
    ['drilling down', 'cancel', null, 'context.c4', undefined, ''],
    ['going back up', 'discard', null, 'context.c4', undefined, ''],
    ['going back up', 'cancel', null, 'sys/api.c4', undefined, ''],
  ])('%s with a failing write: %s', async (move, answer, pick, shown, copy, back) => {
    const h = await showing('context.c4', true);
    const ws = h.workspace;
    if (move === 'going back up') await ws.drilldown(at('sys/api.c4'), 'api');
    ws.updateSource(ws.activeTabPath!, 'typed\n');
    h.backend.failNext('file_write', 'disk full');
    if (pick !== null) h.win.saveAnswers.push(pick);
    const moving = move === 'drilling down' ? ws.drilldown(at('sys/api.c4'), 'api') : ws.drillUp();
    await settle();
    expect(h.prompts.current?.title).toBe('Unsaved changes');
    expect(h.prompts.current?.message).toContain('could not be saved:\ndisk full');
    expect(h.prompts.current?.choices.map((c) => c.label)).toEqual([
      'Discard changes',
      'Cancel',
      'Save As…',
    ]);
    h.prompts.current!.answer(answer);
    await moving;
    expect(ws.activeTabPath).toBe(at(shown));
    expect(h.backend.read(at('rescued.c4'))).toBe(copy);
    expect(h.backend.read(at('context.c4'))).toBe('title Context\n');
    if (answer === 'cancel') expect(ws.active?.source).toBe('typed\n');
    if (back === '') return;
    // The document left is on the history as the disk holds it, not as the text let go.
    await ws.drillUp();
    expect(ws.active).toMatchObject({ path: at('context.c4'), source: back, savedSource: back });
  });

  it('does nothing without an active tab', async () => {
    const h = harness(files);
    await openWorkspace(h);
    await h.workspace.drilldown(at('sys/api.c4'), 'api');
    expect(h.workspace.tabs).toEqual([]);
  });
});

describe('the way back: Back, Forward and the drill path', () => {
  const names = (h: Harness) => h.workspace.drillPath().map((s) => s.name);

  it('normal mode: back and forward along the drilled tabs, reopening a closed one', async () => {
    const h = await showing('context.c4', false);
    const ws = h.workspace;
    await ws.followDrillLink(ws.active!, 'sys/context.c4');
    await ws.followDrillLink(ws.active!, 'api.c4');
    expect(names(h)).toEqual(['context', 'context', 'api']);

    await ws.drillStep(-1);
    expect(ws.activeTabPath).toBe(at('sys/context.c4'));
    expect(names(h)).toEqual(['context', 'context']);
    await ws.drillStep(-1);
    expect(ws.activeTabPath).toBe(at('context.c4'));
    await ws.drillStep(-1); // the start of the path: nothing
    expect(ws.activeTabPath).toBe(at('context.c4'));

    await ws.closeTab(at('sys/context.c4'));
    await ws.drillStep(1);
    expect(ws.activeTabPath).toBe(at('sys/context.c4'));
    expect(ws.findTab(at('sys/context.c4'))?.preview).toBe(false);
    await ws.drillStep(1);
    expect(ws.activeTabPath).toBe(at('sys/api.c4'));
    await ws.drillStep(1); // the end of the path: nothing
    expect(ws.activeTabPath).toBe(at('sys/api.c4'));
    expect(ws.tabs).toHaveLength(3);
  });

  it('normal mode: a drilldown from the middle drops the way ahead; the breadcrumb jumps back', async () => {
    const h = await showing('context.c4', false);
    const ws = h.workspace;
    await ws.followDrillLink(ws.active!, 'sys/context.c4');
    await ws.followDrillLink(ws.active!, 'api.c4');
    await ws.drillStep(-2);
    expect(ws.activeTabPath).toBe(at('context.c4'));
    await ws.followDrillLink(ws.active!, 'shared/db.c4');
    expect(names(h)).toEqual(['context', 'db']);
    await ws.drillStep(1);
    expect(ws.activeTabPath).toBe(at('shared/db.c4'));
  });

  it('normal mode: a tab chosen by hand is not on the path, so Back leaves it alone', async () => {
    const h = await showing('context.c4', false);
    const ws = h.workspace;
    await ws.openFile(at('shared/db.c4'), 'db', { preview: false });
    ws.selectTab(at('context.c4'));
    await ws.followDrillLink(ws.active!, 'sys/api.c4');
    ws.selectTab(at('shared/db.c4'));
    expect(names(h)).toEqual([]);
    await ws.drillStep(-1);
    expect(ws.activeTabPath).toBe(at('shared/db.c4'));
    // Back at the drilled tab, the path is there again.
    ws.selectTab(at('sys/api.c4'));
    expect(names(h)).toEqual(['context', 'api']);
  });

  it('single-tab mode: the path is the history; Back is Esc, Forward drills again from disk', async () => {
    const h = await showing('context.c4', true);
    const ws = h.workspace;
    await ws.followDrillLink(ws.active!, 'sys/context.c4');
    await ws.followDrillLink(ws.active!, 'api.c4');
    expect(names(h)).toEqual(['context', 'context', 'api']);

    await ws.drillStep(-2);
    expect(ws.active).toMatchObject({ path: at('context.c4'), history: [] });
    expect(names(h)).toEqual([]);
    h.backend.writeOutside(at('sys/context.c4'), 'title Sys 2\n');
    await ws.drillStep(1);
    expect(ws.active).toMatchObject({ path: at('sys/context.c4'), source: 'title Sys 2\n' });
    await ws.drillStep(1);
    expect(ws.activeTabPath).toBe(at('sys/api.c4'));
    expect(names(h)).toEqual(['context', 'context', 'api']);
    expect(ws.tabs).toHaveLength(1);
  });
});
