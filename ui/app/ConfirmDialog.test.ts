// @vitest-environment happy-dom
import { cleanup, fireEvent, screen } from '@testing-library/svelte';
import { createRawSnippet, flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { harness, type Harness } from '../state/testing/harness';
import ConfirmDialog from './ConfirmDialog.svelte';
import ModalOverlay from './ModalOverlay.svelte';
import { renderWithStores } from './testing/render';

let h: Harness;
beforeEach(() => {
  h = harness();
});
afterEach(() => cleanup());

async function ask(options: Parameters<Harness['prompts']['prompt']>[0]) {
  const answer = h.prompts.prompt(options);
  await vi.waitFor(() => expect(screen.queryByRole('dialog')).not.toBeNull());
  flushSync();
  return answer;
}

const key = (k: string, target: Element = document.activeElement ?? document.body) =>
  fireEvent.keyDown(target, { key: k, bubbles: true, cancelable: true });

describe('ConfirmDialog', () => {
  it('shows the defaults: OK, Cancel, the warning triangle and an accent confirm button', async () => {
    renderWithStores(ConfirmDialog, h);
    void ask({ title: 'Delete file', message: 'Sure?' });
    await vi.waitFor(() => screen.getByRole('dialog'));
    const dialog = screen.getByRole('dialog');
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(screen.getByText('Delete file').id).toBe(dialog.getAttribute('aria-labelledby'));
    expect(dialog.querySelector('[data-kind]')?.getAttribute('data-kind')).toBe('warning');
    expect(dialog.querySelector('.lucide-triangle-alert')).not.toBeNull();
    const ok = screen.getByRole('button', { name: 'OK' });
    expect(ok.className).not.toContain('danger');
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();
  });

  it.each([
    ['danger', 'danger', '.lucide-octagon-alert', true],
    ['info', 'info', '.lucide-info', false],
    ['odd', 'warning', '.lucide-triangle-alert', false],
  ])('kind %s shows the %s icon', async (kind, shown, icon, dangerButton) => {
    renderWithStores(ConfirmDialog, h);
    void ask({ title: 't', message: 'm', kind, okLabel: 'Go' });
    await vi.waitFor(() => screen.getByRole('dialog'));
    const dialog = screen.getByRole('dialog');
    expect(dialog.querySelector('[data-kind]')?.getAttribute('data-kind')).toBe(shown);
    expect(dialog.querySelector(icon)).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Go' }).classList.contains('danger')).toBe(
      dangerButton,
    );
  });

  it('focuses the confirm button; Enter confirms even from the cancel button', async () => {
    renderWithStores(ConfirmDialog, h);
    const answer = ask({ title: 't', message: 'm', okLabel: 'Continue' });
    await vi.waitFor(() => expect(document.activeElement?.textContent?.trim()).toBe('Continue'));
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    cancel.focus();
    const later = vi.fn();
    document.addEventListener('keydown', later);
    key('Enter', cancel);
    expect(await answer).toBe(true);
    expect(later).not.toHaveBeenCalled();
    document.removeEventListener('keydown', later);
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('gives the focus back once answered', async () => {
    const editor = document.createElement('textarea');
    document.body.append(editor);
    editor.focus();
    renderWithStores(ConfirmDialog, h);
    const answer = ask({ title: 't', message: 'm' });
    await vi.waitFor(() => expect(document.activeElement?.textContent?.trim()).toBe('OK'));
    key('Escape');
    expect(await answer).toBe(false);
    await vi.waitFor(() => expect(document.activeElement).toBe(editor));
    editor.remove();
  });

  it('ignores Enter while the focus is outside the panel', async () => {
    const outside = document.createElement('button');
    document.body.append(outside);
    renderWithStores(ConfirmDialog, h);
    const answer = ask({ title: 't', message: 'm' });
    await vi.waitFor(() => screen.getByRole('dialog'));
    outside.focus();
    key('Enter', outside);
    expect(screen.queryByRole('dialog')).not.toBeNull();
    key('Escape', outside);
    expect(await answer).toBe(false);
    outside.remove();
  });

  it('answers no to Escape, which reaches no other key handler', async () => {
    renderWithStores(ConfirmDialog, h);
    const answer = ask({ title: 't', message: 'm' });
    await vi.waitFor(() => screen.getByRole('dialog'));
    const editor = vi.fn();
    const bubbling = vi.fn();
    document.body.addEventListener('keydown', editor);
    window.addEventListener('keydown', bubbling);
    key('Escape');
    expect(await answer).toBe(false);
    expect(editor).not.toHaveBeenCalled();
    expect(bubbling).not.toHaveBeenCalled();
    document.body.removeEventListener('keydown', editor);
    window.removeEventListener('keydown', bubbling);
  });

  it('answers no to a click on the dimmed area and to Cancel; a click on the text does nothing', async () => {
    renderWithStores(ConfirmDialog, h);
    const first = ask({ title: 't', message: 'first' });
    await vi.waitFor(() => screen.getByText('first'));
    await fireEvent.click(screen.getByText('first'));
    expect(screen.queryByRole('dialog')).not.toBeNull();
    await fireEvent.click(screen.getByRole('dialog').parentElement!);
    expect(await first).toBe(false);

    const second = ask({ title: 't', message: 'second' });
    await vi.waitFor(() => screen.getByText('second'));
    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(await second).toBe(false);
  });

  it('shows queued questions one at a time, each caller getting its own answer', async () => {
    renderWithStores(ConfirmDialog, h);
    const first = h.prompts.prompt({ title: 'First', message: 'a' });
    const second = h.prompts.prompt({ title: 'Second', message: 'b' });
    await vi.waitFor(() => screen.getByText('First'));
    expect(screen.queryByText('Second')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await vi.waitFor(() => screen.getByText('Second'));
    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect([await first, await second]).toEqual([true, false]);
  });

  it('a question of three answers: one button each, the last the default; Esc answers none', async () => {
    renderWithStores(ConfirmDialog, h);
    const choices = [
      { id: 'discard', label: 'Discard changes', danger: true },
      { id: 'cancel', label: 'Cancel' },
      { id: 'save-as', label: 'Save As…' },
    ];
    const asked = () => h.prompts.ask({ title: 'Unsaved changes', message: 'm', choices });

    const first = asked();
    await vi.waitFor(() => expect(document.activeElement?.textContent?.trim()).toBe('Save As…'));
    const buttons = [...screen.getByRole('dialog').querySelectorAll('button')];
    expect(buttons.map((b) => b.textContent?.trim())).toEqual(choices.map((c) => c.label));
    expect(buttons[0]!.classList.contains('danger')).toBe(true);
    key('Enter', buttons[0]!);
    expect(await first).toBe('save-as');

    const second = asked();
    await vi.waitFor(() => screen.getByRole('dialog'));
    await fireEvent.click(screen.getByRole('button', { name: 'Discard changes' }));
    expect(await second).toBe('discard');

    const third = asked();
    await vi.waitFor(() => screen.getByRole('dialog'));
    key('Escape');
    expect(await third).toBeNull();
  });

  it('keeps the line breaks of the message, an empty line included', async () => {
    renderWithStores(ConfirmDialog, h);
    void ask({ title: 't', message: 'one\n\ntwo' });
    const message = await vi.waitFor(() => screen.getByText(/one/));
    expect(message.textContent).toBe('one\n\ntwo');
  });

  it('with another modal dialog open, one Escape closes both', async () => {
    const closeOther = vi.fn();
    renderWithStores(ModalOverlay, h, {
      props: {
        onClose: closeOther,
        children: createRawSnippet(() => ({ render: () => '<div>other dialog</div>' })),
      },
    });
    renderWithStores(ConfirmDialog, h);
    const answer = ask({ title: 't', message: 'm' });
    await vi.waitFor(() => screen.getByRole('dialog'));
    key('Escape');
    expect(await answer).toBe(false);
    expect(closeOther).toHaveBeenCalledTimes(1);
  });
});
