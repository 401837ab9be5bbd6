// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, expect, test, vi } from 'vitest';
import { loadCore, parseToJson } from '../../diagram/core';
import { DSL_SECTIONS, FULL_EXAMPLE } from './about-content';
import AboutDialog from './AboutDialog.svelte';

afterEach(cleanup);

function open() {
  const onclose = vi.fn();
  render(AboutDialog, { props: { onclose } });
  return onclose;
}

const tab = (name: string) => screen.getByRole('tab', { name });

test('opens on Overview each time; the tabs switch the content', async () => {
  open();
  expect(tab('Overview').getAttribute('aria-selected')).toBe('true');
  expect(screen.getByText('orvo — Architecture as Code')).toBeTruthy();
  expect(screen.getByText('Главный принцип')).toBeTruthy();
  expect(screen.getByText('draw.io')).toBeTruthy();

  await fireEvent.click(tab('About'));
  expect(screen.getByText('Version 1.0')).toBeTruthy();
  expect(screen.getByText('Architecture as Code · Windows IDE for C4')).toBeTruthy();
  cleanup();

  open();
  expect(tab('Overview').getAttribute('aria-selected')).toBe('true');
  await fireEvent.click(tab('DSL Reference'));
  expect(screen.getAllByText('Syntax')).toHaveLength(8);
  expect(screen.getByText('Полный пример')).toBeTruthy();
  expect(document.querySelector('pre.full')!.textContent).toBe(FULL_EXAMPLE);
});

test('Close, Escape and a click on the dimmed area close it; a click inside does not', async () => {
  const onclose = open();
  const close = screen.getByRole('button', { name: 'Close' });
  expect(close.title).toBe('Close (Esc)');
  await fireEvent.click(screen.getByText('About orvo'));
  expect(onclose).not.toHaveBeenCalled();
  await fireEvent.click(close);
  await fireEvent.keyDown(window, { key: 'Escape' });
  await fireEvent.click(screen.getByRole('dialog').parentElement!);
  expect(onclose).toHaveBeenCalledTimes(3);
});

test('the full example and every reference example parse without a diagnostic', async () => {
  await loadCore();
  const examples = [FULL_EXAMPLE, ...DSL_SECTIONS.flatMap((s) => s.cards.map((c) => c.example))];
  const diagnostics = examples.map((source) => parseToJson(source).diagnostics);
  expect(diagnostics).toEqual(examples.map(() => []));
});
