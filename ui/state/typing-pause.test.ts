import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace } from './testing/harness';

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
  console.log('typing pause:', commands.length, commands.join(' '));
  expect(commands).toEqual(['file_stat', 'file_write', 'git_status', 'git_repo_info']);
  expect(h.backend.read(at('a.c4'))).toBe('title A\nxyz');
  stop();
});
