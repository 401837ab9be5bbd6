// Drilldown lines that follow a moved file: the diagram core finds the lines and writes
// their new targets; this applies its edits to a whole text, by absolute paths.
import { ChangeSet, Text } from '@codemirror/state';
import { relinkDrilldowns, type TextEdit } from './analysis';
import { rangeOffsets } from './positions';
import type { LinkRewriter } from '../state/link-keeping';
import { workspaceRelative } from '../state/paths';

/** A text with the core's edits applied (positions refer to the text as given). */
export function applyEdits(text: string, edits: readonly TextEdit[]): string {
  const doc = Text.of(text.split('\n'));
  const changes = edits.map((edit) => ({
    ...rangeOffsets(doc, edit.range),
    insert: edit.newText,
  }));
  return ChangeSet.of(changes, doc.length).apply(doc).toString();
}

/**
 * How the drilldown lines of a document follow a move, for a workspace at `root` (absolute
 * paths in, the rewritten text or null out).
 */
export function linkRewriter(root: string): LinkRewriter {
  const relative = (path: string) => workspaceRelative(root, path);
  return {
    relink(text, path, newPath, move) {
      const doc = relative(path);
      const docNew = relative(newPath);
      const from = relative(move.from);
      const to = relative(move.to);
      if (doc === null || docNew === null || from === null || to === null) return null;
      const edits = relinkDrilldowns({ text, path: doc }, docNew, [{ from, to }]);
      return edits.length === 0 ? null : applyEdits(text, edits);
    },
  };
}
