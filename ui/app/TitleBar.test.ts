// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { harness, type Harness } from '../state/testing/harness';
import { FakeWindowShell, renderWithStores } from './testing/render';
import TitleBar from './TitleBar.svelte';

let h: Harness;
let shell: FakeWindowShell;
beforeEach(() => {
  h = harness();
  shell = new FakeWindowShell();
});
afterEach(() => cleanup());

const button = (name: string) => screen.getByRole('button', { name });

describe('TitleBar', () => {
  it('marks the part left of the buttons, logo included, as the drag region', () => {
    renderWithStores(TitleBar, h, { shell, props: { onabout: () => {} } });
    const region = document.querySelector('[data-drag-region]')!;
    expect(region.contains(screen.getByRole('img', { name: 'orvo' }))).toBe(true);
    expect(region.querySelector('button')).toBeNull();
  });

  it('shows the sun while light and the moon while dark, with the matching tooltip', async () => {
    renderWithStores(TitleBar, h, { shell, props: { onabout: () => {} } });
    const theme = button('Toggle theme');
    expect(theme.title).toBe('Theme: light — click to switch');
    expect(theme.querySelector('.lucide-sun')).not.toBeNull();
    await fireEvent.click(theme);
    expect(h.theme.current).toBe('dark');
    expect(theme.title).toBe('Theme: dark — click to switch');
    expect(theme.querySelector('.lucide-moon')).not.toBeNull();
  });

  it('reads the maximized state at start and after every resize', async () => {
    shell.maximized = true;
    renderWithStores(TitleBar, h, { shell, props: { onabout: () => {} } });
    await vi.waitFor(() => expect(button('Restore').title).toBe('Restore'));
    await fireEvent.click(button('Restore'));
    expect(shell.calls).toEqual(['toggleMaximize']);
    shell.resize();
    await vi.waitFor(() => expect(button('Maximize').title).toBe('Maximize'));
  });

  it('minimizes, requests the close and hands About to its opener', async () => {
    const onabout = vi.fn();
    renderWithStores(TitleBar, h, { shell, props: { onabout } });
    await fireEvent.click(button('Minimize'));
    await fireEvent.click(button('Close'));
    await fireEvent.click(button('About orvo'));
    expect(shell.calls).toEqual(['minimize', 'requestClose']);
    expect(onabout).toHaveBeenCalledTimes(1);
    expect(button('About orvo').title).toBe('About orvo');
    expect(button('Close').title).toBe('Close');
    expect(button('Minimize').title).toBe('Minimize');
  });
});
