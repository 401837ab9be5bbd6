// What the peer tests share: the program, temp folders, and running a tool.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const orvo = path.join(root, "build/orvo");

if (!fs.existsSync(orvo)) throw new Error(`${orvo} is missing; run make build`);

/** A fresh temp folder, removed when the process ends. */
export function tempDir(prefix = "orvo-peers-") {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

/** Runs a program and returns its status and output. */
export function run(program, args, options = {}) {
  const r = spawnSync(program, args, { encoding: "utf8", maxBuffer: 1 << 28, ...options });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

/** Writes files given as {relative path: text} under `dir`. */
export function writeTree(dir, files) {
  for (const [rel, text] of Object.entries(files)) {
    const file = path.join(dir, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
}

/** Every file below `dir`, relative, sorted. */
export function listFiles(dir) {
  const out = [];
  const walk = (rel) => {
    for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
      const r = rel ? `${rel}/${e.name}` : e.name;
      if (e.isDirectory()) walk(r);
      else out.push(r);
    }
  };
  walk("");
  return out.sort();
}

/** The diagrams the exports are checked on: the examples, generated ones, and a few that
 * use every part of the language. */
export function sampleDiagrams() {
  const files = {};
  for (const name of fs.readdirSync(path.join(root, "examples")).sort())
    files[`examples/${name}`] = fs.readFileSync(path.join(root, "examples", name), "utf8");
  const generated = path.join(root, "core/tests/data/layout");
  // A few sizes; the core's own round-trip test reads every generated diagram.
  for (const size of [5, 15, 30, 75, 150]) {
    const name = `gen-${size}-1.c4`;
    files[`generated/${name}`] = fs.readFileSync(path.join(generated, name), "utf8");
  }
  files["hand/every-type.c4"] = [
    "title Every type",
    "direction RL",
    "scale 75%",
    'person u "User" "Browser" "Buys things"',
    'software_system s "Shop" "" "Sells"',
    'external_system x "Payments" "Stripe"',
    'boundary b "Backend" "Kubernetes" "Runs the shop" {',
    '  container api "API"',
    '  boundary inner "Inner" {',
    '    component c "Pricing" "Go" "Prices"',
    '    database db "" "Postgres"',
    "  }",
    "}",
    'u -> s ""',
    's -> api "calls" async',
    'api -> db "reads" "SQL" async',
    'c -> x "charges" "REST"',
    "drilldown api -> api.c4",
    "",
  ].join("\n");
  files["hand/bottom-up.c4"] =
    'direction BT\nperson p "P"\nsoftware_system s "S"\np -> s "uses"\n';
  return files;
}
