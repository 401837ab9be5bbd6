// orvo site over a small workspace: every link and script resolves to a file of the site, each
// page is well-formed, two builds give the same bytes, drilldowns lead to their targets' pages,
// problems show on their pages and fail --strict.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { JSDOM } from "jsdom";
import { listFiles, orvo, root, run, tempDir, writeTree } from "./support.mjs";

const dir = tempDir();
const ws = path.join(dir, "My Workspace");
fs.mkdirSync(ws);
for (const name of fs.readdirSync(path.join(root, "examples")))
  fs.copyFileSync(path.join(root, "examples", name), path.join(ws, name));
writeTree(ws, {
  "index.c4": 'title The landscape\nsoftware_system shop "Shop"\ndrilldown shop -> online-shop.c4\n',
  "teams/billing/invoices & tax.c4":
    'title Invoices <&> tax\ncontainer inv "Invoicer"\ndrilldown inv -> ../../api.c4\n',
  "teams/broken.c4":
    'title Broken\ncontainer a "A"\ndirection sideways\ndrilldown a -> nowhere.c4\n',
  "teams/empty-folder/notes.txt": "not a diagram\n",
  ".hidden/secret.c4": 'person p "P"\n',
});

function build(out, ...extra) {
  return run(orvo, ["site", ws, "-o", out, ...extra]);
}

function parseXhtml(file) {
  const text = fs.readFileSync(file, "utf8");
  // Throws on anything that is not well-formed XML.
  return new JSDOM(text, { contentType: "application/xhtml+xml" }).window.document;
}

const out = path.join(dir, "site");
const first = build(out);

test("the site holds a page per diagram and an index per folder, and nothing hidden", () => {
  assert.equal(first.status, 0, first.stderr);
  assert.deepEqual(listFiles(out), [
    ".orvo-site",
    "api.c4.html",
    "assets/site.css",
    "assets/site.js",
    "index.c4.html",
    "index.html",
    "online-shop.c4.html",
    "order-service.c4.html",
    "search-index.js",
    "search-index.json",
    "teams/billing/index.html",
    "teams/billing/invoices & tax.c4.html",
    "teams/broken.c4.html",
    "teams/index.html",
  ]);
  assert.match(first.stderr, /teams\/broken\.c4:3: error: unknown direction "sideways"/);
  assert.match(first.stderr, /6 diagrams written to .*; 1 with problems/);
});

test("every page is well-formed and every link and script resolves to a file of the site", () => {
  const pages = listFiles(out).filter((f) => f.endsWith(".html"));
  for (const page of pages) {
    const doc = parseXhtml(path.join(out, page));
    const refs = [
      ...[...doc.querySelectorAll("[href]")].map((e) => e.getAttribute("href")),
      ...[...doc.querySelectorAll("[src]")].map((e) => e.getAttribute("src")),
    ];
    assert.ok(refs.length >= 3, page); // the stylesheet, the script, the breadcrumb
    for (const ref of refs) {
      const target = path.join(path.dirname(path.join(out, page)), decodeURIComponent(ref));
      assert.ok(fs.existsSync(target) && fs.statSync(target).isFile(), `${page}: ${ref}`);
    }
  }
});

test("drilldown links lead to the pages of their targets", () => {
  const links = (page) =>
    [...parseXhtml(path.join(out, page)).querySelectorAll("a.drill")].map((a) => [
      a.parentElement.closest("svg") ? a.querySelector("g").getAttribute("data-id") : null,
      a.getAttribute("href"),
    ]);
  assert.deepEqual(links("online-shop.c4.html"), [["api", "api.c4.html"]]);
  assert.deepEqual(links("api.c4.html"), [["orders", "order-service.c4.html"]]);
  assert.deepEqual(links("index.c4.html"), [["shop", "online-shop.c4.html"]]);
  assert.deepEqual(links("teams/billing/invoices & tax.c4.html"), [["inv", "../../api.c4.html"]]);
  // A target that is no diagram stays unlinked, and the page says so with the line.
  const broken = parseXhtml(path.join(out, "teams/broken.c4.html"));
  assert.equal(broken.querySelectorAll("a.drill").length, 0);
  const problems = [...broken.querySelectorAll(".problems li")].map((li) => li.textContent);
  assert.deepEqual(problems, [
    'error line 3 unknown direction "sideways"; expected one of LR, TB, RL, BT',
    'warning line 4 drilldown target "nowhere.c4" does not exist',
  ]);
  assert.ok(broken.querySelector(".viewport svg"), "the diagram is still drawn");
});

test("the index lists the folder tree with titles, and the search index the elements", () => {
  const index = parseXhtml(path.join(out, "index.html"));
  const items = [...index.querySelectorAll("main li")].map((li) =>
    li.classList.contains("folder") ? li.firstElementChild.textContent : li.textContent,
  );
  assert.deepEqual(items, [
    "teams/",
    "billing/",
    "Invoices <&> tax invoices & tax.c4",
    "Broken broken.c4 problems",
    "Order API - containers api.c4",
    "The landscape index.c4",
    "OLTP system context online-shop.c4",
    "Order Service - components order-service.c4",
  ]);
  // Each page's breadcrumb: the folders above it as links, then the page itself, once.
  const crumbsOf = (page) =>
    [...parseXhtml(path.join(out, page)).querySelector(".crumbs").children]
      .filter((e) => !e.classList.contains("sep"))
      .map((e) => (e.tagName === "a" ? [e.textContent, e.getAttribute("href")] : [e.textContent]));
  const crumbCases = {
    "index.html": [["My Workspace"]],
    "api.c4.html": [["My Workspace", "index.html"], ["api.c4"]],
    "teams/index.html": [["My Workspace", "../index.html"], ["teams"]],
    "teams/billing/index.html": [
      ["My Workspace", "../../index.html"],
      ["teams", "../../teams/index.html"],
      ["billing"],
    ],
    "teams/billing/invoices & tax.c4.html": [
      ["My Workspace", "../../index.html"],
      ["teams", "../../teams/index.html"],
      ["billing", "../../teams/billing/index.html"],
      ["invoices & tax.c4"],
    ],
  };
  for (const [page, crumbs] of Object.entries(crumbCases))
    assert.deepEqual(crumbsOf(page), crumbs, page);
  const search = JSON.parse(fs.readFileSync(path.join(out, "search-index.json"), "utf8"));
  const shop = search.diagrams.find((d) => d.path === "online-shop.c4");
  assert.equal(shop.page, "online-shop.c4.html");
  assert.deepEqual(shop.elements.slice(0, 3), ["Customer", "Online Shop", "Backend"]);
  assert.equal(
    search.diagrams.find((d) => d.title === "Invoices <&> tax").page,
    "teams/billing/invoices%20%26%20tax.c4.html",
  );
  const script = fs.readFileSync(path.join(out, "search-index.js"), "utf8");
  assert.equal(script, `window.orvoSearchIndex = ${JSON.stringify(search)};\n`);
});

test("two builds give the same bytes; a rebuild removes the pages of deleted diagrams", () => {
  const again = path.join(dir, "again");
  assert.equal(build(again).status, 0);
  const files = listFiles(out);
  assert.deepEqual(listFiles(again), files);
  for (const f of files)
    assert.ok(fs.readFileSync(path.join(out, f)).equals(fs.readFileSync(path.join(again, f))), f);

  fs.renameSync(path.join(ws, "teams/broken.c4"), path.join(dir, "broken.c4"));
  try {
    assert.equal(build(again).status, 0);
    assert.ok(!fs.existsSync(path.join(again, "teams/broken.c4.html")));
    assert.ok(fs.existsSync(path.join(again, "teams/billing/index.html")));
  } finally {
    fs.renameSync(path.join(dir, "broken.c4"), path.join(ws, "teams/broken.c4"));
  }
});

test("--strict fails on a diagram's problems; a folder of other files is never written into", () => {
  const strict = build(path.join(dir, "strict"), "--strict");
  assert.equal(strict.status, 1);
  assert.ok(fs.existsSync(path.join(dir, "strict/teams/broken.c4.html")), "still written");

  const other = path.join(dir, "other");
  writeTree(other, { "mine.txt": "keep me" });
  const refused = build(other);
  assert.equal(refused.status, 1);
  assert.match(refused.stderr, /holds files of its own and no site built by orvo/);
  assert.deepEqual(listFiles(other), ["mine.txt"]);
});
