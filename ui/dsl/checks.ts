// What the diagram core finds in a text: the parser's diagnostics and the language checks'
// (unknown ids, missing drilldown targets, unknown keywords …) in one list, asked once per
// text, so the diagnostics banner and the editor's linter show the same answer. The core
// reports each problem once: a mistyped keyword is the parser's unrecognized line with the
// suggestion.
import { isCoreLoaded } from '../diagram/core';
import {
  checkDocument,
  setWorkspaceFiles,
  type DiagnosticCode,
  type DocumentRef,
  type LanguageDiagnostic,
} from './analysis';
import type { DiagramModel, Diagnostic } from './model';

/**
 * The codes of the core's findings that stand for one of the parser's diagnostics each: the
 * parser's own, and a mistyped keyword, which the core reports as the parser's unrecognized
 * line with the suggestion.
 */
const PARSER_CODES: ReadonlySet<DiagnosticCode> = new Set<DiagnosticCode>([
  'stray-brace',
  'unknown-direction',
  'missing-label',
  'duplicate-element',
  'scope-on-non-boundary',
  'unrecognized-line',
  'unclosed-boundary',
  'unknown-keyword',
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

/** Every finding of a document, the parser's diagnostics included. */
export function checkFindings(doc: DocumentRef): LanguageDiagnostic[] {
  if (!isCoreLoaded()) return [];
  if (last?.text === doc.text && last.path === doc.path && last.version === filesVersion)
    return last.found;
  const found = checkDocument(doc);
  last = { text: doc.text, path: doc.path, version: filesVersion, found };
  return found;
}

/**
 * The problems a render added to its model after the parser's diagnostics (relationships the
 * layout cannot draw), given the document's findings.
 */
export function layoutProblems(
  model: DiagramModel,
  found: readonly LanguageDiagnostic[],
): Diagnostic[] {
  return model.diagnostics.slice(found.filter((d) => PARSER_CODES.has(d.code)).length);
}

/** The findings as the banner lists them: warnings and errors at their start. */
export function findingsAsDiagnostics(found: readonly LanguageDiagnostic[]): Diagnostic[] {
  return found.flatMap((d) =>
    d.severity === 'info'
      ? []
      : [{ severity: d.severity, line: d.line, column: d.column, message: d.message }],
  );
}
