import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, renderDiagram, renderExportSvg } from './core';

const example = readFileSync(
  fileURLToPath(new URL('../../examples/online-shop.c4', import.meta.url)),
  'utf8',
);

function viewBox(svg: string): [number, number] | null {
  const m = /viewBox="0 0 (\d+(?:\.\d+)?) (\d+(?:\.\d+)?)"/.exec(svg);
  return m ? [Number(m[1]), Number(m[2])] : null;
}

describe('renderDiagram before the core is loaded', () => {
  it('reports the missing core as a failed render', () => {
    const result = renderDiagram('person u "U"');
    expect(result).toMatchObject({ ok: false, error: 'Diagram core is not loaded' });
    expect(result.model.elements.size).toBe(0);
  });
});

describe('renderDiagram', () => {
  beforeAll(loadCore);

  it('loads once however often it is asked', async () => {
    await Promise.all([loadCore(), loadCore()]);
    expect(renderDiagram('').ok).toBe(true);
  });

  it('draws the example with every element, edge and the drilldown', () => {
    const result = renderDiagram(example);
    if (!result.ok) throw new Error(result.error);
    expect([...result.model.elements.keys()]).toEqual([
      'user',
      'shop',
      'backend',
      'api',
      'worker',
      'db',
      'payments',
    ]);
    const size = viewBox(result.svg);
    expect(size).not.toBeNull();
    expect(Number.isInteger(size![0]) && Number.isInteger(size![1])).toBe(true);
    expect(result.svg).toContain('>OLTP system context</text>');
    for (const id of ['user', 'shop', 'api', 'worker', 'db', 'payments']) {
      expect(result.svg).toContain(`data-id="${id}"`);
    }
    expect(result.svg.match(/<g class="edge[ "]/g)).toHaveLength(5);
    expect(result.svg.match(/class="edge edge-async"/g)).toHaveLength(1);
    expect(result.svg).toContain(
      '<g class="node node-container drillable" data-id="api" data-drill="api.c4">',
    );
    expect(result.svg).toContain('«boundary»  Backend</text>');
  });

  it('falls back to 800 × 636 for a text without elements', () => {
    const result = renderDiagram('# nothing here\n');
    expect(result.ok).toBe(true);
    if (result.ok) expect(viewBox(result.svg)).toEqual([800, 636]);
  });

  it('returns the layout error with the parsed model', () => {
    // Every pair of 141 elements related: past the size a layout takes at once.
    const ids = Array.from({ length: 141 }, (_, i) => `n${i}`);
    const source =
      ids.map((id) => `container ${id} "N"\n`).join('') +
      ids.flatMap((a, i) => ids.slice(i + 1).map((b) => `${a} -> ${b} "x"\n`)).join('');
    const result = renderDiagram(source);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.error).toMatch(/too large to lay out/);
    expect(result.model.elements.size).toBe(141);
    // The module stays usable after a failure.
    expect(renderDiagram('person p "P"').ok).toBe(true);
  });

  it("lists what the layout left out among the model's diagnostics, and draws the rest", () => {
    const source =
      'boundary b "B" {\n  container c "C"\n}\nperson p "P"\np -> b "uses"\nc -> b "inside"\n';
    const result = renderDiagram(source);
    if (!result.ok) throw new Error(result.error);
    expect(result.model.diagnostics).toEqual([
      {
        severity: 'error',
        line: 6,
        column: 1,
        message: 'relationship "c -> b" is not drawn: "c" lies inside the boundary "b"',
      },
    ]);
    expect(result.svg.match(/class="edge"/g)).toHaveLength(1);
  });

  it('draws a picture for documents: no drilldown marks, over the background asked for', () => {
    const source = 'container a "A"\ndrilldown a -> a.c4\n';
    expect(renderDiagram(source).ok && renderDiagram(source)).toMatchObject({
      svg: expect.stringContaining('drill-chevron'),
    });
    for (const [background, fill] of [
      ['theme', '#dddddd'],
      ['white', '#ffffff'],
    ] as const) {
      const svg = renderExportSvg(source, background);
      expect(svg).not.toContain('drill');
      expect(svg).toContain(`<rect width="100%" height="100%" fill="${fill}"/>`);
    }
    expect(renderExportSvg(source, 'transparent')).not.toContain('height="100%"');
  });

  it('escapes and keeps non-ASCII text in the drawing', () => {
    const result = renderDiagram(
      'person u "Заказчик & <co>" "" "\u{1F680} ракета"\ndrilldown u -> "odd".c4\n',
    );
    if (!result.ok) throw new Error(result.error);
    expect(result.svg).toContain('>Заказчик &amp; &lt;co&gt;</text>');
    expect(result.svg).toContain('>\u{1F680} ракета</text>');
    expect(result.svg).toContain('data-drill="&quot;odd&quot;.c4"');
    expect(result.model.drilldowns.get('u')).toBe('"odd".c4');
  });

  it('reads results correctly after the module grew its memory during a call', () => {
    // About 3 MB in, 3 MB of model JSON and 7 MB of SVG out: more than the initial memory.
    const title = 'ab&'.repeat(1_000_000);
    const big = renderDiagram(`title ${title}\ncontainer z "Z"`);
    if (!big.ok) throw new Error(big.error);
    expect(big.model.title).toBe(title);
    expect(big.svg).toContain(`>${'ab&amp;'.repeat(1_000_000)}</text>`);
    expect(big.svg.endsWith('</svg>\n')).toBe(true);

    const small = renderDiagram('container y "Y"');
    if (!small.ok) throw new Error(small.error);
    expect(small.model.title).toBe('');
    expect(small.svg).toContain('data-id="y"');
    expect(small.svg).not.toContain('ab&amp;');
  });
});
