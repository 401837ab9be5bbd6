// Language analysis of a .c4 text by the diagram core: checks beyond the parser's diagnostics,
// completion, definitions, hover, references, renames, symbols, drilldown links and the
// drilldown edits a file move needs. The core must be loaded first (`loadCore`); then every
// call is synchronous. The same analysis answers `orvo lsp`.
//
// Positions are 1-based lines and 1-based columns in UTF-16 code units (a CodeMirror offset is
// `doc.line(line).from + column - 1`); ranges end exclusive. Paths are workspace-relative with
// "/" separators.
import { callCore } from '../diagram/core';
import type { DiagramElement, ElementType } from './model';

export interface TextPosition {
  line: number;
  column: number;
}

export interface TextRange {
  line: number;
  column: number;
  endLine: number;
  endColumn: number;
}

export type LanguageSeverity = 'error' | 'warning' | 'info';

/** The parser's codes, then the checks'. */
export const DIAGNOSTIC_CODES = [
  'stray-brace',
  'unknown-direction',
  'missing-label',
  'duplicate-element',
  'scope-on-non-boundary',
  'unrecognized-line',
  'unclosed-boundary',
  'unknown-element',
  'unknown-keyword',
  'drilldown-target-missing',
  'drilldown-outside-workspace',
  'unrelated-element',
] as const;

export type DiagnosticCode = (typeof DIAGNOSTIC_CODES)[number];

/** One problem: the parser's (its line, column and message unchanged) or a check's. */
export interface LanguageDiagnostic extends TextRange {
  severity: LanguageSeverity;
  code: DiagnosticCode;
  message: string;
  /** Text that would replace the range ("did you mean"). */
  suggestion?: string;
  /** Another place it concerns: for a redefined element, its first definition. */
  related?: TextRange;
}

export type CompletionKind = 'keyword' | 'type' | 'element' | 'direction' | 'file' | 'style';

export interface CompletionItem {
  /** Also the text that replaces the completion's range. */
  label: string;
  kind: CompletionKind;
  /** An element's name, a file's workspace path, a keyword's note. */
  detail: string;
  elementType?: ElementType;
}

export interface Completion {
  /** The word being typed. */
  range: TextRange;
  items: CompletionItem[];
  /** More files matched than were listed: ask again as the user types. */
  incomplete: boolean;
}

export type Definition =
  { kind: 'element'; range: TextRange } | { kind: 'file'; range: TextRange; path: string };

export interface HoverInfo {
  range: TextRange;
  element: DiagramElement;
  /** The element's drilldown target as written. */
  drilldown: string | null;
}

export interface TextEdit {
  range: TextRange;
  newText: string;
}

export type RenameResult = { edits: TextEdit[] } | { error: string };

export interface DocumentSymbol {
  id: string;
  type: ElementType;
  name: string;
  /** The statement; a boundary's reaches its closing brace. */
  range: TextRange;
  /** The id. */
  selection: TextRange;
  children: DocumentSymbol[];
}

export interface DocumentLink {
  range: TextRange;
  target: string;
  /** Resolved in the workspace; null when it lies outside. */
  path: string | null;
}

/** A text to analyse and where it lives (null: outside any workspace). */
export interface DocumentRef {
  text: string;
  path: string | null;
}

export interface PathMove {
  from: string;
  to: string;
}

export interface CheckOptions {
  /** Also report elements that no relationship names (severity info). */
  unrelatedElements?: boolean;
}

// What the module holds, so questions about the same document do not send it again.
let opened: DocumentRef | null = null;

/** Sets the workspace's diagram files for drilldown checks and completion; null: no workspace. */
export function setWorkspaceFiles(paths: readonly string[] | null): void {
  callCore([(paths ?? []).join('\0')], (m, [length]) =>
    m._orvo_lang_files(length, paths === null ? 0 : 1),
  );
}

function open(doc: DocumentRef): void {
  if (opened !== null && opened.text === doc.text && opened.path === doc.path) return;
  opened = null;
  callCore([doc.text, doc.path ?? ''], (m, [text, path]) =>
    m._orvo_lang_open(text, path, doc.path === null ? 0 : 1),
  );
  opened = { text: doc.text, path: doc.path };
}

function ask<T>(doc: DocumentRef, call: Parameters<typeof callCore>[1], texts: string[] = []): T {
  open(doc);
  return JSON.parse(callCore(texts, call)) as T;
}

export function checkDocument(doc: DocumentRef, options: CheckOptions = {}): LanguageDiagnostic[] {
  return ask(doc, (m) => m._orvo_lang_check(options.unrelatedElements ? 1 : 0));
}

export function completeAt(doc: DocumentRef, at: TextPosition): Completion {
  return ask(doc, (m) => m._orvo_lang_complete(at.line, at.column));
}

export function definitionAt(doc: DocumentRef, at: TextPosition): Definition | null {
  return ask(doc, (m) => m._orvo_lang_definition(at.line, at.column));
}

export function hoverAt(doc: DocumentRef, at: TextPosition): HoverInfo | null {
  return ask(doc, (m) => m._orvo_lang_hover(at.line, at.column));
}

/** Every place the id at the position is written, its definitions included. */
export function referencesAt(doc: DocumentRef, at: TextPosition): TextRange[] {
  return ask(doc, (m) => m._orvo_lang_references(at.line, at.column));
}

/** The edits that rename the id at the position everywhere in the text, or why it cannot. */
export function renameAt(doc: DocumentRef, at: TextPosition, newId: string): RenameResult {
  return ask(doc, (m, [name]) => m._orvo_lang_rename(at.line, at.column, name), [newId]);
}

export function documentSymbols(doc: DocumentRef): DocumentSymbol[] {
  return ask(doc, (m) => m._orvo_lang_symbols());
}

export function documentLinks(doc: DocumentRef): DocumentLink[] {
  return ask(doc, (m) => m._orvo_lang_links());
}

/** The drilldown lines of a text that lead to the file at `path`. */
export function drilldownsTo(doc: DocumentRef, path: string): DocumentLink[] {
  return documentLinks(doc).filter((link) => link.path === path);
}

/**
 * The edits that keep a document's drilldown targets leading to the same files after
 * `moves` (files or folders), and after the document itself moved to `newPath` (its
 * `doc.path` is where it was). Empty when nothing needs to change.
 */
export function relinkDrilldowns(
  doc: DocumentRef,
  newPath: string,
  moves: readonly PathMove[],
): TextEdit[] {
  const texts = [newPath, ...moves.flatMap((m) => [m.from, m.to])].join('\0');
  return ask(doc, (m, [length]) => m._orvo_lang_relink(length), [texts]);
}
