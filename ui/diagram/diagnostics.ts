// The lines of the diagnostics banner above the diagram.

import type { Diagnostic } from '../dsl/model';

/** Errors first, then warnings, each group in the parser's order. */
export function orderedDiagnostics(diagnostics: readonly Diagnostic[]): Diagnostic[] {
  return [
    ...diagnostics.filter((d) => d.severity === 'error'),
    ...diagnostics.filter((d) => d.severity === 'warning'),
  ];
}

export function diagnosticLine(d: Diagnostic): string {
  return `line ${d.line}:${d.column} — ${d.message}`;
}
