// An in-memory backend that keeps the command contracts the stores rely on: one command
// at a time in arrival order, modification times that change on every write, `file_stat`
// null for missing paths, the backend's error texts, and scripted git answers.
//
// Commands run as soon as they arrive unless a hold stops the queue, so a test can catch
// the store between sending a command and getting its answer.

import type { Backend } from '../backend';
import { isDiagramFile } from '../paths';
import type {
  AppState,
  FileContent,
  FolderScanResult,
  GitDiffResult,
  GitOpResult,
  GitStatusEntry,
  RepoInfo,
  SearchHit,
  TreeEntry,
} from '../types';

type Entry = { kind: 'dir'; mtime: number } | { kind: 'file'; content: string; mtime: number };

interface QueuedCall {
  command: string;
  args: Record<string, unknown>;
  held: boolean;
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** A command call stopped at the head of the queue until released. */
export class Hold {
  #call: QueuedCall | null = null;
  #released = false;
  constructor(private readonly backend: FakeBackend) {}

  /** Whether the held command has been sent by the store. */
  get reached(): boolean {
    return this.#call !== null;
  }

  get args(): Record<string, unknown> {
    if (!this.#call) throw new Error('the held command has not been sent yet');
    return this.#call.args;
  }

  attach(call: QueuedCall): void {
    this.#call = call;
    call.held = !this.#released;
  }

  /** Lets the held command, and every command queued behind it, run. */
  release(): void {
    this.#released = true;
    if (this.#call) this.#call.held = false;
    this.backend.drain();
  }
}

const NOT_FOUND = 'No such file or directory (os error 2)';
const IS_A_DIRECTORY = 'Is a directory (os error 21)';

export const NOT_IN_REPO: RepoInfo = {
  in_repo: false,
  has_remote: false,
  branch: null,
  ahead: 0,
  behind: 0,
  dirty: false,
};

export const DEFAULT_STATE: AppState = {
  folder_path: null,
  open_tabs: [],
  active_tab_path: null,
  theme: 'light',
  view_mode: 'split',
  single_tab_mode: false,
  sidebar_width: 256,
  split_ratio: 0.5,
  export_background: 'theme',
  window: null,
};

/** The key of a path in the fake file system: the OS resolves "." and ".." segments. */
function norm(path: string): string {
  const out: string[] = [];
  for (const seg of path.replace(/\\/g, '/').split('/')) {
    if (seg === '.') continue;
    if (seg === '..' && out.length > 1) out.pop();
    else out.push(seg);
  }
  const p = out.join('/');
  return p.length > 1 && p.endsWith('/') ? p.slice(0, -1) : p;
}

function parentOf(path: string): string | null {
  const i = path.lastIndexOf('/');
  if (i < 0) return null;
  return i === 0 ? '/' : path.slice(0, i);
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The temporary sibling `file_write` goes through (its failures name it). */
function tempSibling(path: string): string {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  const dir = path.slice(0, path.length - name.length);
  return dot > 0 ? `${dir}${name.slice(0, dot)}.c4.tmp` : `${dir}${name}.c4.tmp`;
}

/** The argument keys every command requires, in the order the backend checks them. */
const REQUIRED_KEYS: Record<string, readonly string[]> = {
  folder_scan: ['path'],
  file_read: ['path'],
  file_write: ['path', 'content'],
  file_write_binary: ['path', 'data'],
  diagram_export: ['path', 'source', 'format', 'background'],
  file_stat: ['path'],
  file_create: ['path'],
  folder_create: ['path'],
  path_delete: ['path'],
  path_rename: ['from', 'to'],
  files_search: ['root', 'query', 'caseSensitive'],
  watcher_start: ['path'],
  watcher_stop: [],
  state_load: [],
  state_save: ['state'],
  git_status: ['path'],
  git_diff: ['path'],
  git_revert: ['path'],
  git_repo_info: ['path'],
  git_pull: ['path'],
  git_commit: ['path', 'message'],
  git_push: ['path'],
};

/** Arguments the backend hands to the system as paths. */
const PATH_KEYS = new Set(['path', 'from', 'to', 'root']);

/** Why the backend refuses a path argument, or null: a NUL would cut the path short and a
 *  relative one would depend on where the program runs. Drive-letter paths count as absolute,
 *  as on the platform the fake's workspace folder stands for. */
function pathRefusal(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  if (value.includes('\0')) return 'the path contains U+0000';
  const p = value.replace(/\\/g, '/');
  if (p.startsWith('/') || /^[A-Za-z]:\//.test(p)) return null;
  return `expected an absolute path, got ${JSON.stringify(p)}`;
}

export class FakeBackend implements Backend {
  readonly entries = new Map<string, Entry>();
  readonly calls: Call[] = [];
  #queue: QueuedCall[] = [];
  #holds: Array<{
    command: string;
    match?: (args: Record<string, unknown>) => boolean;
    hold: Hold;
  }> = [];
  #failures: Array<{
    command: string;
    text: string;
    match?: (args: Record<string, unknown>) => boolean;
  }> = [];
  #listeners = new Map<string, Set<(payload: unknown) => void>>();
  #clock = 1_700_000_000_000;

  /** Git: the working tree's status entries, the repository facts and HEAD's file contents. */
  gitStatus: GitStatusEntry[] = [];
  repoInfo: RepoInfo = NOT_IN_REPO;
  repoRoot: string | null = null;
  readonly head = new Map<string, string>();
  gitOps: Record<'pull' | 'push' | 'commit', (args: Record<string, unknown>) => GitOpResult> = {
    pull: () => ({ success: true, stdout: 'Already up to date.\n', stderr: '' }),
    push: () => ({ success: true, stdout: '', stderr: '' }),
    commit: () => ({ success: true, stdout: '[main 1a2b3c4] commit\n', stderr: '' }),
  };

  /** The state file; null means there is none. */
  state: Partial<AppState> | null = null;
  watched: string | null = null;
  /**
   * When on, changes made through the commands inside the watched folder are reported like
   * the real watcher does: one batch 200 ms after the last change, a write showing as its
   * temporary sibling's creation and its rename over the target.
   */
  simulateWatcher = false;
  #watchBatch: Array<{ path: string; kind: 'modify' | 'remove' | 'rename' }> = [];
  #watchTimer: ReturnType<typeof setTimeout> | null = null;

  // ---- seeding and outside changes ----

  /** Creates folders and files; a key ending in "/" is a folder. */
  seed(files: Record<string, string>): this {
    for (const [path, content] of Object.entries(files)) {
      if (path.endsWith('/')) this.#mkdirs(norm(path));
      else this.#writeFile(norm(path), content, true);
    }
    return this;
  }

  /** Another program writes the file (no event is sent; see `emitFsChange`). */
  writeOutside(path: string, content: string): number {
    return this.#writeFile(norm(path), content, true);
  }

  /** Another program only touches the file's modification time. */
  touchOutside(path: string): number {
    const e = this.entries.get(norm(path));
    if (!e) throw new Error(`no such entry ${path}`);
    e.mtime = this.#tick();
    return e.mtime;
  }

  deleteOutside(path: string): void {
    this.#remove(norm(path));
  }

  read(path: string): string | undefined {
    const e = this.entries.get(norm(path));
    return e?.kind === 'file' ? e.content : undefined;
  }

  exists(path: string): boolean {
    return this.entries.has(norm(path));
  }

  mtime(path: string): number | undefined {
    return this.entries.get(norm(path))?.mtime;
  }

  // ---- controlling the command queue ----

  /** Holds the next call of the command (matching `match`, when given) at the queue's head. */
  hold(command: string, match?: (args: Record<string, unknown>) => boolean): Hold {
    const hold = new Hold(this);
    this.#holds.push({ command, match, hold });
    return hold;
  }

  /** Makes the next call of the command (matching `match`) reject with the text. */
  failNext(
    command: string,
    text: string,
    match?: (args: Record<string, unknown>) => boolean,
  ): void {
    this.#failures.push({ command, text, match });
  }

  callsOf(command: string): Call[] {
    return this.calls.filter((c) => c.command === command);
  }

  writesTo(path: string): string[] {
    return this.callsOf('file_write')
      .filter((c) => c.args.path === path)
      .map((c) => c.args.content as string);
  }

  // ---- events ----

  emit(event: string, payload: unknown): void {
    for (const handler of this.#listeners.get(event) ?? []) handler(payload);
  }

  emitFsChange(...paths: string[]): void {
    this.emit(
      'workspace:fs-change',
      paths.map((path) => ({ path, kind: 'modify' })),
    );
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
    const set = this.#listeners.get(event) ?? new Set();
    this.#listeners.set(event, set);
    const h = handler as (payload: unknown) => void;
    set.add(h);
    return () => set.delete(h);
  }

  // ---- the command surface ----

  invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ command, args });
    return new Promise<T>((resolve, reject) => {
      const call: QueuedCall = {
        command,
        args,
        held: false,
        resolve: resolve as (v: unknown) => void,
        reject,
      };
      const i = this.#holds.findIndex((h) => h.command === command && (!h.match || h.match(args)));
      if (i >= 0) this.#holds.splice(i, 1)[0]!.hold.attach(call);
      this.#queue.push(call);
      this.drain();
    });
  }

  drain(): void {
    while (this.#queue.length > 0 && !this.#queue[0]!.held) {
      const call = this.#queue.shift()!;
      try {
        const result = this.#execute(call.command, call.args);
        this.#watch(call.command, call.args);
        call.resolve(result);
      } catch (e) {
        call.reject(e);
      }
    }
  }

  /** The real watcher's report of a command's change, batched 200 ms after the last one. */
  #watch(command: string, args: Record<string, unknown>): void {
    if (!this.simulateWatcher || this.watched === null) return;
    const inside = (p: unknown) => typeof p === 'string' && norm(p).startsWith(this.watched + '/');
    const items = this.#watchBatch;
    const path = typeof args.path === 'string' ? norm(args.path) : '';
    if (command === 'file_write' && inside(path)) {
      const tmp = tempSibling(path);
      items.push({ path: tmp, kind: 'modify' }, { path: tmp, kind: 'rename' });
      items.push({ path, kind: 'rename' });
    } else if ((command === 'file_create' || command === 'folder_create') && inside(path)) {
      items.push({ path, kind: 'modify' });
    } else if (command === 'path_delete' && inside(path)) {
      items.push({ path, kind: 'remove' });
    } else if (command === 'path_rename' && inside(args.from)) {
      items.push({ path: norm(args.from as string), kind: 'rename' });
      items.push({ path: norm(args.to as string), kind: 'rename' });
    } else {
      return;
    }
    if (this.#watchTimer !== null) clearTimeout(this.#watchTimer);
    this.#watchTimer = setTimeout(() => {
      this.#watchTimer = null;
      const batch = this.#watchBatch;
      this.#watchBatch = [];
      this.emit('workspace:fs-change', batch);
    }, 200);
  }

  #execute(command: string, args: Record<string, unknown>): unknown {
    const f = this.#failures.findIndex((x) => x.command === command && (!x.match || x.match(args)));
    if (f >= 0) throw this.#failures.splice(f, 1)[0]!.text;
    const required = REQUIRED_KEYS[command];
    if (required === undefined) throw `command ${command} not found`;
    for (const key of required) {
      if (args[key] === undefined) {
        throw `invalid args \`${key}\` for command \`${command}\`: command ${command} missing required key ${key}`;
      }
      const refusal = PATH_KEYS.has(key) ? pathRefusal(args[key]) : null;
      if (refusal !== null) throw `invalid args \`${key}\` for command \`${command}\`: ${refusal}`;
    }
    const path = typeof args.path === 'string' ? args.path : '';
    switch (command) {
      case 'folder_scan':
        return this.#folderScan(path);
      case 'file_read':
        return this.#fileRead(path);
      case 'file_write':
        return this.#fileWrite(path, args.content as string);
      case 'file_write_binary':
        return this.#fileWriteBinary(path, String.fromCharCode(...(args.data as Iterable<number>)));
      case 'diagram_export':
        return this.#diagramExport(path, args);
      case 'file_stat':
        return this.entries.get(norm(path))?.mtime ?? null;
      case 'file_create':
        return this.#fileCreate(path);
      case 'folder_create':
        if (this.entries.has(norm(path))) throw `file already exists: ${path}`;
        this.#mkdirs(norm(path));
        return null;
      case 'path_delete':
        if (!this.entries.has(norm(path))) throw `io error reading ${path}: ${NOT_FOUND}`;
        this.#remove(norm(path));
        return null;
      case 'path_rename':
        return this.#rename(args.from as string, args.to as string);
      case 'files_search':
        return this.#search(
          args.root as string,
          args.query as string,
          args.caseSensitive as boolean,
        );
      case 'watcher_start':
        if (this.entries.get(norm(path))?.kind !== 'dir') {
          throw `watcher watch(${path}) failed: ${NOT_FOUND}`;
        }
        this.watched = norm(path);
        // The repository's ".git" when the folder lies below its top.
        return {
          git_folders:
            this.#inRepo(path) && norm(path) !== this.repoRoot ? [`${this.repoRoot}/.git`] : [],
        };
      case 'watcher_stop':
        this.watched = null;
        return null;
      case 'state_load':
        return { ...DEFAULT_STATE, ...structuredClone(this.state ?? {}) };
      case 'state_save':
        this.state = structuredClone(args.state as AppState);
        return null;
      case 'git_status':
        return structuredClone(this.gitStatus);
      case 'git_repo_info':
        return { ...this.repoInfo };
      case 'git_diff':
        return this.#gitDiff(path);
      case 'git_revert':
        return this.#gitRevert(path);
      case 'git_pull':
        return this.gitOps.pull(args);
      case 'git_push':
        return this.gitOps.push(args);
      case 'git_commit':
        return this.gitOps.commit(args);
      default:
        throw `command ${command} not found`;
    }
  }

  // ---- file system ----

  #tick(): number {
    this.#clock = Math.max(this.#clock + 1, Date.now());
    return this.#clock;
  }

  #mkdirs(path: string): void {
    const parent = parentOf(path);
    if (parent !== null && parent !== path && !this.entries.has(parent)) this.#mkdirs(parent);
    if (!this.entries.has(path)) this.entries.set(path, { kind: 'dir', mtime: this.#tick() });
  }

  #writeFile(path: string, content: string, makeParents: boolean): number {
    const parent = parentOf(path);
    if (parent !== null && makeParents) this.#mkdirs(parent);
    const mtime = this.#tick();
    this.entries.set(path, { kind: 'file', content, mtime });
    return mtime;
  }

  #remove(path: string): void {
    for (const key of [...this.entries.keys()]) {
      if (key === path || key.startsWith(path + '/')) this.entries.delete(key);
    }
  }

  #fileRead(path: string): FileContent {
    const e = this.entries.get(norm(path));
    if (!e) throw `io error reading ${path}: ${NOT_FOUND}`;
    if (e.kind === 'dir') throw `io error reading ${path}: ${IS_A_DIRECTORY}`;
    return { content: e.content, mtime_ms: e.mtime };
  }

  #fileWrite(path: string, content: string): number {
    const p = norm(path);
    const parent = parentOf(p);
    if (parent !== null && this.entries.get(parent)?.kind !== 'dir') {
      throw `io error reading ${tempSibling(path)}: ${NOT_FOUND}`;
    }
    if (this.entries.get(p)?.kind === 'dir') throw `io error reading ${path}: ${IS_A_DIRECTORY}`;
    return this.#writeFile(p, content, false);
  }

  /** Written in place, creating the missing folders first. */
  /** The fake cannot draw: it checks the choices as the backend does and writes a stand-in. */
  #diagramExport(path: string, args: Record<string, unknown>): null {
    const refuse = (key: string, reason: string) =>
      `invalid args \`${key}\` for command \`diagram_export\`: ${reason}`;
    const format = String(args.format);
    if (!['svg', 'png', 'pdf'].includes(format))
      throw refuse('format', 'expected one of svg, png, pdf');
    if (!['theme', 'white', 'transparent'].includes(String(args.background)))
      throw refuse('background', 'expected one of theme, white, transparent');
    const about = `${format} picture over ${String(args.background)} of ${String(args.source).length} bytes`;
    return this.#fileWriteBinary(path, about);
  }

  #fileWriteBinary(path: string, content: string): null {
    const p = norm(path);
    const parent = parentOf(p);
    if (parent !== null) this.#mkdirs(parent);
    if (this.entries.get(p)?.kind === 'dir') throw `io error reading ${path}: ${IS_A_DIRECTORY}`;
    this.#writeFile(p, content, false);
    return null;
  }

  #fileCreate(path: string): null {
    if (this.entries.has(norm(path))) throw `file already exists: ${path}`;
    this.#writeFile(norm(path), '', true);
    return null;
  }

  #rename(from: string, to: string): null {
    const f = norm(from);
    const t = norm(to);
    if (this.entries.has(t)) throw `file already exists: ${to}`;
    if (!this.entries.has(f)) throw `io error reading ${from}: ${NOT_FOUND}`;
    const parent = parentOf(t);
    if (parent !== null) this.#mkdirs(parent);
    for (const [key, entry] of [...this.entries]) {
      if (key !== f && !key.startsWith(f + '/')) continue;
      this.entries.delete(key);
      this.entries.set(t + key.slice(f.length), entry);
    }
    return null;
  }

  #folderScan(path: string): FolderScanResult {
    const root = norm(path);
    if (this.entries.get(root)?.kind !== 'dir') {
      throw `path is not a directory: ${path.replace(/\\/g, '/')}`;
    }
    const rootText = path.replace(/\\/g, '/');
    const build = (dir: string, rel: string): TreeEntry[] => {
      const children = [...this.entries.keys()]
        .filter((k) => parentOf(k) === dir && k !== dir)
        .map(baseName)
        .filter((n) => !n.startsWith('.'))
        .sort((a, b) => {
          const [x, y] = [a.toLowerCase(), b.toLowerCase()];
          return x < y ? -1 : x > y ? 1 : 0;
        });
      const dirs: TreeEntry[] = [];
      const files: TreeEntry[] = [];
      for (const name of children) {
        const full = `${dir}/${name}`;
        const relPath = rel === '' ? name : `${rel}/${name}`;
        if (this.entries.get(full)!.kind === 'dir') {
          dirs.push({
            kind: 'directory',
            name,
            relative_path: relPath,
            children: build(full, relPath),
          });
        } else if (isDiagramFile(name)) {
          files.push({
            kind: 'file',
            name: name.slice(0, name.lastIndexOf('.')),
            relative_path: relPath,
            absolute_path: `${rootText}/${relPath}`,
          });
        }
      }
      return [...dirs, ...files];
    };
    return {
      root: rootText,
      tree: {
        kind: 'directory',
        name: baseName(root),
        relative_path: '',
        children: build(root, ''),
      },
      truncated: false,
    };
  }

  #search(root: string, query: string, caseSensitive: boolean): SearchHit[] {
    if (query === '') return [];
    const r = norm(root);
    if (this.entries.get(r)?.kind !== 'dir') throw `path is not a directory: ${r}`;
    const needle = caseSensitive ? query : query.toLowerCase();
    const hits: SearchHit[] = [];
    for (const [key, e] of [...this.entries].sort(([a], [b]) => (a < b ? -1 : 1))) {
      if (e.kind !== 'file' || !key.startsWith(r + '/') || !isDiagramFile(key)) continue;
      // Hidden files and folders are not searched, like the tree does not show them.
      if (
        key
          .slice(r.length + 1)
          .split('/')
          .some((seg) => seg.startsWith('.'))
      )
        continue;
      e.content.split('\n').forEach((line, i) => {
        const at = (caseSensitive ? line : line.toLowerCase()).indexOf(needle);
        if (at < 0) return;
        hits.push({
          path: key,
          relative_path: key.slice(r.length + 1),
          line: i + 1,
          column: at + 1,
          preview: line.trimEnd(),
        });
      });
    }
    return hits;
  }

  // ---- git ----

  #inRepo(path: string): boolean {
    return this.repoRoot !== null && (norm(path) + '/').startsWith(this.repoRoot + '/');
  }

  #gitDiff(path: string): GitDiffResult {
    if (!this.#inRepo(path)) throw `path is not in any git repository: ${path}`;
    const head = this.head.get(norm(path)) ?? '';
    const e = this.entries.get(norm(path));
    const working = e?.kind === 'file' ? e.content : '';
    const rel = norm(path).slice(this.repoRoot!.length + 1);
    const unified =
      head === working
        ? ''
        : `diff --git a/${rel} b/${rel}\n` +
          head
            .split('\n')
            .map((l) => `-${l}\n`)
            .join('') +
          working
            .split('\n')
            .map((l) => `+${l}\n`)
            .join('');
    return { unified, head_source: head, working_source: working };
  }

  #gitRevert(path: string): null {
    if (!this.#inRepo(path)) throw `path is not in any git repository: ${path}`;
    const head = this.head.get(norm(path));
    if (head === undefined) {
      throw (
        `git error: the path '${baseName(norm(path))}' does not exist in the given tree; ` +
        'class=Tree (14); code=NotFound (-3)'
      );
    }
    this.#writeFile(norm(path), head, true);
    return null;
  }
}
