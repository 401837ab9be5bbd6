// The DSL linter: the diagram core's findings (the parser's diagnostics and the language
// checks' warnings) and the relationships the preview's layout could not draw, underlined in
// the editor after a pause in typing.
import type { EditorState, Text } from '@codemirror/state';
import { linter, type Diagnostic as LintDiagnostic } from '@codemirror/lint';
import { isCoreLoaded, loadCore } from '../diagram/core';
import { modelFor } from '../diagram/render-cache';
import { checkFindings, layoutProblems } from './checks';
import type { Diagnostic } from './model';
import { documentRef, rangeOffsets } from './positions';

export const LINT_DELAY_MS = 750;

/**
 * Where each diagnostic shows: from its column to the end of its line. A line past the
 * end of the text means the last line, and a column past the end of its line an empty
 * range at the line's end (shown as a point marker).
 */
export function lintRanges(doc: Text, diagnostics: readonly Diagnostic[]): LintDiagnostic[] {
  return diagnostics.map((d) => {
    const line = doc.line(Math.min(d.line, doc.lines));
    return {
      from: Math.min(line.from + d.column - 1, line.to),
      to: line.to,
      severity: d.severity,
      message: d.message,
    };
  });
}

/** The core's findings of a document, each with its "did you mean" as an action. */
export function checkRanges(state: EditorState): LintDiagnostic[] {
  const doc = state.doc;
  return checkFindings(documentRef(state)).map((finding) => {
    const { from, to } = rangeOffsets(doc, finding);
    const suggestion = finding.suggestion;
    return {
      from,
      to,
      severity: finding.severity,
      message: finding.message,
      actions:
        suggestion === undefined
          ? undefined
          : [
              {
                name: `Change to "${suggestion}"`,
                apply: (view, at, end) =>
                  view.dispatch({
                    changes: { from: at, to: end, insert: suggestion },
                    userEvent: 'input.complete',
                  }),
              },
            ],
    };
  });
}

function lintState(state: EditorState): LintDiagnostic[] {
  const model = modelFor(state.doc.toString());
  const drawing = lintRanges(state.doc, layoutProblems(model, checkFindings(documentRef(state))));
  return [...checkRanges(state), ...drawing].sort((a, b) => a.from - b.from);
}

export const c4Linter = linter(
  (view) => {
    const state = view.state;
    // An editor shown before the core has loaded gets its marks once it has.
    return isCoreLoaded() ? lintState(state) : loadCore().then(() => lintState(state));
  },
  { delay: LINT_DELAY_MS },
);
