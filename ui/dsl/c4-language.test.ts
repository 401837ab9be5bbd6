import { ensureSyntaxTree, StringStream } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { highlightTree } from '@lezer/highlight';
import { describe, expect, it } from 'vitest';
import { c4HighlightStyle, c4Language, c4Mode } from './c4-language';

/** The styled tokens of one line as "text:class"; unstyled text is left out. */
function tokens(line: string): string[] {
  const stream = new StringStream(line, 4, 2);
  const state = c4Mode.startState?.(2);
  const out: string[] = [];
  while (!stream.eol()) {
    stream.start = stream.pos;
    const style = c4Mode.token(stream, state);
    if (stream.pos <= stream.start) throw new Error(`no progress at ${stream.pos} in ${line}`);
    if (style) out.push(`${stream.current()}:${style}`);
  }
  return out;
}

describe('the c4 tokenizer', () => {
  it.each<[string, string[]]>([
    // Statements as users write them.
    ['title OLTP system', ['title:keyword', 'OLTP:variableName', 'system:variableName']],
    ['direction LR', ['direction:keyword', 'LR:atom']],
    ['direction lr', ['direction:keyword', 'lr:variableName']],
    ['scale 75%', ['scale:keyword', '75%:number']],
    ['scale 12.5%', ['scale:keyword', '12.5%:number']],
    [
      '  container api "Order API" "Go" {',
      ['container:typeName', 'api:variableName', '"Order API":string', '"Go":string', '{:brace'],
    ],
    ['}', ['}:brace']],
    [
      'api -> worker "enqueues" "Kafka" async',
      [
        'api:variableName',
        '->:operator',
        'worker:variableName',
        '"enqueues":string',
        '"Kafka":string',
        'async:keyword',
      ],
    ],
    ['a->b', ['a:variableName', '->:operator', 'b:variableName']],
    [
      'drilldown api -> api.c4',
      [
        'drilldown:keyword',
        'api:variableName',
        '->:operator',
        'api:variableName',
        'c4:variableName',
      ],
    ],
    // Keywords and type words are keywords wherever they stand; matching is case-sensitive.
    ['person title "T"', ['person:typeName', 'title:keyword', '"T":string']],
    [
      'Title Person BOUNDARY',
      ['Title:variableName', 'Person:variableName', 'BOUNDARY:variableName'],
    ],
    ['_x9 x_9', ['_x9:variableName', 'x_9:variableName']],
    // Comments and strings.
    ['# all of this', ['# all of this:comment']],
    [
      'person u "U" # the user',
      ['person:typeName', 'u:variableName', '"U":string', '# the user:comment'],
    ],
    ['"a # b" x', ['"a # b":string', 'x:variableName']],
    ['a "unterminated -> {', ['a:variableName', '"unterminated -> {:string']],
    ['""', ['"":string']],
    // Numbers need their percent sign; other characters stay unstyled one by one.
    ['75', []],
    ['75 %', []],
    ['1.%', []],
    ['1.5.%', []],
    ['v1.5%', ['v1:variableName', '5%:number']],
    ['-', []],
    ['- >', []],
    ['9lives', ['lives:variableName']],
    ['x% 5%5%', ['x:variableName', '5%:number', '5%:number']],
    ['  \t ', []],
    ['ünïcode', ['n:variableName', 'code:variableName']],
  ])('%j', (line, expected) => {
    expect(tokens(line)).toEqual(expected);
  });
});

describe('the c4 highlight style', () => {
  it('colours each token class of an editor document', () => {
    const doc = 'title T\ndirection LR\nscale 5%\nperson u "U" {\n}\nu -> v "x" async # c';
    const state = EditorState.create({ doc, extensions: c4Language });
    const tree = ensureSyntaxTree(state, doc.length, 5000)!;
    const rules = c4HighlightStyle.module!.getRules();
    const styled = new Map<string, string>();
    highlightTree(tree, c4HighlightStyle, (from, to, classes) => {
      const rule = rules.split('\n').find((r) => r.startsWith(`.${classes} `)) ?? '';
      styled.set(doc.slice(from, to), rule.slice(rule.indexOf('{')));
    });
    expect(Object.fromEntries(styled)).toEqual({
      title: '{color: var(--color-syntax-keyword);}',
      T: '{color: var(--color-fg);}',
      direction: '{color: var(--color-syntax-keyword);}',
      LR: '{color: var(--color-syntax-type);}',
      scale: '{color: var(--color-syntax-keyword);}',
      '5%': '{color: var(--color-syntax-number);}',
      person: '{color: var(--color-syntax-type); font-weight: 600;}',
      u: '{color: var(--color-fg);}',
      '"U"': '{color: var(--color-syntax-string);}',
      '{': '{color: var(--color-syntax-punctuation);}',
      '}': '{color: var(--color-syntax-punctuation);}',
      '->': '{color: var(--color-syntax-operator); font-weight: 600;}',
      v: '{color: var(--color-fg);}',
      '"x"': '{color: var(--color-syntax-string);}',
      async: '{color: var(--color-syntax-keyword);}',
      '# c': '{color: var(--color-syntax-comment); font-style: italic;}',
    });
  });

  it('declares "#" as the line comment', () => {
    const state = EditorState.create({ extensions: c4Language });
    expect(state.languageDataAt('commentTokens', 0)).toEqual([{ line: '#' }]);
  });
});
