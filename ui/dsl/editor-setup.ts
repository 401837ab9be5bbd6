// Everything a .c4 editor is made of, in order. Deliberately without autocompletion,
// search panel, folding, lint gutter or automatic closing of brackets and quotes.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { bracketMatching, indentOnInput } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import {
  EditorView,
  highlightActiveLine,
  keymap,
  lineNumbers,
  type ViewUpdate,
} from '@codemirror/view';
import { c4Highlighting, c4Language } from './c4-language';
import { editorTheme } from './editor-theme';
import { c4Linter } from './lint';

export function c4EditorExtensions(onUpdate: (update: ViewUpdate) => void): Extension[] {
  return [
    lineNumbers(),
    history(),
    bracketMatching(),
    indentOnInput(),
    highlightActiveLine(),
    keymap.of([...defaultKeymap, ...historyKeymap]),
    c4Language,
    c4Highlighting,
    c4Linter,
    editorTheme,
    EditorView.updateListener.of(onUpdate),
  ];
}
