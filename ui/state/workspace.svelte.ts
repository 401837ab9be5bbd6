// The one store of the open workspace: its folder, tabs, conflicts, git data and the
// current error. Tab, conflict, drilldown, persistence and git operations live in their
// own modules and are exposed here as the store's methods.

import { SvelteMap } from 'svelte/reactivity';
import { failureText, type Backend } from './backend';
import { ChangeFeed } from './change-feed';
import { Commands } from './commands';
import * as conflicts from './conflicts';
import * as documents from './documents';
import * as drilldown from './drilldown';
import * as git from './git-actions';
import {
  checkName,
  childPath,
  fileAndTabName,
  isPathInside,
  normalisePath,
  withC4Extension,
  displayName,
} from './paths';
import * as persistence from './persistence';
import type { Prompter } from './prompt-queue.svelte';
import { isDiffTab, isDirty, type ConflictKind, type Tab } from './tab';
import * as tabs from './tabs';
import type {
  AppState,
  FolderScanResult,
  FsChangeEvent,
  GitOpResult,
  GitStatusWord,
  RepoInfo,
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

/** An autosave timer; its path moves with a rename so the write lands under the new name. */
export interface PendingWrite {
  path: string;
  timer: ReturnType<typeof setTimeout>;
}

/** The fields whose changes the page's watchers follow. */
export type WatchedField = 'folder' | 'tabs' | 'activeTabPath' | 'singleTabMode' | 'conflicts';

/** The conflict map; every change of its size is reported to the store's watchers. */
class ConflictMap extends SvelteMap<string, ConflictKind> {
  feed: ChangeFeed<WatchedField> | undefined;

  #reporting<T>(run: () => T): T {
    const size = this.size;
    const result = run();
    if (this.size !== size) this.feed?.notify('conflicts');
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

export class WorkspaceStore {
  /** Reports changes of the watched fields, after the change. */
  readonly changes = new ChangeFeed<WatchedField>();

  #folder = $state.raw<FolderScanResult | null>(null);
  #tabs = $state.raw<Tab[]>([]);
  #activeTabPath = $state<string | null>(null);
  #singleTabMode = $state(false);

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

  loadingFolder = $state(false);
  error = $state<string | null>(null);
  pendingGoto = $state.raw<PendingGoto | null>(null);
  readonly conflicts = new ConflictMap();
  statuses = $state.raw(new SvelteMap<string, GitStatusWord>());
  repoInfo = $state.raw<RepoInfo | null>(null);
  gitInProgress = $state<GitOp | null>(null);
  lastGitOutput = $state.raw<LastGitOutput | null>(null);
  active = $derived(this.tabs.find((t) => t.path === this.activeTabPath) ?? null);

  // Plain fields: bookkeeping that nothing renders.
  promptInflight = false;
  treeRefreshTimer: ReturnType<typeof setTimeout> | null = null;
  pendingWrites = new Map<string, PendingWrite>();
  /** The flush of each path now under way; a later flush of the same path waits for it. */
  flushesInFlight = new Map<string, Promise<void>>();

  readonly cmd: Commands;

  constructor(
    backend: Backend,
    readonly prompts: Prompter,
  ) {
    this.cmd = new Commands(backend);
    this.conflicts.feed = this.changes;
  }

  // ---- helpers shared by the operation modules ----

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

  // ---- workspace operations ----

  async openFolder(path: string): Promise<void> {
    this.loadingFolder = true;
    this.error = null;
    try {
      let result: FolderScanResult;
      try {
        result = await this.cmd.folderScan(path);
      } catch (e) {
        this.error = failureText(e);
        return;
      }
      this.folder = result;
      this.tabs = [];
      this.activeTabPath = null;
      this.conflicts.clear();
      void this.refreshStatuses();
      try {
        await this.cmd.watcherStart(result.root);
      } catch (e) {
        console.error('watcher start failed:', e);
      }
    } finally {
      this.loadingFolder = false;
    }
  }

  async closeWorkspace(): Promise<void> {
    try {
      await this.cmd.watcherStop();
    } catch (e) {
      console.error('watcher stop failed:', e);
    }
    await this.flushAll();
    this.folder = null;
    this.tabs = [];
    this.activeTabPath = null;
    this.statuses.clear();
    this.conflicts.clear();
    this.repoInfo = null;
    this.error = null;
  }

  async refreshFolder(): Promise<void> {
    const folder = this.folder;
    if (!folder) return;
    let result: FolderScanResult;
    try {
      result = await this.cmd.folderScan(folder.root);
    } catch (e) {
      this.error = 'Folder scan failed: ' + failureText(e);
      return;
    }
    this.folder = result;
    void this.refreshStatuses();
  }

  async createFile(parentRelative: string, name: string): Promise<void> {
    this.error = null;
    const folder = this.folder;
    if (!folder) {
      this.error = 'No workspace open.';
      return;
    }
    const checked = checkName(name, 'file');
    if (!checked.ok) {
      this.error = checked.message;
      return;
    }
    const { fileName, tabName } = fileAndTabName(checked.name);
    const path = childPath(folder.root, parentRelative, fileName);
    try {
      await this.cmd.fileCreate(path);
      await this.cmd.fileWrite(path, `title ${tabName}\n`);
    } catch (e) {
      this.error = failureText(e);
      return;
    }
    await this.refreshFolder();
    await this.openFile(path, tabName, { preview: false });
  }

  async createFolder(parentRelative: string, name: string): Promise<void> {
    this.error = null;
    const folder = this.folder;
    if (!folder) {
      this.error = 'No workspace open.';
      return;
    }
    const checked = checkName(name, 'folder');
    if (!checked.ok) {
      this.error = checked.message;
      return;
    }
    try {
      await this.cmd.folderCreate(childPath(folder.root, parentRelative, checked.name));
    } catch (e) {
      this.error = failureText(e);
      return;
    }
    await this.refreshFolder();
  }

  async renameFile(oldPath: string, newName: string): Promise<void> {
    this.error = null;
    if (!this.folder) {
      this.error = 'No workspace open.';
      return;
    }
    const checked = checkName(newName, 'file');
    if (!checked.ok) {
      this.error = checked.message;
      return;
    }
    const { fileName, tabName } = fileAndTabName(checked.name);
    const from = normalisePath(oldPath);
    const slash = from.lastIndexOf('/');
    if (slash < 0) {
      this.error = 'Invalid path: ' + from;
      return;
    }
    const to = from.slice(0, slash + 1) + fileName;
    if (to === from) return;

    await this.flushPath(from);
    try {
      await this.cmd.pathRename(from, to);
    } catch (e) {
      this.error = failureText(e);
      return;
    }
    const mtime = await this.cmd.fileStat(to);

    this.tabs = this.tabs.map((t) =>
      t.path === from && !isDiffTab(t) ? { ...t, path: to, name: tabName, mtime } : t,
    );
    if (this.activeTabPath === from) this.activeTabPath = to;
    this.conflicts.delete(from);
    documents.movePendingWrite(this, from, to);
    await this.refreshFolder();
  }

  async renameFolder(oldPath: string, newName: string): Promise<void> {
    this.error = null;
    if (!this.folder) {
      this.error = 'No workspace open.';
      return;
    }
    const checked = checkName(newName, 'folder');
    if (!checked.ok) {
      this.error = checked.message;
      return;
    }
    const from = normalisePath(oldPath);
    const slash = from.lastIndexOf('/');
    if (slash < 0) {
      this.error = 'Invalid path: ' + from;
      return;
    }
    const to = from.slice(0, slash) + '/' + checked.name;
    if (to === from) return;
    const oldPrefix = from + '/';
    const newPrefix = to + '/';
    const moved = (p: string) => newPrefix + p.slice(oldPrefix.length);

    for (const t of this.tabs.filter((t) => !isDiffTab(t) && t.path.startsWith(oldPrefix))) {
      await this.flushPath(t.path);
    }
    try {
      await this.cmd.pathRename(from, to);
    } catch (e) {
      this.error = failureText(e);
      return;
    }

    this.tabs = this.tabs.map((t) =>
      !isDiffTab(t) && t.path.startsWith(oldPrefix) ? { ...t, path: moved(t.path) } : t,
    );
    if (this.activeTabPath?.startsWith(oldPrefix)) this.activeTabPath = moved(this.activeTabPath);
    for (const [path, kind] of [...this.conflicts]) {
      if (!path.startsWith(oldPrefix)) continue;
      this.conflicts.delete(path);
      this.conflicts.set(moved(path), kind);
    }
    for (const path of [...this.pendingWrites.keys()]) {
      if (path.startsWith(oldPrefix)) documents.movePendingWrite(this, path, moved(path));
    }
    await this.refreshFolder();
  }

  async saveAsCopy(targetPath: string, content: string): Promise<void> {
    this.error = null;
    const path = withC4Extension(normalisePath(targetPath));
    try {
      await this.cmd.fileWrite(path, content);
    } catch (e) {
      this.error = 'Save As failed: ' + failureText(e);
      return;
    }
    await this.refreshFolder();
    await this.openFile(path, displayName(path), { preview: false });
  }

  async deletePath(target: string): Promise<void> {
    this.error = null;
    const path = normalisePath(target);
    const prefix = path.endsWith('/') ? path : path + '/';
    const matches = (p: string) => p === path || p.startsWith(prefix);

    const doomed = this.tabs.filter((t) => !isDiffTab(t) && matches(t.path));
    for (const t of doomed) documents.cancelPendingWrite(this, t.path);
    this.tabs = this.tabs.filter((t) => !doomed.includes(t));
    if (this.activeTabPath !== null && matches(this.activeTabPath)) {
      this.activeTabPath = this.tabs[0]?.path ?? null;
    }
    try {
      await this.cmd.pathDelete(path);
    } catch (e) {
      this.error = 'Delete failed: ' + failureText(e);
    }
    await this.refreshFolder();
  }

  async refreshStatuses(): Promise<void> {
    const folder = this.folder;
    if (!folder) {
      this.statuses.clear();
      this.repoInfo = null;
      return;
    }
    const root = folder.root;
    // Answers for a workspace that has since been closed or replaced are dropped.
    const current = () => this.folder?.root === root;
    try {
      const entries = await this.cmd.gitStatus(root);
      if (current()) {
        const next = new SvelteMap<string, GitStatusWord>();
        for (const e of entries) next.set(normalisePath(e.path), e.status);
        this.statuses = next;
      }
    } catch (e) {
      if (current()) this.error = 'Git status failed: ' + failureText(e);
    }
    try {
      const info = await this.cmd.gitRepoInfo(root);
      if (current()) this.repoInfo = info;
    } catch (e) {
      if (current()) {
        this.error = 'Git repo info failed: ' + failureText(e);
        this.repoInfo = null;
      }
    }
  }

  isInsideWorkspace(path: string): boolean {
    return this.folder !== null && isPathInside(this.folder.root, path);
  }

  // ---- tabs and documents ----

  openFile(path: string, name: string, options?: { preview?: boolean }) {
    return tabs.openFile(this, path, name, options);
  }
  selectIfOpen(path: string, preview: boolean) {
    return tabs.selectIfOpen(this, path, preview);
  }
  openFileAt(path: string, line: number) {
    return tabs.openFileAt(this, path, line);
  }
  openDiff(path: string, name: string) {
    return tabs.openDiff(this, path, name);
  }
  selectTab(path: string) {
    tabs.selectTab(this, path);
  }
  pinTab(path: string) {
    tabs.pinTab(this, path);
  }
  closeTab(path: string) {
    return tabs.closeTab(this, path);
  }
  moveTab(from: number, to: number) {
    tabs.moveTab(this, from, to);
  }
  enableSingleTabMode() {
    tabs.enableSingleTabMode(this);
  }
  disableSingleTabMode() {
    tabs.disableSingleTabMode(this);
  }
  toggleSingleTabMode() {
    return tabs.toggleSingleTabMode(this);
  }
  updateSource(path: string, text: string) {
    documents.updateSource(this, path, text);
  }
  scheduleFlush(path: string) {
    documents.scheduleFlush(this, path);
  }
  flushPath(path: string) {
    return documents.flushPath(this, path);
  }
  flushAll() {
    return documents.flushAll(this);
  }
  saveActive() {
    return documents.saveActive(this);
  }
  isDirty(tab: Tab) {
    return isDirty(tab);
  }

  // ---- external changes ----

  applyFsChanges(items: FsChangeEvent[]) {
    return conflicts.applyFsChanges(this, items);
  }
  scheduleTreeRefresh() {
    conflicts.scheduleTreeRefresh(this);
  }
  checkExternalChanges() {
    return conflicts.checkExternalChanges(this);
  }
  markConflict(path: string, kind: ConflictKind) {
    conflicts.markConflict(this, path, kind);
  }
  drainConflicts() {
    return conflicts.drainConflicts(this);
  }
  promptModified(tab: Tab) {
    return conflicts.promptModified(this, tab);
  }
  promptDeleted(tab: Tab) {
    return conflicts.promptDeleted(this, tab);
  }
  reloadFromDisk(path: string) {
    return conflicts.reloadFromDisk(this, path);
  }
  overwriteFromBuffer(path: string) {
    return conflicts.overwriteFromBuffer(this, path);
  }

  /**
   * Runs `drainConflicts` whenever the active tab or the number of conflicts changes. The
   * run waits for the end of the current step, so an operation that selects a tab and then
   * clears its conflict is seen whole.
   */
  watchConflicts(): () => void {
    let queued = false;
    const unsubscribe = this.changes.subscribe((field) => {
      if ((field !== 'activeTabPath' && field !== 'conflicts') || queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        void this.drainConflicts();
      });
    });
    queueMicrotask(() => void this.drainConflicts());
    return unsubscribe;
  }

  // ---- drilldown ----

  followDrillLink(tab: Tab, target: string) {
    return drilldown.followDrillLink(this, tab, target);
  }
  drilldown(path: string, name: string) {
    return drilldown.drilldown(this, path, name);
  }
  drillUp() {
    drilldown.drillUp(this);
  }

  // ---- state save and restore ----

  serialize() {
    return persistence.serialize(this);
  }
  restore(record: Partial<AppState>) {
    return persistence.restore(this, record);
  }

  // ---- git ----

  pull() {
    return git.pull(this);
  }
  push() {
    return git.push(this);
  }
  commit(message: string) {
    return git.commit(this, message);
  }
  canRevertActive() {
    return git.canRevertActive(this);
  }
  revertActive() {
    return git.revertActive(this);
  }
}
