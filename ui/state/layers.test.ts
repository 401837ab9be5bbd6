// The stores' imports point one way: no module of ui/state imports itself back through
// others, and none reaches into ui/app (the page builds the stores, not the reverse).
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

const here = path.dirname(fileURLToPath(import.meta.url));

function modules(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return modules(full);
    return /\.(ts|svelte)$/.test(e.name) && !e.name.endsWith('.test.ts') ? [full] : [];
  });
}

/** The relative imports of a module (values and types alike), resolved to files. */
function importsOf(file: string): string[] {
  const text = readFileSync(file, 'utf8');
  const specs = [...text.matchAll(/(?:import|export)[^'"]*?from\s*['"]([^'"]+)['"]/g)].map(
    (m) => m[1]!,
  );
  return specs
    .filter((s) => s.startsWith('.'))
    .map((s) => {
      const base = path.resolve(path.dirname(file), s);
      for (const candidate of [base, `${base}.ts`, path.join(base, 'index.ts')]) {
        if (/\.(ts|svelte|json)$/.test(candidate)) return candidate;
      }
      return base;
    });
}

const files = modules(here);
const graph = new Map(files.map((f) => [f, importsOf(f)]));

it('ui/state imports nothing from outside itself but packages', () => {
  const outside = [...graph].flatMap(([file, deps]) =>
    deps.filter((d) => !d.startsWith(here + path.sep)).map((d) => `${file} -> ${d}`),
  );
  expect(outside).toEqual([]);
});

it('ui/state has no import cycle', () => {
  const cycles: string[] = [];
  const state = new Map<string, 'open' | 'done'>();
  const visit = (file: string, trail: string[]) => {
    if (state.get(file) === 'done') return;
    if (state.get(file) === 'open') {
      const loop = trail.slice(trail.indexOf(file)).concat(file);
      cycles.push(loop.map((f) => path.relative(here, f)).join(' -> '));
      return;
    }
    state.set(file, 'open');
    for (const dep of graph.get(file) ?? []) visit(dep, [...trail, file]);
    state.set(file, 'done');
  };
  for (const file of files) visit(file, []);
  expect(cycles).toEqual([]);
});
