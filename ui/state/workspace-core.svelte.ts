// The fields of the open workspace and the lookups over them; no operations. Every layer
// above reads and writes these fields; components see them read-only through the
// `WorkspaceStore`.

import { SvelteMap } from 'svelte/reactivity';
import { ChangeFeed } from './change-feed';
import { Commands } from './commands';
import { isPathInside } from './paths';
import { isDiffTab, type ConflictKind, type Tab } from './tab';
import { failureText, type Backend } from './backend';
import type {
  FileContent,
  FolderScanResult,
  GitOpResult,
  GitStatusWord,
  RepoInfo,
  TreeEntry,
} from './types';

export type GitOp = 'pull' | 'commit' | 'push';

export interface PendingGoto {
  path: string;
  line: number;
}

export interface LastGitOutput {
  op: GitOp;
  output: GitOpResult;
}

/** The fields whose changes the page's watchers follow. */
export type WatchedField = 'folder' | 'tabs' | 'activeTabPath' | 'singleTabMode' | 'conflicts';

/** The conflict map; every change of its size is reported to the store's watchers. */
class ConflictMap extends SvelteMap<string, ConflictKind> {
  constructor(private readonly feed: ChangeFeed<WatchedField>) {
    super();
  }

  #reporting<T>(run: () => T): T {
    const size = this.size;
    const result = run();
    if (this.size !== size) this.feed.notify('conflicts');
    return result;
  }
  override set(key: string, value: ConflictKind): this {
    return this.#reporting(() => super.set(key, value));
  }
  override delete(key: string): boolean {
    return this.#reporting(() => super.delete(key));
  }
  override clear(): void {
    this.#reporting(() => super.clear());
  }
}

/** The absolute path of every file and folder of a scanned tree. */
const treePathCache = new WeakMap<FolderScanResult, Set<string>>();
function treePaths(folder: FolderScanResult): Set<string> {
  let paths = treePathCache.get(folder);
  if (paths) return paths;
  paths = new Set();
  const root = folder.root;
  const walk = (entry: TreeEntry) => {
    paths!.add(entry.relative_path === '' ? root : `${root}/${entry.relative_path}`);
    if (entry.kind === 'directory') entry.children.forEach(walk);
  };
  walk(folder.tree);
  treePathCache.set(folder, paths);
  return paths;
}

export class WorkspaceCore {
  /** Reports changes of the watched fields once per transaction, after the change. */
  readonly changes = new ChangeFeed<WatchedField>();
  readonly cmd: Commands;

  #folder = $state.raw<FolderScanResult | null>(null);
  #tabs = $state.raw<Tab[]>([]);
  #activeTabPath = $state<string | null>(null);
  #singleTabMode = $state(false);

  loadingFolder = $state(false);
  error = $state<string | null>(null);
  pendingGoto = $state.raw<PendingGoto | null>(null);
  readonly conflicts = new ConflictMap(this.changes);
  /** Replaced whole by each refresh. */
  statuses = $state.raw<ReadonlyMap<string, GitStatusWord>>(new Map());
  repoInfo = $state.raw<RepoInfo | null>(null);
  /** The repository's git folders outside the workspace folder that the watcher watches. */
  gitFolders: readonly string[] = [];
  gitInProgress = $state<GitOp | null>(null);
  lastGitOutput = $state.raw<LastGitOutput | null>(null);
  /** The file the last export wrote, while its notice shows. */
  lastExport = $state<string | null>(null);
  readonly active = $derived(this.#tabs.find((t) => t.path === this.#activeTabPath) ?? null);

  /**
   * Counts the workspaces opened and closed. An answer that comes back under another count
   * than the one its request left under belongs to a workspace that is gone.
   */
  epoch = 0;

  constructor(backend: Backend) {
    this.cmd = new Commands(backend);
  }

  get folder(): FolderScanResult | null {
    return this.#folder;
  }
  set folder(value: FolderScanResult | null) {
    if (value === this.#folder) return;
    this.#folder = value;
    this.changes.notify('folder');
  }
  get tabs(): Tab[] {
    return this.#tabs;
  }
  set tabs(value: Tab[]) {
    if (value === this.#tabs) return;
    this.#tabs = value;
    this.changes.notify('tabs');
  }
  get activeTabPath(): string | null {
    return this.#activeTabPath;
  }
  set activeTabPath(value: string | null) {
    if (value === this.#activeTabPath) return;
    this.#activeTabPath = value;
    this.changes.notify('activeTabPath');
  }
  get singleTabMode(): boolean {
    return this.#singleTabMode;
  }
  set singleTabMode(value: boolean) {
    if (value === this.#singleTabMode) return;
    this.#singleTabMode = value;
    this.changes.notify('singleTabMode');
  }

  /** Reads a document; a failure puts its text in `error` and yields null. */
  async readOrReport(path: string): Promise<FileContent | null> {
    try {
      return await this.cmd.fileRead(path);
    } catch (e) {
      this.error = failureText(e);
      return null;
    }
  }

  /** Applies several field changes; watchers hear of them once, after the last. */
  change<T>(run: () => T): T {
    return this.changes.transaction(run);
  }

  findTab(path: string): Tab | undefined {
    return this.tabs.find((t) => t.path === path);
  }

  findDocumentTab(path: string): Tab | undefined {
    return this.tabs.find((t) => t.path === path && !isDiffTab(t));
  }

  /** Replaces every non-diff tab with the path by `update(tab)`; returns whether one existed. */
  updateDocumentTab(path: string, update: (tab: Tab) => Tab): boolean {
    let found = false;
    const next = this.tabs.map((t) => {
      if (t.path !== path || isDiffTab(t)) return t;
      found = true;
      return update(t);
    });
    if (found) this.tabs = next;
    return found;
  }

  /**
   * Removes the tab of the path without writing it. When it was active, its right
   * neighbour becomes active, else its left one, else none.
   */
  dropTab(path: string): void {
    const index = this.tabs.findIndex((t) => t.path === path);
    if (index < 0) return;
    this.change(() => {
      const wasActive = this.activeTabPath === path;
      this.tabs = this.tabs.filter((_, i) => i !== index);
      if (wasActive) this.activeTabPath = (this.tabs[index] ?? this.tabs[index - 1])?.path ?? null;
    });
  }

  isInsideWorkspace(path: string): boolean {
    return this.folder !== null && isPathInside(this.folder.root, path);
  }

  /** Whether the scanned tree holds the path, as a file or a folder. */
  inTree(path: string): boolean {
    return this.folder !== null && treePaths(this.folder).has(path);
  }
}
