// Records exchanged with the backend, in the JSON form the commands use.

export type TreeEntry =
  | { kind: 'directory'; name: string; relative_path: string; children: TreeEntry[] }
  | { kind: 'file'; name: string; relative_path: string; absolute_path: string };

export interface FolderScanResult {
  root: string;
  tree: TreeEntry;
  truncated: boolean;
}

export interface FileContent {
  content: string;
  mtime_ms: number;
}

export type FsChangeKind = 'modify' | 'remove' | 'rename';

export interface FsChangeEvent {
  path: string;
  kind: FsChangeKind;
}

export interface SearchHit {
  path: string;
  relative_path: string;
  line: number;
  column: number;
  preview: string;
}

export type GitStatusWord =
  'modified' | 'added' | 'untracked' | 'deleted' | 'renamed' | 'conflicted' | 'typechange';

export interface GitStatusEntry {
  path: string;
  status: GitStatusWord;
}

export interface GitDiffResult {
  unified: string;
  head_source: string;
  working_source: string;
  /** Set when a side exceeds the backend's diff limit: nothing was read, all texts are empty. */
  too_large?: boolean;
}

export interface RepoInfo {
  in_repo: boolean;
  has_remote: boolean;
  branch: string | null;
  ahead: number;
  behind: number;
  dirty: boolean;
}

export interface GitOpResult {
  success: boolean;
  stdout: string;
  stderr: string;
}

export interface PersistedTab {
  path: string;
  name: string;
  preview: boolean;
}

export interface WindowState {
  x: number;
  y: number;
  width: number;
  height: number;
  maximized: boolean;
}

export interface AppState {
  folder_path: string | null;
  open_tabs: PersistedTab[];
  active_tab_path: string | null;
  theme: string;
  view_mode: string;
  single_tab_mode: boolean;
  sidebar_width: number;
  split_ratio: number;
  export_background: string;
  window: WindowState | null;
}

/** What `watcher_start` watches beside the workspace folder. */
export interface WatcherStart {
  /** The repository's git folders outside the workspace folder (a sub-folder of a
   *  repository, a linked worktree, a submodule); their changes name paths below them. */
  git_folders: string[];
}

/** The event the file watcher sends with a batch of changed paths. */
export const FS_CHANGE_EVENT = 'workspace:fs-change';
