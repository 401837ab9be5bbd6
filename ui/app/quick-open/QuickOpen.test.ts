// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { at, harness, openWorkspace, settle, type Harness } from '../../state/testing/harness';
import { renderWithStores } from '../testing/render';
import QuickOpen from './QuickOpen.svelte';

let h: Harness;
beforeEach(async () => {
  vi.useFakeTimers();
  h = harness({ 'shop.c4': 'title S\n', 'services/order-service.c4': 'title O\n', 'api.c4': '' });
  await openWorkspace(h);
  renderWithStores(QuickOpen, h);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const ctrlP = () => fireEvent.keyDown(window, { key: 'p', ctrlKey: true });
const options = () => screen.queryAllByRole('option').map((o) => o.getAttribute('title'));

describe('QuickOpen', () => {
  it('Ctrl+P shows every diagram; typing narrows; arrows and Enter open the chosen one', async () => {
    await ctrlP();
    await tick();
    const field = screen.getByRole('combobox', { name: 'Diagram name' });
    expect(options()).toEqual(['services/order-service.c4', 'api.c4', 'shop.c4']);

    await fireEvent.input(field, { target: { value: 'sc' } });
    // The shorter name first.
    expect(options()).toEqual(['shop.c4', 'services/order-service.c4']);
    await fireEvent.keyDown(field, { key: 'ArrowDown' });
    await fireEvent.keyDown(field, { key: 'ArrowDown' });
    await fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(screen.getByRole('option', { selected: true }).getAttribute('title')).toBe(
      'services/order-service.c4',
    );
    await fireEvent.keyDown(field, { key: 'Enter' });
    await settle();

    expect(screen.queryByRole('dialog')).toBeNull();
    expect(h.workspace.activeTabPath).toBe(at('services/order-service.c4'));
  });

  it('says so when nothing matches, and Escape closes it', async () => {
    await ctrlP();
    await tick();
    await fireEvent.input(screen.getByRole('combobox'), { target: { value: 'zzz' } });
    expect(screen.getByText('No diagram matches')).toBeTruthy();
    await fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('does nothing without a workspace', async () => {
    await h.workspace.closeWorkspace();
    await ctrlP();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
