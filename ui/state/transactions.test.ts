import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, ROOT, type Harness } from './testing/harness';

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

it('one typing pause costs the stat, the write and one git refresh', async () => {
  const h = harness({ 'a.c4': 'title A\n' });
  h.backend.simulateWatcher = true;
  const stop = await h.session.start();
  await openWorkspace(h, 'a.c4');
  await vi.advanceTimersByTimeAsync(5000);
  const before = h.backend.calls.length;

  for (const text of ['title A\nx', 'title A\nxy', 'title A\nxyz']) {
    h.workspace.updateSource(at('a.c4'), text);
    await vi.advanceTimersByTimeAsync(100);
  }
  await vi.advanceTimersByTimeAsync(5000);

  const commands = h.backend.calls.slice(before).map((c) => c.command);
  expect(commands).toEqual(['file_stat', 'file_write', 'git_status', 'git_repo_info']);
  expect(h.backend.read(at('a.c4'))).toBe('title A\nxyz');
  stop();
});

it.each([
  ['opening a file', (h: Harness) => h.workspace.openFile(at('b.c4'), 'b', { preview: false })],
  ['closing the active tab', (h: Harness) => h.workspace.closeTab(at('a.c4'))],
  ['opening another folder', (h: Harness) => h.workspace.openFolder(ROOT)],
  ['closing the workspace', (h: Harness) => h.workspace.closeWorkspace()],
  ['enabling single-tab mode', (h: Harness) => h.workspace.enableSingleTabMode()],
])('%s tells the watchers once, with every field already changed', async (_case, act) => {
  const h = harness({ 'a.c4': 'A', 'b.c4': 'B' });
  await openWorkspace(h, 'b.c4', 'a.c4');
  const seen: Array<{ fields: string[]; consistent: boolean }> = [];
  const stop = h.workspace.changes.subscribe((fields) => {
    const ws = h.workspace;
    // The active path always names a tab of the list, and the list belongs to the folder.
    const consistent =
      (ws.activeTabPath === null || ws.tabs.some((t) => t.path === ws.activeTabPath)) &&
      (ws.folder !== null || ws.tabs.length === 0);
    seen.push({ fields: [...fields].sort(), consistent });
  });
  await act(h);
  stop();
  expect(seen.length).toBe(1);
  expect(seen[0]!.consistent).toBe(true);
});
