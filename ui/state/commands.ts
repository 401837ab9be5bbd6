// Typed wrappers over the backend commands, so argument keys live in one place.

import type { Backend } from './backend';
import type {
  AppState,
  FileContent,
  FolderScanResult,
  GitDiffResult,
  GitOpResult,
  GitStatusEntry,
  RepoInfo,
  SearchHit,
  WatcherStart,
} from './types';

export class Commands {
  constructor(readonly backend: Backend) {}

  folderScan(path: string) {
    return this.backend.invoke<FolderScanResult>('folder_scan', { path });
  }
  fileRead(path: string) {
    return this.backend.invoke<FileContent>('file_read', { path });
  }
  fileWrite(path: string, content: string) {
    return this.backend.invoke<number>('file_write', { path, content });
  }
  /**
   * Writes bytes (an export) to a file. The window takes a Uint8Array as it is; a list of
   * numbers 0 to 255 is the same request in JSON.
   */
  fileWriteBinary(path: string, data: Uint8Array | number[]) {
    return this.backend.invoke<null>('file_write_binary', { path, data });
  }
  /**
   * Draws a diagram's text as a picture for documents (`format` svg, png or pdf, over the
   * background theme, white or transparent) and writes it.
   */
  diagramExport(path: string, source: string, format: string, background: string) {
    return this.backend.invoke<null>('diagram_export', { path, source, format, background });
  }
  fileStat(path: string) {
    return this.backend.invoke<number | null>('file_stat', { path });
  }
  fileCreate(path: string) {
    return this.backend.invoke<null>('file_create', { path });
  }
  folderCreate(path: string) {
    return this.backend.invoke<null>('folder_create', { path });
  }
  pathDelete(path: string) {
    return this.backend.invoke<null>('path_delete', { path });
  }
  pathRename(from: string, to: string) {
    return this.backend.invoke<null>('path_rename', { from, to });
  }
  filesSearch(root: string, query: string, caseSensitive: boolean) {
    return this.backend.invoke<SearchHit[]>('files_search', { root, query, caseSensitive });
  }
  watcherStart(path: string) {
    return this.backend.invoke<WatcherStart>('watcher_start', { path });
  }
  watcherStop() {
    return this.backend.invoke<null>('watcher_stop');
  }
  stateLoad() {
    return this.backend.invoke<AppState>('state_load');
  }
  stateSave(state: AppState) {
    return this.backend.invoke<null>('state_save', { state });
  }
  gitStatus(path: string) {
    return this.backend.invoke<GitStatusEntry[]>('git_status', { path });
  }
  gitDiff(path: string) {
    return this.backend.invoke<GitDiffResult>('git_diff', { path });
  }
  gitRevert(path: string) {
    return this.backend.invoke<null>('git_revert', { path });
  }
  gitRepoInfo(path: string) {
    return this.backend.invoke<RepoInfo>('git_repo_info', { path });
  }
  gitPull(path: string) {
    return this.backend.invoke<GitOpResult>('git_pull', { path });
  }
  gitCommit(path: string, message: string) {
    return this.backend.invoke<GitOpResult>('git_commit', { path, message });
  }
  gitPush(path: string) {
    return this.backend.invoke<GitOpResult>('git_push', { path });
  }
}
