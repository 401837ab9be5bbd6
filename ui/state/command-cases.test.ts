// The command table against the in-memory fake and against the real `orvo call`.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { Commands } from './commands';
import { COMMAND_CASES, fill, MTIME, type CommandCase } from './testing/command-cases';
import { FakeBackend } from './testing/fake-backend';

type Outcome = { ok: true; value: unknown } | { ok: false; error: string };

interface Runner {
  /** Creates the case's files in a fresh workspace; returns its root. */
  prepare(files: Record<string, string>): string;
  call(command: string, args: Record<string, unknown>): Promise<Outcome>;
  /** The text of a file, or null when the path does not exist. */
  read(path: string): string | null;
}

function expected(c: CommandCase, root: string): Outcome {
  if (c.error !== undefined) return { ok: false, error: fill(c.error, root) };
  const anyTime = (v: unknown): unknown =>
    v === MTIME
      ? expect.any(Number)
      : Array.isArray(v)
        ? v.map(anyTime)
        : v !== null && typeof v === 'object'
          ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, anyTime(x)]))
          : v;
  return { ok: true, value: anyTime(fill(c.result, root)) };
}

function runTable(runner: () => Runner): void {
  it.each(COMMAND_CASES.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const r = runner();
    const root = r.prepare(c.files ?? {});
    const outcome = await r.call(c.command, fill(c.args ?? {}, root));
    expect(outcome).toEqual(expected(c, root));
    for (const [rel, text] of Object.entries(c.after ?? {})) {
      expect([rel, r.read(`${root}/${rel}`)]).toEqual([rel, text]);
    }
  });
}

describe('the in-memory fake', () => {
  runTable(() => {
    const backend = new FakeBackend();
    const root = '/cases/ws';
    return {
      prepare(files) {
        backend.seed({ [root + '/']: '' });
        for (const [rel, text] of Object.entries(files)) backend.seed({ [`${root}/${rel}`]: text });
        return root;
      },
      call: (command, args) =>
        backend.invoke(command, args).then(
          (value) => ({ ok: true, value }),
          (error: string) => ({ ok: false, error }),
        ),
      read: (p) => backend.read(p) ?? null,
    };
  });
});

const built = fileURLToPath(new URL('../../build/orvo', import.meta.url));
const haveProgram = fs.existsSync(built);

describe.skipIf(!haveProgram)('the real backend through `orvo call`', () => {
  let home = '';
  let program = '';
  beforeAll(() => {
    // The program keeps its state file next to itself: give it a folder of its own.
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'orvo-cases-'));
    program = path.join(home, 'orvo');
    fs.copyFileSync(built, program);
    fs.chmodSync(program, 0o755);
  });
  afterAll(() => fs.rmSync(home, { recursive: true, force: true }));

  const orvoCall = (...args: string[]) =>
    spawnSync(program, ['call', ...args], { encoding: 'utf8', timeout: 20000 });

  runTable(() => ({
    prepare(files) {
      fs.rmSync(path.join(home, 'config', 'state.json'), { force: true });
      const root = fs.mkdtempSync(path.join(home, 'ws-'));
      for (const [rel, text] of Object.entries(files)) {
        const full = path.join(root, rel);
        if (rel.endsWith('/')) fs.mkdirSync(full, { recursive: true });
        else {
          fs.mkdirSync(path.dirname(full), { recursive: true });
          fs.writeFileSync(full, text);
        }
      }
      return root;
    },
    async call(command, args) {
      const run = orvoCall(command, JSON.stringify(args));
      return run.status === 0
        ? { ok: true, value: JSON.parse(run.stdout) }
        : { ok: false, error: run.stderr.trim() };
    },
    read: (p) => (fs.existsSync(p) ? fs.readFileSync(p, 'utf8') : null),
  }));

  it('names exactly the commands the UI wrapper calls', () => {
    const listed = orvoCall('--list').stdout.trim().split('\n').sort();
    const called: string[] = [];
    const recorder = new Commands({
      invoke: async (command: string) => void called.push(command) as never,
      listen: async () => () => {},
    });
    for (const name of Object.getOwnPropertyNames(Commands.prototype)) {
      if (name === 'constructor') continue;
      void (recorder as unknown as Record<string, (...a: unknown[]) => unknown>)[name]!(
        'x',
        'y',
        'z',
      );
    }
    expect(called.sort()).toEqual(listed);
  });
});
