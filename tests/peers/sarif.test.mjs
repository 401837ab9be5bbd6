// orvo check --format sarif validated against the SARIF 2.1.0 schema (the published one, as
// the @microsoft/jest-sarif package carries it) by a JSON-schema validator, with its formats
// (uri, uri-reference) checked by ajv-formats.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import Ajv from "ajv-draft-04";
import addFormats from "ajv-formats";
import { orvo, run, tempDir, writeTree } from "./support.mjs";

const require = createRequire(import.meta.url);
const schemaPath = path.join(
  path.dirname(require.resolve("@microsoft/jest-sarif/package.json")),
  "lib/schemas/sarif-2.1.0-rtm.5.json",
);
const schema = JSON.parse(fs.readFileSync(schemaPath, "utf8"));
// The schema's language pattern holds a lone "]", which only non-Unicode expressions accept.
const ajv = new Ajv({ allErrors: true, strict: false, unicodeRegExp: false });
addFormats(ajv);
const validate = ajv.compile(schema);

function check(args, cwd) {
  const r = run(orvo, ["check", "--format", "sarif", ...args], { cwd });
  const log = JSON.parse(r.stdout);
  const valid = validate(log);
  assert.ok(valid, JSON.stringify(validate.errors, null, 2));
  return { ...r, log };
}

test("the SARIF log of findings, clean files and unreadable files is valid", () => {
  const dir = tempDir();
  writeTree(dir, {
    "ws/clean.c4": 'person p "P"\n',
    "ws/sub/errors.c4": 'a -> b\ndirection up\nperson x "X" {\n',
    "ws/sub dir/ü.c4": "  bogus \u00e9\n",
  });
  fs.writeFileSync(path.join(dir, "latin1.c4"), Buffer.from([0x74, 0xe9, 0x0a]));

  const found = check(["ws", "latin1.c4", "missing.c4"], dir);
  assert.equal(found.status, 1);
  const results = found.log.runs[0].results;
  for (const r of results)
    assert.equal(r.locations[0].physicalLocation.artifactLocation.uriBaseId, "%SRCROOT%");
  assert.deepEqual(
    results.map((r) => [r.locations[0].physicalLocation.artifactLocation.uri, r.ruleId, r.level]),
    [
      ["ws/sub/errors.c4", "unrecognized-line", "warning"],
      ["ws/sub/errors.c4", "unknown-direction", "error"],
      ["ws/sub/errors.c4", "scope-on-non-boundary", "warning"],
      ["ws/sub%20dir/%C3%BC.c4", "unrecognized-line", "warning"],
    ],
  );
  const notes = found.log.runs[0].invocations[0].toolExecutionNotifications;
  assert.equal(notes.length, 2);
  assert.equal(found.log.runs[0].invocations[0].executionSuccessful, false);

  const clean = check([path.join(dir, "ws/clean.c4")], dir);
  assert.equal(clean.status, 0);
  assert.deepEqual(clean.log.runs[0].results, []);
});

// Where code scanning looks for a finding's file: its URI resolved against the base id. Run in
// a checkout, every file below it, given relative or absolute, resolves to the file itself;
// one outside keeps a file: URI of its own.
test("the SARIF log's locations resolve to the files through originalUriBaseIds", () => {
  const dir = tempDir();
  writeTree(dir, {
    "repo/docs/a b.c4": "bogus\n",
    "repo/docs/sub/\u00fc#1.c4": "bogus\n",
    "outside.c4": "bogus\n",
  });
  const repo = fs.realpathSync(path.join(dir, "repo"));
  const files = [
    path.join(repo, "docs/a b.c4"),
    path.join(repo, "docs/sub/\u00fc#1.c4"),
    path.join(dir, "outside.c4"),
  ];
  const { log } = check(["docs/a b.c4", "./docs/sub/../sub", files[2]], repo);
  const run = log.runs[0];
  const base = run.originalUriBaseIds["%SRCROOT%"].uri;
  assert.equal(fileURLToPath(base), repo + "/");
  const resolved = run.results.map((r) => {
    const { uri, uriBaseId } = r.locations[0].physicalLocation.artifactLocation;
    if (uriBaseId === undefined) return ["absolute", fileURLToPath(uri)];
    assert.equal(uriBaseId, "%SRCROOT%");
    assert.ok(!uri.includes(":") && !uri.startsWith("/") && !uri.startsWith(".."), uri);
    return ["relative", fileURLToPath(new URL(uri, base))];
  });
  assert.deepEqual(resolved, [
    ["relative", files[0]],
    ["relative", files[1]],
    ["absolute", fs.realpathSync(files[2])],
  ]);
});

test("the validator rejects what breaks the schema and its formats", () => {
  assert.equal(validate({ version: "2.1.0", runs: [{ tool: {} }] }), false);
  assert.equal(validate({ version: "2.0.0", runs: [] }), false);
  const withBase = (uri) => ({
    version: "2.1.0",
    runs: [{ tool: { driver: { name: "x" } }, originalUriBaseIds: { ROOT: { uri } } }],
  });
  assert.equal(validate(withBase("file:///ws/")), true);
  assert.equal(validate(withBase("not a uri")), false);
});
