// @vitest-environment happy-dom
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, renderDiagram } from './core';
import { showSvg, splitSvg } from './svg-patch';

beforeAll(() => loadCore());

function svgOf(source: string): string {
  const result = renderDiagram(source);
  if (!result.ok) throw new Error(result.error);
  return result.svg;
}

const base = [
  'title Shop',
  'person u "User"',
  'boundary b "Core" {',
  '  container api "API" "Go"',
  '  database db "DB"',
  '}',
  'container web "Web"',
  'u -> web "uses"',
  'web -> api "calls" "JSON" async',
  'api -> db "reads"',
  'drilldown api -> api.c4',
].join('\n');

describe('splitSvg', () => {
  it('finds each boundary, edge and element group, nested groups inside their parent', () => {
    const parts = splitSvg(svgOf(base))!;
    expect(parts.groups.map((g) => /^<g class="([^"]*)"/.exec(g)?.[1])).toEqual([
      'boundary',
      'edge',
      'edge edge-async',
      'edge',
      'node node-person',
      'node node-container drillable',
      'node node-database',
      'node node-container',
    ]);
    expect(parts.groups[5]).toContain('drill-chevron');
    // Between the parts there is nothing but white space.
    const svg = svgOf(base);
    expect(svg.startsWith(parts.head) && svg.endsWith(parts.tail)).toBe(true);
    const between = svg.slice(parts.head.length, svg.length - parts.tail.length);
    expect(between.replace(/\s/g, '')).toBe(parts.groups.join('').replace(/\s/g, ''));
  });

  it('refuses markup of another shape', () => {
    expect(splitSvg('<svg><g></g></svg>')).toBeNull();
    expect(splitSvg('<svg><g transform="translate(0, 36)"><g></svg>')).toBeNull();
  });
});

describe('showSvg', () => {
  // Each edit, shown after the one before, must leave the same DOM as a fresh insert.
  const edits = [
    base,
    base.replace('"API"', '"APIx"'), // one element's text
    base.replace('"API"', '"APIxy"').replace('"DB"', '"Orders DB"'),
    base + '\ncontainer extra "Extra"', // one more element: everything again
    base.replace('title Shop', 'title Shop 2'), // the head changes
    base.replace('"calls"', '"calls often"'),
    '# no diagram group yet\n',
    base,
  ];

  it('ends with the same DOM as inserting the whole drawing, edit after edit', () => {
    const patched = document.createElement('div');
    const fresh = document.createElement('div');
    for (const source of edits) {
      const svg = svgOf(source);
      showSvg(patched, svg);
      fresh.innerHTML = svg;
      expect(patched.innerHTML.replace(/>\s+</g, '><')).toBe(
        fresh.innerHTML.replace(/>\s+</g, '><'),
      );
    }
  });

  it('replaces only the group that changed', () => {
    const element = document.createElement('div');
    showSvg(element, svgOf(base));
    const before = [...element.querySelectorAll('svg > g[transform] > g')];
    showSvg(element, svgOf(base.replace('"User"', '"Users"')));
    const after = [...element.querySelectorAll('svg > g[transform] > g')];
    expect(after.filter((g, i) => g !== before[i]).map((g) => g.getAttribute('data-id'))).toEqual([
      'u',
    ]);
  });
});
