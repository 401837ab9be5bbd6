// Highlighting for .c4 text: a line tokenizer with no state between lines, and the colours
// of its token classes. The same style serves both application themes.
import {
  HighlightStyle,
  StreamLanguage,
  syntaxHighlighting,
  type StreamParser,
  type StringStream,
} from '@codemirror/language';
import { tags } from '@lezer/highlight';
import { DIRECTIONS, ELEMENT_TYPES } from './model';

/** The classes a token can have; null for white space and unstyled characters. */
export type C4TokenClass =
  | 'comment'
  | 'string'
  | 'operator'
  | 'brace'
  | 'number'
  | 'keyword'
  | 'typeName'
  | 'atom'
  | 'variableName';

const KEYWORDS = new Set(['title', 'direction', 'scale', 'drilldown', 'async']);
const TYPE_NAMES = new Set<string>(ELEMENT_TYPES);
const ATOMS = new Set<string>(DIRECTIONS);

function wordClass(word: string): C4TokenClass {
  if (KEYWORDS.has(word)) return 'keyword';
  if (TYPE_NAMES.has(word)) return 'typeName';
  if (ATOMS.has(word)) return 'atom';
  return 'variableName';
}

// Character tests on codes: the tokenizer runs over the lines after each edit, and regular
// expressions on the stream would copy the rest of the line for every token.
const isDigit = (c: number) => c >= 48 && c <= 57;
const isWordStart = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95;
const isWordPart = (c: number) => isWordStart(c) || isDigit(c);

/** The end of a percentage (digits, optionally a point and digits, then "%") at pos, or -1. */
function percentEnd(text: string, pos: number): number {
  let i = pos;
  while (isDigit(text.charCodeAt(i))) i++;
  if (text.charCodeAt(i) === 46 && isDigit(text.charCodeAt(i + 1))) {
    i += 2;
    while (isDigit(text.charCodeAt(i))) i++;
  }
  return text.charCodeAt(i) === 37 ? i + 1 : -1;
}

/** Reads one token at the stream's position; the first rule that applies wins. */
function token(stream: StringStream): C4TokenClass | null {
  if (stream.eatSpace()) return null;
  const text = stream.string;
  const start = stream.pos;
  const c = text.charCodeAt(start);
  if (c === 35 /* # */) {
    stream.skipToEnd();
    return 'comment';
  }
  if (c === 34 /* " */) {
    const close = text.indexOf('"', start + 1);
    stream.pos = close < 0 ? text.length : close + 1;
    return 'string';
  }
  if (c === 45 /* - */ && text.charCodeAt(start + 1) === 62 /* > */) {
    stream.pos = start + 2;
    return 'operator';
  }
  if (c === 123 /* { */ || c === 125 /* } */) {
    stream.pos = start + 1;
    return 'brace';
  }
  if (isDigit(c)) {
    const end = percentEnd(text, start);
    if (end > 0) {
      stream.pos = end;
      return 'number';
    }
  }
  if (isWordStart(c)) {
    let end = start + 1;
    while (isWordPart(text.charCodeAt(end))) end++;
    stream.pos = end;
    return wordClass(text.slice(start, end));
  }
  stream.pos = start + 1;
  return null;
}

export const c4Mode: StreamParser<unknown> = {
  name: 'c4',
  token,
  languageData: { commentTokens: { line: '#' } },
};

export const c4Language = StreamLanguage.define(c4Mode);

export const c4HighlightStyle = HighlightStyle.define([
  { tag: tags.keyword, color: 'var(--color-syntax-keyword)' },
  { tag: tags.typeName, color: 'var(--color-syntax-type)', fontWeight: '600' },
  { tag: tags.atom, color: 'var(--color-syntax-type)' },
  { tag: tags.string, color: 'var(--color-syntax-string)' },
  { tag: tags.number, color: 'var(--color-syntax-number)' },
  { tag: tags.variableName, color: 'var(--color-fg)' },
  { tag: tags.operator, color: 'var(--color-syntax-operator)', fontWeight: '600' },
  { tag: tags.brace, color: 'var(--color-syntax-punctuation)' },
  { tag: tags.comment, color: 'var(--color-syntax-comment)', fontStyle: 'italic' },
]);

export const c4Highlighting = syntaxHighlighting(c4HighlightStyle);
