// Every text colour of the theme on every background it is drawn on reads at 4.5 : 1 or
// more (WCAG AA for normal text), in both themes; the logo's arch, a graphic, at 3 : 1 on
// the title bar. What a drawing draws straight on the pane (its title in the muted text
// colour, boundary labels, frames, relationship lines and arrowheads) reads at 4.5 : 1 on
// the pane too. The diff view's three outlines stand at 3 : 1 on the pane and apart from
// each other. The colours are read from theme.css itself.

import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';

const css = readFileSync(new URL('./theme.css', import.meta.url), 'utf8');

/** The custom properties declared in the first rule with this selector. */
function declarations(selector: string): Map<string, string> {
  const start = css.indexOf(selector + ' {');
  if (start < 0) throw new Error(`no rule ${selector} in theme.css`);
  const body = css.slice(start, css.indexOf('}', start));
  const out = new Map<string, string>();
  for (const m of body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) out.set(m[1]!, m[2]!.trim());
  return out;
}

const light = declarations(':root');
const dark = new Map([...light, ...declarations("body[data-theme='dark']")]);
const THEMES = { light, dark };

/** The colour a variable holds in a theme, following var() references. */
function colour(theme: Map<string, string>, name: string): string {
  let value = theme.get('--color-' + name);
  for (let depth = 0; value?.startsWith('var('); depth++) {
    if (depth > 8) throw new Error(`--color-${name} refers in a circle`);
    value = theme.get(value.slice(4, -1).trim());
  }
  if (!value || !/^#([0-9a-f]{3}|[0-9a-f]{6})$/i.test(value)) {
    throw new Error(`--color-${name} is not a hex colour: ${value}`);
  }
  return value;
}

function luminance(hex: string): number {
  let h = hex.slice(1);
  if (h.length === 3) h = [...h].map((c) => c + c).join('');
  const [r, g, b] = [0, 2, 4].map((i) => {
    const c = Number.parseInt(h.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

/** The colour in CIE L*a*b* (D65), where distance follows how different colours look. */
function lab(hex: string): [number, number, number] {
  let h = hex.slice(1);
  if (h.length === 3) h = [...h].map((c) => c + c).join('');
  const [r, g, b] = [0, 2, 4].map((i) => {
    const c = Number.parseInt(h.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }) as [number, number, number];
  const f = (t: number) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 / 116) * t + 16 / 116);
  const x = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  const y = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const z = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  return [116 * y - 16, 500 * (x - y), 200 * (y - z)];
}

/** How far apart two colours look (CIE76 ΔE); about 2.3 is just noticeable. */
function difference(a: string, b: string): number {
  const [p, q] = [lab(a), lab(b)];
  return Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi! + 0.05) / (lo! + 0.05);
}

const CHROME = ['bg', 'bg-raised', 'surface'];

/** Text colour → the backgrounds it is drawn on. */
const TEXT: [string, string[]][] = [
  ['fg', [...CHROME, 'surface-hover', 'line-highlight']],
  ['fg-muted', [...CHROME, 'surface-hover']],
  ['diagram-text', ['bg']],
  ['diagram-line', ['bg']],
  ['fg-faint', ['bg', 'bg-raised']],
  ['accent', CHROME],
  ['danger', CHROME],
  ['warning', CHROME],
  ['success', CHROME],
  ['on-accent', ['accent']],
  ['on-danger', ['danger']],
  ...['keyword', 'type', 'string', 'number', 'operator', 'punctuation', 'comment'].map(
    (kind): [string, string[]] => [`syntax-${kind}`, ['bg', 'line-highlight']],
  ),
];

describe.each(Object.entries(THEMES))('the %s theme', (_name, theme) => {
  test.each(TEXT)('--color-%s reads at 4.5 : 1 on its backgrounds', (text, backgrounds) => {
    const ratios = backgrounds.map((bg) => [bg, contrast(colour(theme, text), colour(theme, bg))]);
    expect(ratios.filter(([, ratio]) => (ratio as number) < 4.5)).toEqual([]);
  });

  test('the logo’s arch stands out from the title bar', () => {
    expect(contrast(colour(theme, 'logo-arch'), colour(theme, 'bg-raised'))).toBeGreaterThan(3);
  });

  test('the diff outlines stand out from the pane and from each other', () => {
    const outlines = ['added', 'removed', 'changed'].map((c) => colour(theme, `diff-${c}`));
    for (const outline of outlines) {
      expect(contrast(outline, colour(theme, 'bg'))).toBeGreaterThanOrEqual(3);
    }
    const pairs = outlines.flatMap((a, i) => outlines.slice(i + 1).map((b) => difference(a, b)));
    // The amber and the red of an earlier light theme were 23 apart, and hard to tell.
    expect(Math.min(...pairs)).toBeGreaterThan(35);
  });
});

test('the contrast and difference formulas give the known figures', () => {
  expect(contrast('#000', '#fff')).toBeCloseTo(21, 6);
  expect(contrast('#777', '#fff')).toBeCloseTo(4.48, 2);
  expect(difference('#000', '#fff')).toBeCloseTo(100, 1);
  expect(lab('#ff0000').map(Math.round)).toEqual([53, 80, 67]);
  expect(difference('#92400e', '#a61b1b')).toBeCloseTo(22.9, 0);
});
