// Between the editor and the diagram core: the document an editor shows (its text and
// workspace path) and the conversion of editor offsets to the core's 1-based lines and columns.
import { type EditorState, Facet, type Text } from '@codemirror/state';
import type { DocumentRef, TextPosition, TextRange } from './analysis';

/** The document an editor shows, as the language features need it. */
export interface EditorDocument {
  /** Its workspace-relative path, or null when it lies outside any workspace. */
  path(): string | null;
  /** Opens another diagram of the workspace (a drilldown target), by its relative path. */
  openFile(path: string): void;
}

export const editorDocument = Facet.define<EditorDocument, EditorDocument | null>({
  combine: (values) => values[0] ?? null,
});

/** The text and path of an editor's document, as the core takes them. */
export function documentRef(state: EditorState): DocumentRef {
  return { text: state.doc.toString(), path: state.facet(editorDocument)?.path() ?? null };
}

/** An editor offset as a 1-based line and column. */
export function toPosition(doc: Text, offset: number): TextPosition {
  const line = doc.lineAt(offset);
  return { line: line.number, column: offset - line.from + 1 };
}

/** A line and column as an editor offset, clamped to the text. */
export function toOffset(doc: Text, line: number, column: number): number {
  const l = doc.line(Math.max(1, Math.min(line, doc.lines)));
  return Math.min(l.from + Math.max(0, column - 1), l.to);
}

export function rangeOffsets(doc: Text, range: TextRange): { from: number; to: number } {
  return {
    from: toOffset(doc, range.line, range.column),
    to: toOffset(doc, range.endLine, range.endColumn),
  };
}
