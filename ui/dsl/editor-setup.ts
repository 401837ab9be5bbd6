// Everything a .c4 editor is made of, in order: the basic editing set, the "c4" mode, the
// linter with the language checks, completion, hover, go to definition, rename and find and
// replace. No folding, lint gutter or automatic closing of brackets and quotes.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { bracketMatching, indentOnInput } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import {
  EditorView,
  highlightActiveLine,
  keymap,
  lineNumbers,
  type Panel,
  type ViewUpdate,
} from '@codemirror/view';
import { c4Highlighting, c4Language } from './c4-language';
import { editorTheme } from './editor-theme';
import { findAndReplace, findKeymap } from './find';
import { languageFeatures, type EditorDocument } from './language-features';
import { c4Linter } from './lint';

export type { EditorDocument };

export interface EditorSetup {
  /** Where the document lives and how to open another one. */
  document: EditorDocument;
  /** The find and replace bar. */
  findPanel: (view: EditorView) => Panel;
  /** Called after every update of the editor. */
  onUpdate: (update: ViewUpdate) => void;
}

export function c4EditorExtensions(setup: EditorSetup): Extension[] {
  return [
    lineNumbers(),
    history(),
    bracketMatching(),
    indentOnInput(),
    highlightActiveLine(),
    languageFeatures(setup.document),
    keymap.of([...findKeymap, ...defaultKeymap, ...historyKeymap]),
    c4Language,
    c4Highlighting,
    c4Linter,
    findAndReplace(setup.findPanel),
    editorTheme,
    EditorView.updateListener.of(setup.onUpdate),
  ];
}
