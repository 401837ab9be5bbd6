// The DSL linter: the parser's diagnostics underlined in the editor after a pause in typing.
// It takes the model the preview already parsed for the same text, so a keystroke parses once.
import type { Text } from '@codemirror/state';
import { linter, type Diagnostic as LintDiagnostic } from '@codemirror/lint';
import { isCoreLoaded, loadCore } from '../diagram/core';
import { modelFor } from '../diagram/render-cache';
import type { Diagnostic } from './model';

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

function lintText(doc: Text): LintDiagnostic[] {
  return lintRanges(doc, modelFor(doc.toString()).diagnostics);
}

export const c4Linter = linter(
  (view) => {
    const doc = view.state.doc;
    // An editor shown before the core has loaded gets its marks once it has.
    return isCoreLoaded() ? lintText(doc) : loadCore().then(() => lintText(doc));
  },
  { delay: LINT_DELAY_MS },
);
