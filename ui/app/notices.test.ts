// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { harness, type Harness } from '../state/testing/harness';
import type { GitOp } from '../state';
import ErrorNotice from './ErrorNotice.svelte';
import GitResultNotice from './GitResultNotice.svelte';
import { renderWithStores } from './testing/render';

let h: Harness;
beforeEach(() => {
  vi.useFakeTimers();
  h = harness();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const result = (op: GitOp, stdout: string, success = true) => ({
  op,
  output: { success, stdout, stderr: '' },
});

describe('ErrorNotice', () => {
  it('shows the current error until it is dismissed', async () => {
    renderWithStores(ErrorNotice, h);
    expect(screen.queryByRole('alert')).toBeNull();
    h.core.error = 'Save failed: disk full';
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toContain('disk full'));
    expect(screen.getByRole('alert').textContent).toContain('●');
    await fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(h.workspace.error).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('GitResultNotice', () => {
  it.each([
    ['push', 'To origin\n   abc..def  main -> main\n', 'push: To origin'],
    ['pull', '', 'pull: ok'],
    ['commit', '\nsecond line', 'commit: ok'],
  ] as const)('a successful %s with stdout %j shows %j', async (op, stdout, shown) => {
    renderWithStores(GitResultNotice, h);
    h.core.lastGitOutput = result(op, stdout);
    await vi.advanceTimersByTimeAsync(0);
    const notice = screen.getByRole('status');
    expect(notice.querySelector('.mark')?.textContent).toBe('✓');
    expect(notice.querySelector('.text')?.textContent).toBe(shown);
  });

  it('hides at once when the result is a failure', async () => {
    renderWithStores(GitResultNotice, h);
    h.core.lastGitOutput = result('pull', 'ok');
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.getByRole('status')).toBeTruthy();
    h.core.lastGitOutput = result('pull', 'x', false);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('dismisses on request', async () => {
    renderWithStores(GitResultNotice, h);
    h.core.lastGitOutput = result('commit', '[main 1a2b3c] msg');
    await vi.advanceTimersByTimeAsync(0);
    await fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(h.workspace.lastGitOutput).toBeNull();
  });
});
