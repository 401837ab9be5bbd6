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

const diff = (over: { unified?: string; head_source?: string; working_source?: string }) => ({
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

test('the two diagrams do not share their ids', async () => {
  await show(diff({ head_source: 'person u "User"\n', working_source: 'person u "User"\n' }));
  const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
  expect(ids.length).toBeGreaterThan(2);
  expect(new Set(ids).size).toBe(ids.length);
});

test('changed elements are outlined in both drawings, which share one scale and zoom together', async () => {
  await show(
    diff({
      head_source: 'container api "API"\ncontainer old "Old"\ncontainer db "DB"\n',
      working_source: 'container api "API v2"\ncontainer db "DB"\ncontainer cache "Cache"\n',
    }),
  );
  const classOf = (label: string, elementId: string) =>
    column(label).querySelector(`[data-id="${elementId}"]`)!.getAttribute('class');
  expect(classOf('HEAD', 'api')).toContain('diff-changed');
  expect(classOf('HEAD', 'old')).toContain('diff-removed');
  expect(classOf('HEAD', 'db')).not.toContain('diff-');
  expect(classOf('Working tree', 'cache')).toContain('diff-added');
  expect(within(column('HEAD')).getByText('1 removed, 1 changed')).toBeTruthy();
  expect(within(column('Working tree')).getByText('1 added, 1 changed')).toBeTruthy();

  // Both drawings at the scale shown (100 % while the columns have no width here), and
  // again after one step in.
  const scaleOf = (label: string) => {
    const drawing = column(label).querySelector<HTMLElement>('.drawing')!;
    const box = /viewBox="0 0 ([\d.]+)/.exec(drawing.innerHTML)!;
    return Number.parseFloat(drawing.style.width) / Number(box[1]);
  };
  const percent = () => screen.getByRole('button', { name: 'Reset zoom' }).textContent?.trim();
  expect(percent()).toBe('100%');
  expect([scaleOf('HEAD'), scaleOf('Working tree')].map((z) => z.toFixed(3))).toEqual([
    '1.000',
    '1.000',
  ]);
  screen.getByRole('button', { name: 'Zoom in' }).click();
  await tick();
  expect(percent()).toBe('120%');
  expect([scaleOf('HEAD'), scaleOf('Working tree')].map((z) => z.toFixed(3))).toEqual([
    '1.200',
    '1.200',
  ]);
});
