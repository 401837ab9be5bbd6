// What the editor knows about the language beyond highlighting and lint: completion, hover,
// go to definition (F12, Ctrl+click) and rename (F2). The diagram core answers every question;
// this module only turns editor offsets into its positions and its answers into the editor's.
import {
  autocompletion,
  type Completion as EditorCompletion,
  type CompletionContext,
  type CompletionResult,
} from '@codemirror/autocomplete';
import { type Extension, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, hoverTooltip, keymap, type Tooltip } from '@codemirror/view';
import { isCoreLoaded } from '../diagram/core';
import {
  completeAt,
  definitionAt,
  documentLinks,
  hoverAt,
  type CompletionItem,
  type CompletionKind,
  type HoverInfo,
} from './analysis';
import {
  documentRef,
  editorDocument,
  rangeOffsets,
  toPosition,
  type EditorDocument,
} from './positions';
import { renameKeymap, renameTooltip } from './rename';

export type { EditorDocument };

// ---- completion ----

/** What each kind of item is called beside it. */
function kindText(item: CompletionItem): string {
  if (item.kind === 'element') return item.elementType ?? 'element';
  return item.kind;
}

/** Kinds that only make sense where the text asks for them; worth offering unasked. */
const CONTEXTUAL: ReadonlySet<CompletionKind> = new Set(['element', 'file', 'direction', 'style']);

/**
 * The core's completion at the cursor, as the editor shows it. Unasked (while typing) an empty
 * word gets only contextual items (ids after "->", paths after a drilldown's arrow …), so a
 * space after a keyword does not pop up every keyword.
 */
export function completionSource(context: CompletionContext): CompletionResult | null {
  if (!isCoreLoaded()) return null;
  const { state, pos } = context;
  const answer = completeAt(documentRef(state), toPosition(state.doc, pos));
  const { from, to } = rangeOffsets(state.doc, answer.range);
  let items = answer.items;
  if (!context.explicit && from === pos) {
    // Nothing pops up on a blank line (indenting); after "->" and the like, only what fits.
    const line = state.doc.lineAt(pos);
    if (line.text.slice(0, pos - line.from).trim() === '') return null;
    items = items.filter((i) => CONTEXTUAL.has(i.kind));
  }
  if (items.length === 0) return null;
  return {
    from,
    to: Math.max(to, pos),
    options: items.map((item): EditorCompletion & { kindText: string } => ({
      label: item.label,
      detail: item.detail || undefined,
      type: item.kind,
      kindText: kindText(item),
    })),
    validFor: answer.incomplete ? undefined : /^[\w./-]*$/,
  };
}

const KIND_LETTER: Record<string, string> = {
  keyword: 'K',
  type: 'T',
  element: 'E',
  direction: 'D',
  file: 'F',
  style: 'S',
};

const completion = autocompletion({
  override: [completionSource],
  icons: false,
  addToOptions: [
    {
      // A letter badge for the kind before the label …
      position: 20,
      render(option) {
        const badge = document.createElement('span');
        const kind = option.type ?? 'keyword';
        badge.className = `cm-c4-kind cm-c4-kind-${kind}`;
        badge.textContent = KIND_LETTER[kind] ?? '·';
        badge.setAttribute('aria-hidden', 'true');
        return badge;
      },
    },
    {
      // … and its name after the detail.
      position: 90,
      render(option) {
        const text = document.createElement('span');
        text.className = 'cm-c4-kind-text';
        text.textContent = (option as { kindText?: string }).kindText ?? '';
        return text;
      },
    },
  ],
});

// ---- hover ----

function line(className: string, text: string): HTMLElement {
  const div = document.createElement('div');
  div.className = className;
  div.textContent = text;
  return div;
}

/** The card shown over an id: its type and id, name, technology, description, drilldown. */
export function hoverCard(info: HoverInfo): HTMLElement {
  const { element, drilldown } = info;
  const card = document.createElement('div');
  card.className = 'cm-c4-hover';
  const head = document.createElement('div');
  head.className = 'cm-c4-hover-head';
  head.append(line('cm-c4-hover-type', element.type), line('cm-c4-hover-id', element.id));
  card.append(head);
  if (element.name) card.append(line('cm-c4-hover-name', element.name));
  if (element.technology) card.append(line('cm-c4-hover-tech', `[${element.technology}]`));
  if (element.description) card.append(line('cm-c4-hover-desc', element.description));
  if (drilldown) card.append(line('cm-c4-hover-drill', `drilldown → ${drilldown}`));
  return card;
}

const hover = hoverTooltip((view, pos): Tooltip | null => {
  if (!isCoreLoaded()) return null;
  const info = hoverAt(documentRef(view.state), toPosition(view.state.doc, pos));
  if (!info) return null;
  const { from, to } = rangeOffsets(view.state.doc, info.range);
  return { pos: from, end: to, above: true, create: () => ({ dom: hoverCard(info) }) };
});

// ---- go to definition ----

/**
 * Follows the id or drilldown target at `pos`: an id selects its definition, a target opens
 * its file. False when there is nothing to follow there.
 */
export function goToDefinition(view: EditorView, pos: number): boolean {
  if (!isCoreLoaded()) return false;
  const state = view.state;
  const target = definitionAt(documentRef(state), toPosition(state.doc, pos));
  if (!target) return false;
  if (target.kind === 'file') {
    state.facet(editorDocument)?.openFile(target.path);
    return true;
  }
  const { from, to } = rangeOffsets(state.doc, target.range);
  view.dispatch({
    selection: { anchor: from, head: to },
    effects: EditorView.scrollIntoView(from, { y: 'center' }),
    userEvent: 'select.definition',
  });
  view.focus();
  return true;
}

const definitionKeys = keymap.of([
  { key: 'F12', run: (view) => goToDefinition(view, view.state.selection.main.head) },
]);

// While Ctrl (Cmd) is held, what a click would follow is underlined under the pointer.
const setLinkCue = StateEffect.define<{ from: number; to: number } | null>();
const linkMark = Decoration.mark({ class: 'cm-c4-link' });
const linkCue = StateField.define({
  create: () => Decoration.none,
  update(cue, tr) {
    for (const effect of tr.effects) {
      if (effect.is(setLinkCue))
        cue = effect.value
          ? Decoration.set([linkMark.range(effect.value.from, effect.value.to)])
          : Decoration.none;
    }
    return tr.docChanged ? Decoration.none : cue;
  },
  provide: (field) => EditorView.decorations.from(field),
});

/** The id or drilldown path under `pos` when following it leads somewhere. */
function followable(view: EditorView, pos: number): { from: number; to: number } | null {
  if (!isCoreLoaded()) return null;
  const state = view.state;
  const doc = documentRef(state);
  const at = toPosition(state.doc, pos);
  const info = hoverAt(doc, at);
  if (info) return rangeOffsets(state.doc, info.range);
  for (const link of documentLinks(doc)) {
    const range = rangeOffsets(state.doc, link.range);
    if (link.path !== null && range.from <= pos && pos <= range.to) return range;
  }
  return null;
}

function showCue(view: EditorView, range: { from: number; to: number } | null): void {
  const current = view.state.field(linkCue, false);
  let same = false;
  current?.between(0, view.state.doc.length, (from, to) => {
    same = range !== null && from === range.from && to === range.to;
  });
  if (same || (range === null && current?.size === 0)) return;
  view.dispatch({ effects: setLinkCue.of(range) });
}

/** Ctrl+click (Cmd+click) follows what was clicked; elsewhere the click adds a cursor as usual. */
const definitionClick = EditorView.domEventHandlers({
  mousemove(event, view) {
    const held = (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey;
    const pos = held ? view.posAtCoords({ x: event.clientX, y: event.clientY }) : null;
    showCue(view, pos === null ? null : followable(view, pos));
    return false;
  },
  keyup(event, view) {
    if (event.key === 'Control' || event.key === 'Meta') showCue(view, null);
    return false;
  },
  mouseleave(_event, view) {
    showCue(view, null);
    return false;
  },
  mousedown(event, view) {
    if (event.button !== 0 || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey)
      return false;
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    if (pos === null || !goToDefinition(view, pos)) return false;
    event.preventDefault();
    return true;
  },
});

export function languageFeatures(document: EditorDocument): Extension {
  return [
    editorDocument.of(document),
    completion,
    hover,
    definitionKeys,
    linkCue,
    definitionClick,
    renameTooltip,
    renameKeymap,
  ];
}
