// The language checks' findings beyond the parser's own diagnostics (unknown ids, missing
// drilldown targets, unknown keywords …), asked of the diagram core once per text: the
// diagnostics banner and the editor's linter show the same answer.
import { isCoreLoaded } from '../diagram/core';
import {
  checkDocument,
  setWorkspaceFiles,
  type DiagnosticCode,
  type DocumentRef,
  type LanguageDiagnostic,
} from './analysis';
import type { Diagnostic } from './model';

/** The parser's own codes: those diagnostics come with the model already. */
const PARSER_CODES: ReadonlySet<DiagnosticCode> = new Set<DiagnosticCode>([
  'stray-brace',
  'unknown-direction',
  'missing-label',
  'duplicate-element',
  'scope-on-non-boundary',
  'unrecognized-line',
  'unclosed-boundary',
]);

let files: string | null = null;
let filesVersion = 0;
let last: {
  text: string;
  path: string | null;
  version: number;
  found: LanguageDiagnostic[];
} | null = null;

/**
 * Tells the checks which diagram files the workspace holds (workspace-relative paths), so a
 * drilldown to a missing file is found; null when no workspace is open.
 */
export function setDiagramFiles(paths: readonly string[] | null): void {
  const key = paths === null ? null : paths.join('\n');
  if (key === files || !isCoreLoaded()) return;
  setWorkspaceFiles(paths);
  files = key;
  filesVersion++;
}

/** What the checks find in a document beyond the parser's diagnostics. */
export function checkFindings(doc: DocumentRef): LanguageDiagnostic[] {
  if (!isCoreLoaded()) return [];
  if (last?.text === doc.text && last.path === doc.path && last.version === filesVersion)
    return last.found;
  const found = checkDocument(doc).filter((d) => !PARSER_CODES.has(d.code));
  last = { text: doc.text, path: doc.path, version: filesVersion, found };
  return found;
}

/** The findings as the banner lists them: warnings and errors at their start. */
export function findingsAsDiagnostics(found: readonly LanguageDiagnostic[]): Diagnostic[] {
  return found.flatMap((d) =>
    d.severity === 'info'
      ? []
      : [{ severity: d.severity, line: d.line, column: d.column, message: d.message }],
  );
}
