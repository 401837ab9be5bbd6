// F2 on an id: a small box over it takes the new id, and Enter renames every place the id is
// written (definition, relationships, drilldown lines) in one change, undone in one step.
import { StateEffect, StateField, type EditorState } from '@codemirror/state';
import { EditorView, keymap, showTooltip, type Tooltip } from '@codemirror/view';
import { isCoreLoaded } from '../diagram/core';
import { referencesAt, renameAt } from './analysis';
import { documentRef, rangeOffsets, toPosition } from './positions';

interface RenameRequest {
  /** The id's range where F2 was pressed. */
  from: number;
  to: number;
  /** The id as it was. */
  id: string;
}

const openRename = StateEffect.define<RenameRequest | null>();

const renameState = StateField.define<RenameRequest | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(openRename)) value = effect.value;
    // Any edit of the text ends the rename: its range no longer means the same.
    if (value && tr.docChanged) return null;
    return value;
  },
  provide: (field) =>
    showTooltip.compute([field], (state) => {
      const request = state.field(field);
      return request ? renameBox(request) : null;
    }),
});

/** The id under `pos` and where it is written there, or null when no id is there. */
export function idAt(state: EditorState, pos: number): RenameRequest | null {
  const places = referencesAt(documentRef(state), toPosition(state.doc, pos));
  for (const place of places) {
    const { from, to } = rangeOffsets(state.doc, place);
    if (from <= pos && pos <= to) return { from, to, id: state.sliceDoc(from, to) };
  }
  return null;
}

/** Starts a rename of the id under the cursor; true when there is one. */
export function startRename(view: EditorView): boolean {
  if (!isCoreLoaded()) return false;
  const request = idAt(view.state, view.state.selection.main.head);
  if (!request) return false;
  view.dispatch({ effects: openRename.of(request) });
  return true;
}

/**
 * Renames the id of the request to `newId` in one transaction; returns the core's reason
 * when it cannot (an invalid or taken id), or null when done.
 */
export function applyRename(
  view: EditorView,
  request: RenameRequest,
  newId: string,
): string | null {
  const state = view.state;
  const result = renameAt(documentRef(state), toPosition(state.doc, request.from), newId);
  if ('error' in result) return result.error;
  const changes = result.edits.map((edit) => ({
    ...rangeOffsets(state.doc, edit.range),
    insert: edit.newText,
  }));
  view.dispatch({ changes, effects: openRename.of(null), userEvent: 'rename' });
  return null;
}

function renameBox(request: RenameRequest): Tooltip {
  return {
    pos: request.from,
    above: true,
    create(view) {
      const dom = document.createElement('div');
      dom.className = 'cm-c4-rename';
      const input = document.createElement('input');
      input.type = 'text';
      input.value = request.id;
      input.spellcheck = false;
      input.autocomplete = 'off';
      input.setAttribute('aria-label', 'New id');
      input.title = `Rename "${request.id}" everywhere in this file (Enter to apply, Escape to cancel)`;
      const message = document.createElement('div');
      message.className = 'cm-c4-rename-error';
      message.setAttribute('role', 'alert');
      dom.append(input, message);

      const close = () => {
        if (view.state.field(renameState) === request)
          view.dispatch({ effects: openRename.of(null) });
        view.focus();
      };
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          close();
        } else if (e.key === 'Enter') {
          e.preventDefault();
          e.stopPropagation();
          const typed = input.value.trim();
          if (typed === request.id || typed === '') return close();
          const error = applyRename(view, request, typed);
          if (error === null) view.focus();
          else message.textContent = error;
        }
      });
      input.addEventListener('input', () => (message.textContent = ''));
      input.addEventListener('blur', () => {
        // A click elsewhere gives up the rename; the box's own removal blurs it too.
        if (view.state.field(renameState) === request)
          view.dispatch({ effects: openRename.of(null) });
      });
      return {
        dom,
        mount() {
          input.focus();
          input.select();
        },
      };
    },
  };
}

export const renameTooltip = renameState;

export const renameKeymap = keymap.of([{ key: 'F2', run: startRename }]);
