// The one store of the open workspace: its folder, tabs, conflicts, git data and the
// current error. It composes the layers below it; components read its fields (which only
// the store writes) and call its operations.

import { Autosave } from './autosave';
import type { Backend, WindowOps } from './backend';
import { Conflicts } from './conflicts';
import { Drilldown } from './drilldown';
import { FolderOps } from './folder-ops';
import { GitActions } from './git-actions';
import { LinkKeeping, type LinkRewriter } from './link-keeping';
import { Persistence } from './persistence';
import type { Prompter } from './prompt-queue.svelte';
import { Refresh } from './refresh';
import { Release } from './release';
import { isDirty, type ConflictKind, type Tab } from './tab';
import { Tabs } from './tabs';
import { TreeOps, type MoveRequest } from './tree-ops';
import type { AppState, FolderScanResult, FsChangeEvent, GitStatusWord, RepoInfo } from './types';
import {
  WorkspaceCore,
  type GitOp,
  type LastGitOutput,
  type PendingGoto,
  type WatchedField,
} from './workspace-core.svelte';

export type { GitOp, LastGitOutput, PendingGoto, WatchedField };

/** How long the notice of a written export stays. */
export const EXPORT_NOTICE_MS = 8000;

/** The layers of one store, for tests that must reach below its public face. */
export interface WorkspaceLayers {
  core: WorkspaceCore;
  autosave: Autosave;
  conflicts: Conflicts;
}

const layersOf = new WeakMap<WorkspaceStore, WorkspaceLayers>();

/** The layers under a store; for tests only. */
export function workspaceLayers(store: WorkspaceStore): WorkspaceLayers {
  return layersOf.get(store)!;
}

export class WorkspaceStore {
  readonly #core: WorkspaceCore;
  readonly #refresh: Refresh;
  readonly #autosave: Autosave;
  readonly #conflicts: Conflicts;
  readonly #tabs: Tabs;
  readonly #tree: TreeOps;
  readonly #links: LinkKeeping;
  readonly #folders: FolderOps;
  readonly #drill: Drilldown;
  readonly #git: GitActions;
  readonly #persistence: Persistence;
  #exportTimer: ReturnType<typeof setTimeout> | null = null;

  /** `dialogs` is the save dialog that rescues text which cannot be written where it belongs. */
  constructor(backend: Backend, prompts: Prompter, dialogs: Pick<WindowOps, 'saveFile'>) {
    const core = (this.#core = new WorkspaceCore(backend));
    const refresh = (this.#refresh = new Refresh(core));
    const autosave = (this.#autosave = new Autosave(core, refresh));
    const conflicts = (this.#conflicts = new Conflicts(core, autosave, refresh, prompts));
    const release = new Release(core, autosave, conflicts, refresh, prompts, dialogs);
    const tabs = (this.#tabs = new Tabs(core, autosave, conflicts, prompts, release));
    const tree = (this.#tree = new TreeOps(core, autosave, conflicts, refresh, tabs));
    this.#links = new LinkKeeping(core, autosave, tree, prompts);
    const folders = (this.#folders = new FolderOps(core, autosave, conflicts, refresh, release));
    this.#drill = new Drilldown(core, conflicts, tabs, release);
    this.#git = new GitActions(core, autosave, conflicts, refresh);
    this.#persistence = new Persistence(core, folders, refresh);
    layersOf.set(this, { core, autosave, conflicts });
  }

  // ---- fields, read-only here ----

  get folder(): FolderScanResult | null {
    return this.#core.folder;
  }
  get tabs(): readonly Tab[] {
    return this.#core.tabs;
  }
  get activeTabPath(): string | null {
    return this.#core.activeTabPath;
  }
  get active(): Tab | null {
    return this.#core.active;
  }
  get loadingFolder(): boolean {
    return this.#core.loadingFolder;
  }
  get error(): string | null {
    return this.#core.error;
  }
  get pendingGoto(): PendingGoto | null {
    return this.#core.pendingGoto;
  }
  get conflicts(): ReadonlyMap<string, ConflictKind> {
    return this.#core.conflicts;
  }
  get singleTabMode(): boolean {
    return this.#core.singleTabMode;
  }
  get statuses(): ReadonlyMap<string, GitStatusWord> {
    return this.#core.statuses;
  }
  get repoInfo(): RepoInfo | null {
    return this.#core.repoInfo;
  }
  get gitInProgress(): GitOp | null {
    return this.#core.gitInProgress;
  }
  get lastGitOutput(): LastGitOutput | null {
    return this.#core.lastGitOutput;
  }
  get lastExport(): string | null {
    return this.#core.lastExport;
  }
  /** Paths with an autosave due. */
  get pendingWrites(): ReadonlySet<string> {
    return this.#autosave.due;
  }
  get promptInflight(): boolean {
    return this.#conflicts.promptInflight;
  }
  /** Reports changes of the fields the page's watchers follow, once per operation step. */
  get changes(): Pick<WorkspaceCore['changes'], 'subscribe'> {
    return this.#core.changes;
  }

  findTab(path: string): Tab | undefined {
    return this.#core.findTab(path);
  }

  // ---- the few writers components need ----

  /** The error notice's Dismiss button. */
  dismissError(): void {
    this.#core.error = null;
  }
  /** A panel's own flow failed (Copy name, Save As, an export): the error notice shows the text. */
  reportError(text: string): void {
    this.#core.error = text;
  }
  /** A file's text on disk (Save As of a file that is not open); rejects with the backend's text. */
  async readFileText(path: string): Promise<string> {
    return (await this.#core.cmd.fileRead(path)).content;
  }
  /** Writes an export's bytes; rejects with the backend's text, which the export reports. */
  async writeExport(path: string, data: Uint8Array): Promise<void> {
    await this.#core.cmd.fileWriteBinary(path, data);
  }
  /** The backend draws and writes an export; rejects with its text, which the export reports. */
  async drawExport(
    path: string,
    source: string,
    format: string,
    background: string,
  ): Promise<void> {
    await this.#core.cmd.diagramExport(path, source, format, background);
  }
  /** An export wrote `path`: the notice shows it until dismissed or for EXPORT_NOTICE_MS. */
  reportExported(path: string): void {
    const core = this.#core;
    core.lastExport = path;
    if (this.#exportTimer !== null) clearTimeout(this.#exportTimer);
    this.#exportTimer = setTimeout(() => {
      this.#exportTimer = null;
      if (core.lastExport === path) core.lastExport = null;
    }, EXPORT_NOTICE_MS);
  }
  clearExportNotice(): void {
    if (this.#exportTimer !== null) clearTimeout(this.#exportTimer);
    this.#exportTimer = null;
    this.#core.lastExport = null;
  }
  /** The git result notice's Dismiss button. */
  clearGitNotice(): void {
    this.#git.clearNotice();
  }
  /** The editor has jumped to the requested line. */
  clearPendingGoto(): void {
    this.#core.pendingGoto = null;
  }

  // ---- workspace ----

  openFolder(path: string) {
    return this.#folders.openFolder(path);
  }
  closeWorkspace() {
    return this.#folders.closeWorkspace();
  }
  /**
   * Writes every open document before the window closes, asking about text that cannot
   * be written; false when the user keeps the window open.
   */
  releaseAll() {
    return this.#folders.releaseAll();
  }
  refreshFolder() {
    return this.#refresh.folder();
  }
  refreshStatuses() {
    return this.#refresh.statuses();
  }
  isInsideWorkspace(path: string) {
    return this.#core.isInsideWorkspace(path);
  }
  createFile(parentRelative: string, name: string) {
    return this.#tree.createFile(parentRelative, name);
  }
  createFolder(parentRelative: string, name: string) {
    return this.#tree.createFolder(parentRelative, name);
  }
  renameFile(oldPath: string, newName: string) {
    return this.#tree.renameFile(oldPath, newName);
  }
  renameFolder(oldPath: string, newName: string) {
    return this.#tree.renameFolder(oldPath, newName);
  }
  /** A rename from the tree: offers to update the drilldown lines that lead to the file. */
  renameFileKeepingLinks(oldPath: string, newName: string, rewriter: LinkRewriter) {
    return this.#links.renameFile(oldPath, newName, rewriter);
  }
  /** A rename from the tree: offers to update the drilldown lines that lead into the folder. */
  renameFolderKeepingLinks(oldPath: string, newName: string, rewriter: LinkRewriter) {
    return this.#links.renameFolder(oldPath, newName, rewriter);
  }
  /** Where a move would take a file or folder, or why it cannot go there. */
  planMove(request: MoveRequest) {
    return this.#tree.planMove(request);
  }
  /** A move from the tree: offers to update the drilldown lines that lead to what moves. */
  moveKeepingLinks(request: MoveRequest, rewriter: LinkRewriter) {
    return this.#links.moveEntry(request, rewriter);
  }
  saveAsCopy(targetPath: string, content: string) {
    return this.#tree.saveAsCopy(targetPath, content);
  }
  deletePath(target: string) {
    return this.#tree.deletePath(target);
  }

  // ---- tabs and documents ----

  openFile(path: string, name: string, options?: { preview?: boolean }) {
    return this.#tabs.openFile(path, name, options);
  }
  openFileAt(path: string, line: number) {
    return this.#tabs.openFileAt(path, line);
  }
  openDiff(path: string, name: string) {
    return this.#tabs.openDiff(path, name);
  }
  selectTab(path: string) {
    this.#tabs.selectTab(path);
  }
  pinTab(path: string) {
    this.#tabs.pinTab(path);
  }
  closeTab(path: string) {
    return this.#tabs.closeTab(path);
  }
  moveTab(from: number, to: number) {
    this.#tabs.moveTab(from, to);
  }
  enableSingleTabMode() {
    return this.#tabs.enableSingleTabMode();
  }
  disableSingleTabMode() {
    this.#tabs.disableSingleTabMode();
  }
  toggleSingleTabMode() {
    return this.#tabs.toggleSingleTabMode();
  }
  updateSource(path: string, text: string) {
    this.#autosave.updateSource(path, text);
  }
  async flushPath(path: string): Promise<void> {
    await this.#autosave.flush(path);
  }
  flushAll() {
    return this.#autosave.flushAll();
  }
  saveActive() {
    return this.#tabs.saveActive();
  }
  isDirty(tab: Tab) {
    return isDirty(tab);
  }

  // ---- external changes ----

  applyFsChanges(items: FsChangeEvent[]) {
    return this.#conflicts.applyFsChanges(items);
  }
  checkExternalChanges() {
    return this.#conflicts.checkExternalChanges();
  }
  /** Reads the git data again soon, once per burst of requests and outside changes. */
  scheduleGitRefresh() {
    this.#conflicts.scheduleGitRefresh();
  }
  markConflict(path: string, kind: ConflictKind) {
    this.#conflicts.markConflict(path, kind);
  }
  drainConflicts() {
    return this.#conflicts.drainConflicts();
  }
  reloadFromDisk(path: string) {
    return this.#conflicts.reloadFromDisk(path);
  }
  /** Puts conflicts to the user whenever the active tab or the number of conflicts changes. */
  watchConflicts(): () => void {
    return this.#conflicts.watch();
  }

  // ---- drilldown ----

  followDrillLink(tab: Tab, target: string) {
    return this.#drill.followDrillLink(tab, target);
  }
  drilldown(path: string, name: string) {
    return this.#drill.drilldown(path, name);
  }
  drillUp() {
    return this.#drill.drillUp();
  }
  /** The documents drilled through to the one shown, ending with it (the breadcrumb). */
  drillPath() {
    return this.#drill.drillPath();
  }
  /** Back (negative) or Forward along the drill path; the breadcrumb jumps several steps. */
  drillStep(steps: number) {
    return this.#drill.step(steps);
  }
  canDrillStep(steps: number) {
    return this.#drill.canStep(steps);
  }

  // ---- state save and restore ----

  serialize() {
    return this.#persistence.serialize();
  }
  restore(record: Partial<AppState>) {
    return this.#persistence.restore(record);
  }

  // ---- git ----

  pull() {
    return this.#git.pull();
  }
  push() {
    return this.#git.push();
  }
  commit(message: string) {
    return this.#git.commit(message);
  }
  canRevertActive() {
    return this.#git.canRevertActive();
  }
  revertActive() {
    return this.#git.revertActive();
  }
}
