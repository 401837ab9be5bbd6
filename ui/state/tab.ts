// The records of one open document. A Tab is never changed in place: every change
// builds a new record, so watchers of the tab list see each edit.

import type { GitDiffResult } from './types';

export type ConflictKind = 'modified' | 'deleted';

export interface DrillHistoryEntry {
  path: string;
  name: string;
  source: string;
  mtime: number | null;
}

export interface TabDiff extends GitDiffResult {
  targetPath: string;
}

export interface Tab {
  path: string;
  name: string;
  source: string;
  savedSource: string;
  mtime: number | null;
  resetSignal: number;
  preview: boolean;
  history: DrillHistoryEntry[];
  diff?: TabDiff;
}

export const DIFF_PREFIX = 'diff:';

export function isDiffTab(tab: Tab): boolean {
  return tab.diff !== undefined;
}

export function isDirty(tab: Tab): boolean {
  return !isDiffTab(tab) && tab.source !== tab.savedSource;
}

/** A document tab freshly read from disk. */
export function documentTab(
  path: string,
  name: string,
  content: string,
  mtime: number,
  preview: boolean,
): Tab {
  return {
    path,
    name,
    source: content,
    savedSource: content,
    mtime,
    resetSignal: 0,
    preview,
    history: [],
  };
}

export function diffTab(path: string, name: string, diff: TabDiff): Tab {
  return {
    path: DIFF_PREFIX + path,
    name,
    source: '',
    savedSource: '',
    mtime: null,
    resetSignal: 0,
    preview: false,
    history: [],
    diff,
  };
}
