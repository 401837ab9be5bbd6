// @vitest-environment happy-dom
import { diagnosticCount } from '@codemirror/lint';
import { EditorView } from '@codemirror/view';
import { cleanup, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../../diagram/core';
import { at, harness, openWorkspace, settle, type Harness } from '../../state/testing/harness';
import EditorPane from './EditorPane.svelte';
import { renderWithStores } from '../testing/render';

const A = at('a.c4');
const B = at('b.c4');
const C = at('c.c4');
const FILES = {
  'a.c4': 'person a "A"\n',
  'b.c4': 'person b "B"\n',
  'c.c4': 'title C\nperson c "C"\nperson d "D"\n',
};

beforeAll(loadCore);
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** The pane over a workspace with a.c4 and b.c4 open, b.c4 active. */
async function pane(): Promise<Harness> {
  const h = harness(FILES);
  await openWorkspace(h, 'a.c4', 'b.c4');
  renderWithStores(EditorPane, h);
  flushSync();
  return h;
}

function layer(path: string): HTMLElement {
  const el = document.querySelector<HTMLElement>(`.editor-layer[data-path="${path}"]`);
  if (!el) throw new Error(`no editor for ${path}`);
  return el;
}

function editor(path: string): EditorView {
  return EditorView.findFromDOM(layer(path).querySelector<HTMLElement>('.cm-editor')!)!;
}

/** Types at the end of the document, as the editor's input handling does. */
function type(path: string, text: string): void {
  const view = editor(path);
  const end = view.state.doc.length;
  view.dispatch({ changes: { from: end, insert: text }, userEvent: 'input.type' });
  flushSync();
}

const undoButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Undo' });
const redoButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Redo' });

async function select(h: Harness, path: string): Promise<void> {
  h.workspace.selectTab(path);
  await settle();
  flushSync();
}

describe('EditorPane', () => {
  it('shows one editor per document tab, built when first shown, only the active one visible', async () => {
    const h = await pane();
    expect(editor(B).state.doc.toString()).toBe(FILES['b.c4']);
    // a.c4 has not been shown yet: its layer holds no editor.
    expect(layer(A).querySelector('.cm-editor')).toBeNull();
    expect(layer(A).classList.contains('hidden')).toBe(true);
    expect(layer(B).classList.contains('hidden')).toBe(false);
    expect(undoButton().title).toBe('Undo (Ctrl+Z)');
    expect(redoButton().title).toBe('Redo (Ctrl+Y)');
    expect(undoButton().disabled && redoButton().disabled).toBe(true);

    await select(h, A);
    expect(editor(A).state.doc.toString()).toBe(FILES['a.c4']);
    expect(editor(B).state.doc.toString()).toBe(FILES['b.c4']);
    expect(layer(A).classList.contains('hidden')).toBe(false);
    expect(layer(B).classList.contains('hidden')).toBe(true);

    await h.workspace.closeTab(B);
    flushSync();
    expect(document.querySelector(`.editor-layer[data-path="${B}"]`)).toBeNull();
    expect(layer(A).classList.contains('hidden')).toBe(false);
  });

  it('reports typing to the store, which writes it 500 ms later', async () => {
    const h = await pane();
    type(B, 'x');
    type(B, 'y');
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4'] + 'xy');
    expect(undoButton().disabled).toBe(false);
    expect(redoButton().disabled).toBe(true);

    await vi.advanceTimersByTimeAsync(500);
    expect(h.backend.writesTo(B)).toEqual([FILES['b.c4'] + 'xy']);
  });

  it('keeps each tab its own undo history across tab switches', async () => {
    const h = await pane();
    const viewB = editor(B);
    type(B, 'b-edit');
    await select(h, A);
    expect(layer(B).classList.contains('hidden')).toBe(true);
    // A has no history of its own yet, whatever B has.
    expect(undoButton().disabled).toBe(true);
    type(A, 'a-edit');

    undoButton().click();
    flushSync();
    expect(h.workspace.findTab(A)!.source).toBe(FILES['a.c4']);
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4'] + 'b-edit');
    expect(undoButton().disabled).toBe(true);
    expect(redoButton().disabled).toBe(false);

    await select(h, B);
    expect(editor(B)).toBe(viewB);
    expect(undoButton().disabled).toBe(false);
    undoButton().click();
    flushSync();
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4']);
    redoButton().click();
    flushSync();
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4'] + 'b-edit');
  });

  it('applies a store change and a reload from disk as undoable edits of their own', async () => {
    const h = await pane();
    h.workspace.updateSource(B, 'person z "Z"\n');
    flushSync();
    expect(editor(B).state.doc.toString()).toBe('person z "Z"\n');
    expect(undoButton().disabled).toBe(false);
    undoButton().click();
    flushSync();
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4']);

    type(B, 'typed');
    const typed = h.workspace.findTab(B)!.source;
    h.backend.seed({ [B]: 'person disk "D"\r\nperson e "E"' });
    await h.workspace.reloadFromDisk(B);
    flushSync();
    const view = editor(B);
    expect(view.state.doc.toString()).toBe('person disk "D"\nperson e "E"');
    // The store keeps the disk text as read until the next edit, which reports LF lines.
    expect(h.workspace.findTab(B)!.source).toBe('person disk "D"\r\nperson e "E"');
    type(B, '!');
    expect(h.workspace.findTab(B)!.source).toBe('person disk "D"\nperson e "E"!');
    undoButton().click();
    undoButton().click();
    flushSync();
    expect(h.workspace.findTab(B)!.source).toBe(typed);
  });

  it('applies a store change only where the text differs, so the cursor stays', async () => {
    const h = await pane();
    const view = editor(B);
    const text = view.state.doc.toString();
    view.dispatch({ selection: { anchor: text.length } });
    h.workspace.updateSource(B, 'title changed\n' + text);
    flushSync();
    expect(view.state.doc.toString()).toBe('title changed\n' + text);
    expect(view.state.selection.main.head).toBe(text.length + 'title changed\n'.length);
  });

  it.each<[string, number, number]>([
    ['a line inside the text', 2, 2],
    ['line 0', 0, 1],
    ['a negative line', -4, 1],
    ['a line past the end', 99, 4],
  ])('goes to %s of a file not yet open, then clears the request', async (_, line, expected) => {
    const h = await pane();
    void h.workspace.openFileAt(C, line);
    // The request waits until the editor of the new tab exists.
    await settle();
    flushSync();
    const view = editor(C);
    expect(view.state.doc.lineAt(view.state.selection.main.head).number).toBe(expected);
    expect(view.state.selection.main.head).toBe(view.state.doc.line(expected).from);
    expect(h.workspace.pendingGoto).toBeNull();
    expect(layer(C).classList.contains('hidden')).toBe(false);
  });

  it('lints 750 ms after the last edit', async () => {
    await pane();
    type(B, 'oops');
    await vi.advanceTimersByTimeAsync(700);
    type(B, '!');
    await vi.advanceTimersByTimeAsync(749);
    expect(diagnosticCount(editor(B).state)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(diagnosticCount(editor(B).state)).toBe(1);
  });
});

describe('the editor keys', () => {
  function press(view: EditorView, key: string, mods: KeyboardEventInit = {}): void {
    view.contentDOM.dispatchEvent(
      new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods }),
    );
    flushSync();
  }

  it.each<[string, string, KeyboardEventInit, string]>([
    ['Ctrl+/ comments the line', '/', { ctrlKey: true }, '# person b "B"\nperson c "C"'],
    ['Alt+Down moves the line down', 'ArrowDown', { altKey: true }, 'person c "C"\nperson b "B"'],
    [
      'Shift+Alt+Down copies it below',
      'ArrowDown',
      { altKey: true, shiftKey: true },
      'person b "B"\nperson b "B"\nperson c "C"',
    ],
    [
      'Shift+Ctrl+K deletes it',
      'K',
      { ctrlKey: true, shiftKey: true, keyCode: 75 },
      'person c "C"',
    ],
    [
      'Ctrl+Enter inserts a blank line below',
      'Enter',
      { ctrlKey: true },
      'person b "B"\n\nperson c "C"',
    ],
  ])('%s', async (_, key, mods, expected) => {
    const h = await pane();
    h.workspace.updateSource(B, 'person b "B"\nperson c "C"');
    flushSync();
    const view = editor(B);
    view.dispatch({ selection: { anchor: 12 } });
    press(view, key, mods);
    expect(h.workspace.findTab(B)!.source).toBe(expected);
  });

  it('Ctrl+Z and Ctrl+Y undo and redo', async () => {
    const h = await pane();
    type(B, 'x');
    press(editor(B), 'z', { ctrlKey: true });
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4']);
    press(editor(B), 'y', { ctrlKey: true });
    expect(h.workspace.findTab(B)!.source).toBe(FILES['b.c4'] + 'x');
  });

  it('Enter starts the new line with the current indentation', async () => {
    const h = await pane();
    h.workspace.updateSource(B, 'boundary b "B" {\n    person p "P"');
    flushSync();
    const view = editor(B);
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    press(view, 'Enter');
    expect(h.workspace.findTab(B)!.source).toBe('boundary b "B" {\n    person p "P"\n    ');
  });
});
