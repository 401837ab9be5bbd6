// The Mermaid and PlantUML exports read by the tools they are written for: the mermaid
// package parses every .mmd (and the block of every .md) and holds the same elements and
// relationships; Debian's plantuml draws every .puml without a syntax error, with the names
// and the dashed lines in its drawing. Then each export is imported again.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { JSDOM } from "jsdom";
import { orvo, run, sampleDiagrams, tempDir, writeTree } from "./support.mjs";

const dir = tempDir();
const diagrams = sampleDiagrams();
writeTree(dir, diagrams);
const models = {};
for (const rel of Object.keys(diagrams)) {
  const parsed = run(orvo, ["parse", path.join(dir, rel)]);
  assert.equal(parsed.status, 0, parsed.stderr);
  models[rel] = JSON.parse(parsed.stdout);
  for (const ext of [".mmd", ".md", ".puml"]) {
    const r = run(orvo, ["render", path.join(dir, rel), "-o", path.join(dir, rel + ext)]);
    assert.equal(r.status, 0, `${rel}${ext}: ${r.stderr}`);
  }
}

async function loadMermaid() {
  const dom = new JSDOM("<!doctype html><html><body></body></html>");
  globalThis.window = dom.window;
  globalThis.document = dom.window.document;
  const { default: mermaid } = await import("mermaid");
  mermaid.initialize({ startOnLoad: false });
  return mermaid;
}

test("mermaid parses every export and holds the model's elements and relationships", async () => {
  const mermaid = await loadMermaid();
  for (const [rel, model] of Object.entries(models)) {
    const text = fs.readFileSync(path.join(dir, rel + ".mmd"), "utf8");
    const md = fs.readFileSync(path.join(dir, rel + ".md"), "utf8");
    assert.equal(md, "```mermaid\n" + text + "```\n", rel);
    assert.deepEqual(await mermaid.parse(text), { diagramType: "c4", config: {} }, rel);
    const diagram = await mermaid.mermaidAPI.getDiagramFromText(text);
    const db = diagram.db;
    // Every box in its boundary ("global" is mermaid's top level).
    const shapes = db.getC4ShapeArray().map((s) => `${s.alias} in ${s.parentBoundary}`).sort();
    const boxes = model.elements
      .filter((e) => !e.isBoundary)
      .map((e) => `${e.id} in ${e.parent ?? "global"}`)
      .sort();
    assert.deepEqual(shapes, boxes, `${rel}: elements`);
    const boundaries = db.getBoundaries().map((b) => b.alias).filter((a) => a !== "global");
    assert.deepEqual(
      boundaries.sort(),
      model.elements.filter((e) => e.isBoundary).map((e) => e.id).sort(),
      `${rel}: boundaries`,
    );
    const rels = db
      .getRels()
      .map((r) => [r.from, r.to, r.label.text, r.techn?.text ?? "", r.tags?.text === "async"]);
    assert.deepEqual(
      rels,
      model.relationships.map((r) => [r.from, r.to, r.label, r.technology, r.style === "dashed"]),
      `${rel}: relationships`,
    );
    if (model.title) assert.equal(db.getTitle(), model.title, `${rel}: title`);
  }
});

test("plantuml draws every export without a syntax error", () => {
  const out = path.join(dir, "plantuml-svg");
  const files = Object.keys(models).map((rel) => path.join(dir, rel + ".puml"));
  const r = run("plantuml", ["-tsvg", "-nometadata", "-o", out, ...files], {
    env: { ...process.env, JAVA_TOOL_OPTIONS: "-Djava.awt.headless=true" },
  });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  assert.doesNotMatch(r.stdout + r.stderr, /Error line|Syntax Error/);
  for (const [rel, model] of Object.entries(models)) {
    const svgPath = path.join(out, path.basename(rel) + ".svg");
    const svg = fs.readFileSync(svgPath, "utf8");
    // PlantUML wraps long names over several text lines: compare without white space.
    const drawn = [...svg.matchAll(/<text[^>]*>([^<]*)<\/text>/g)]
      .map((m) => m[1])
      .join("")
      .replace(/\s+/g, "");
    for (const e of model.elements) {
      const shown = e.name.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
      assert.ok(drawn.includes(shown.replace(/\s+/g, "")), `${rel}: ${e.name} is drawn`);
    }
    const dashed = model.relationships.some((r) => r.style === "dashed");
    // Boundaries are dashed rectangles; a dashed line is a dashed path.
    assert.equal(/<path[^>]*stroke-dasharray/.test(svg), dashed, `${rel}: dashed lines`);
  }
});

test("orvo import reads each export back to the same model", () => {
  for (const [rel, model] of Object.entries(models)) {
    for (const ext of [".mmd", ".md", ".puml"]) {
      const back = path.join(dir, `${rel}${ext}.c4`);
      const r = run(orvo, ["import", path.join(dir, rel + ext), "-o", back]);
      assert.equal(r.status, 0, r.stderr);
      assert.equal(r.stderr, "", `${rel}${ext}: nothing skipped`);
      const again = JSON.parse(run(orvo, ["parse", back]).stdout);
      assert.deepEqual(again, { ...model, diagnostics: [] }, `${rel}${ext}`);
    }
  }
});
