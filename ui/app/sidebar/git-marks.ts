// Git status letters and the tooltips of the header's git buttons.

import type { GitStatusWord, RepoInfo } from '../../state/types';

export interface StatusMark {
  letter: string;
  /** A theme colour variable. */
  color: string;
  bold: boolean;
}

export const STATUS_MARKS: Record<GitStatusWord, StatusMark> = {
  modified: { letter: 'M', color: 'var(--color-warning)', bold: false },
  added: { letter: 'A', color: 'var(--color-success)', bold: false },
  untracked: { letter: 'U', color: 'var(--color-success)', bold: false },
  deleted: { letter: 'D', color: 'var(--color-danger)', bold: false },
  renamed: { letter: 'R', color: 'var(--color-accent)', bold: false },
  conflicted: { letter: 'C', color: 'var(--color-danger)', bold: true },
  typechange: { letter: 'T', color: 'var(--color-warning)', bold: false },
};

export function inRepo(info: RepoInfo | null): info is RepoInfo {
  return info !== null && info.in_repo;
}

export function pullTooltip(info: RepoInfo | null): string {
  if (!inRepo(info)) return 'Pull (not a git repo)';
  if (!info.has_remote) return 'Pull (no remote configured)';
  const behind = info.behind > 0 ? ` (${info.behind} behind)` : '';
  return `Pull from ${info.branch ?? 'HEAD'}${behind}`;
}

export function pushTooltip(info: RepoInfo | null): string {
  if (!inRepo(info)) return 'Push (not a git repo)';
  if (!info.has_remote) return 'Push (no remote configured)';
  const ahead = info.ahead > 0 ? ` (${info.ahead} ahead)` : '';
  return `Push ${info.branch ?? 'HEAD'}${ahead}`;
}

export function commitTooltip(info: RepoInfo | null): string {
  if (!inRepo(info)) return 'Commit (not a git repo)';
  return info.dirty ? 'Commit all changes…' : 'Commit (nothing to commit)';
}

/** Pull and push need a repository with a remote and no git operation running. */
export function remoteDisabled(info: RepoInfo | null, gitRunning: boolean): boolean {
  return !inRepo(info) || !info.has_remote || gitRunning;
}

export function commitDisabled(info: RepoInfo | null, gitRunning: boolean): boolean {
  return !inRepo(info) || !info.dirty || gitRunning;
}
