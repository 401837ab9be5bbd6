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

/**
 * The effect of one change below the workspace root. `inTree` tells whether the scanned
 * tree holds the path; a "modify" of a path it lacks is a creation, which reshapes it.
 */
export function changeEffect(
  root: string,
  path: string,
  kind: FsChangeKind,
  inTree: boolean,
): ChangeEffect {
  const prefix = root.endsWith('/') ? root : root + '/';
  if (!path.startsWith(prefix)) return 'none';
  const rel = path.slice(prefix.length);
  if (rel === '.git') return 'git';
  if (rel.startsWith('.git/')) {
    const inside = rel.slice('.git/'.length);
    return GIT_STATE_FILES.has(inside) || inside.startsWith('refs/') ? 'git' : 'none';
  }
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
