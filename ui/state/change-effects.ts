// What a change reported by the file watcher asks of the open workspace: nothing, fresh
// git data (the status letters and the repository facts behind the git buttons), or a
// rescan of the tree, which brings fresh git data too. Pure functions of the change, so
// the rules read as one table in the tests.

import { isDiagramFile } from './paths';
import type { FsChangeKind } from './types';

export type ChangeEffect = 'none' | 'git' | 'tree';

/** The ending of the temporary files a document is written through. */
export const TEMP_SUFFIX = '.c4.tmp';

/**
 * The files in .git whose change alters what git reports: the branch (HEAD), the staged
 * state (index), the remotes (config) and the ignore rules; everything under refs/ too.
 * Objects, logs and lock files change nothing by themselves: the rename of a lock file
 * over its target reports the target.
 */
const GIT_STATE_FILES = new Set(['HEAD', 'index', 'config', 'packed-refs', 'info/exclude']);

const RANK: Record<ChangeEffect, number> = { none: 0, git: 1, tree: 2 };

/** The effect that covers both: a rescan brings fresh git data as well. */
export function strongerEffect(a: ChangeEffect, b: ChangeEffect): ChangeEffect {
  return RANK[a] >= RANK[b] ? a : b;
}

/** What the watcher watches: the workspace folder and the repository's git folders outside it. */
export interface WatchedPlaces {
  root: string;
  gitFolders: readonly string[];
}

/** The part of `path` below `folder`, or null when it is not below it. */
function below(folder: string, path: string): string | null {
  const prefix = folder.endsWith('/') ? folder : folder + '/';
  return path.startsWith(prefix) ? path.slice(prefix.length) : null;
}

/** Whether a change of `inside`, a path inside a git folder, alters what git reports. */
function isGitState(inside: string): boolean {
  return GIT_STATE_FILES.has(inside) || inside.startsWith('refs/');
}

/**
 * The effect of one change below the workspace root or in a git folder outside it.
 * `inTree` tells whether the scanned tree holds the path; a "modify" of a path it lacks
 * is a creation, which reshapes it.
 */
export function changeEffect(
  places: WatchedPlaces,
  path: string,
  kind: FsChangeKind,
  inTree: boolean,
): ChangeEffect {
  // A linked worktree's own git folder lies inside the common one: each is asked.
  for (const folder of places.gitFolders) {
    if (path === folder) return 'git';
    const inside = below(folder, path);
    if (inside !== null && isGitState(inside)) return 'git';
  }
  const rel = below(places.root, path);
  if (rel === null) return 'none';
  if (rel === '.git') return 'git';
  if (rel.startsWith('.git/')) return isGitState(rel.slice('.git/'.length)) ? 'git' : 'none';
  if (rel.endsWith(TEMP_SUFFIX)) return 'none';
  const segments = rel.split('/');
  const name = segments[segments.length - 1]!;
  const diagram = isDiagramFile(name);
  // The tree leaves hidden entries out; git still reports diagrams among them, and an
  // ignore file decides which files git reports at all.
  if (segments.some((s) => s.startsWith('.'))) {
    return diagram || name === '.gitignore' ? 'git' : 'none';
  }
  if (kind !== 'modify' || !inTree) return 'tree';
  return diagram ? 'git' : 'none';
}
