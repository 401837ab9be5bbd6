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

const NUMBER = /^\d+(?:\.\d+)?%/;
const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*/;

function wordClass(word: string): C4TokenClass {
  if (KEYWORDS.has(word)) return 'keyword';
  if (TYPE_NAMES.has(word)) return 'typeName';
  if (ATOMS.has(word)) return 'atom';
  return 'variableName';
}

/** Reads one token at the stream's position; the first rule that applies wins. */
function token(stream: StringStream): C4TokenClass | null {
  if (stream.eatSpace()) return null;
  if (stream.peek() === '#') {
    stream.skipToEnd();
    return 'comment';
  }
  if (stream.eat('"')) {
    if (stream.skipTo('"')) stream.next();
    else stream.skipToEnd();
    return 'string';
  }
  if (stream.match('->')) return 'operator';
  if (stream.eat(/[{}]/)) return 'brace';
  if (stream.match(NUMBER)) return 'number';
  const word = stream.match(IDENTIFIER);
  if (word) return wordClass((word as RegExpMatchArray)[0]);
  stream.next();
  return null;
}

export const c4Mode: StreamParser<unknown> = {
  name: 'c4',
  token,
  languageData: { commentTokens: { line: '#' } },
};

export const c4Language = StreamLanguage.define(c4Mode);

export const c4HighlightStyle = HighlightStyle.define([
  { tag: tags.keyword, color: '#7c3aed' },
  { tag: tags.typeName, color: '#0369a1', fontWeight: '600' },
  { tag: tags.atom, color: '#0369a1' },
  { tag: tags.string, color: '#15803d' },
  { tag: tags.number, color: '#b45309' },
  { tag: tags.variableName, color: 'var(--color-fg)' },
  { tag: tags.operator, color: '#dc2626', fontWeight: '600' },
  { tag: tags.brace, color: '#525252' },
  { tag: tags.comment, color: '#737373', fontStyle: 'italic' },
]);

export const c4Highlighting = syntaxHighlighting(c4HighlightStyle);
