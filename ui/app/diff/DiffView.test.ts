// @vitest-environment happy-dom
import { cleanup, render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeAll, expect, test } from 'vitest';
import { loadCore } from '../../diagram/core';
import DiffView from './DiffView.svelte';

beforeAll(async () => {
  await loadCore();
});
afterEach(cleanup);

const diff = (over: {
  unified?: string;
  head_source?: string;
  working_source?: string;
  too_large?: boolean;
}) => ({
  unified: '',
  head_source: '',
  working_source: '',
  targetPath: '/ws/a.c4',
  ...over,
});

async function show(d: ReturnType<typeof diff>) {
  render(DiffView, { props: { diff: d } });
  await tick();
  await new Promise((r) => setTimeout(r, 0));
  await tick();
}

const column = (label: string) => screen.getByRole('region', { name: label });

test('an untracked file: no version on the left, the diagram on the right', async () => {
  await show(
    diff({
      unified: '--- /dev/null\n+++ b/a.c4\n@@ -0,0 +1 @@\n+person u "User"',
      working_source: 'person u "User"\n',
    }),
  );
  expect(within(column('HEAD')).getByText('(no version)')).toBeTruthy();
  expect(column('HEAD').querySelector('svg')).toBeNull();
  expect(within(column('Working tree')).queryByText('(deleted)')).toBeNull();
  expect(column('Working tree').querySelector('svg')).not.toBeNull();
  const rows = [...column('Unified diff').querySelectorAll('.row')].map((r) => [
    r.textContent,
    r.className.split(' ')[1],
  ]);
  expect(rows).toEqual([
    ['--- /dev/null', 'file'],
    ['+++ b/a.c4', 'file'],
    ['@@ -0,0 +1 @@', 'hunk'],
    ['+person u "User"', 'added'],
  ]);
});

test('a deleted file says so on the right; an unchanged file reads "No differences."', async () => {
  await show(diff({ unified: '-title A', head_source: 'title A\n' }));
  expect(within(column('Working tree')).getByText('(deleted)')).toBeTruthy();
  cleanup();
  await show(diff({ head_source: 'title A\n', working_source: 'title A\n' }));
  expect(screen.getByText('No differences.')).toBeTruthy();
  expect(column('HEAD').querySelector('svg')).not.toBeNull();
  expect(column('Working tree').querySelector('svg')).not.toBeNull();
});

test('a file too large to diff says so instead of "No differences." or "(deleted)"', async () => {
  await show(diff({ too_large: true }));
  const text = column('Unified diff');
  expect(within(text).getByText('File too large to diff (over 8 MB).')).toBeTruthy();
  expect(screen.queryByText('No differences.')).toBeNull();
  expect(screen.queryByText('(no version)')).toBeNull();
  expect(screen.queryByText('(deleted)')).toBeNull();
});

test('the two diagrams do not share their ids', async () => {
  await show(diff({ head_source: 'person u "User"\n', working_source: 'person u "User"\n' }));
  const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
  expect(ids.length).toBeGreaterThan(2);
  expect(new Set(ids).size).toBe(ids.length);
});
