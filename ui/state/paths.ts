// Path and name rules of the workspace. Paths are compared as plain text after
// normalisation, so every path from outside the tab list goes through `normalisePath`.

export function normalisePath(path: string): string {
  return path.replace(/\\/g, '/');
}

export const DIAGRAM_EXTENSION = '.c4';

/** The save dialog's filter for diagram files. */
export const DIAGRAM_FILTER = { name: 'C4 diagram', extensions: ['c4'] };

/**
 * Whether a file takes part in the workspace: its name ends in exactly ".c4", lower case.
 * The tree, the search and git select files by this rule.
 */
export function isDiagramFile(path: string): boolean {
  return path.endsWith(DIAGRAM_EXTENSION);
}

/** The part after the last "/", without one trailing lower-case ".c4". */
export function displayName(path: string): string {
  const p = normalisePath(path);
  const base = p.slice(p.lastIndexOf('/') + 1);
  return isDiagramFile(base) ? base.slice(0, -DIAGRAM_EXTENSION.length) : base;
}

export type NameKind = 'file' | 'folder';

export type NameCheck = { ok: true; name: string } | { ok: false; message: string };

/** Validates a typed file or folder name and returns it trimmed. */
export function checkName(typed: string, kind: NameKind): NameCheck {
  const name = typed.trim();
  if (name === '') {
    return {
      ok: false,
      message: kind === 'file' ? 'File name is empty.' : 'Folder name is empty.',
    };
  }
  const invalid = kind === 'file' ? 'Invalid file name: ' : 'Invalid folder name: ';
  if (name.includes('/') || name.includes('\\') || name.includes('..')) {
    return { ok: false, message: invalid + name };
  }
  if (kind === 'folder' && name.startsWith('.')) return { ok: false, message: invalid + name };
  return { ok: true, name };
}

/**
 * The name a typed file name is saved under: its ".c4" in any case becomes lower case,
 * else ".c4" is appended. Plan and Plan.C4 both become Plan.c4, which the tree shows.
 */
export function diagramFileName(typed: string): string {
  const n = DIAGRAM_EXTENSION.length;
  const stem = typed.toLowerCase().endsWith(DIAGRAM_EXTENSION) ? typed.slice(0, -n) : typed;
  return stem + DIAGRAM_EXTENSION;
}

/** File name on disk and tab name for a new or renamed file: Plan.C4 is saved as Plan.c4, shown as Plan. */
export function fileAndTabName(acceptedName: string): { fileName: string; tabName: string } {
  const fileName = diagramFileName(acceptedName);
  return { fileName, tabName: fileName.slice(0, -DIAGRAM_EXTENSION.length) };
}

/** root + "/" + parent + "/" + name, leaving out the parent when it is "". */
export function childPath(root: string, parentRelative: string, name: string): string {
  const r = normalisePath(root);
  return parentRelative === '' ? `${r}/${name}` : `${r}/${parentRelative}/${name}`;
}

/** Whether a path is the root or lies below it, ignoring case. */
export function isPathInside(root: string, path: string): boolean {
  const r = normalisePath(root).toLowerCase();
  const p = normalisePath(path).toLowerCase();
  const prefix = r.endsWith('/') ? r : r + '/';
  return p === r || p.startsWith(prefix);
}

/** Drops "." segments and lets each ".." cancel the segment before it. */
export function foldDotSegments(path: string): string {
  const out: string[] = [];
  for (const seg of normalisePath(path).split('/')) {
    if (seg === '.') continue;
    if (seg === '..' && out.length > 0 && out[out.length - 1] !== '..') {
      out.pop();
      continue;
    }
    out.push(seg);
  }
  return out.join('/');
}

/** A drilldown target resolved against the directory of the file that links to it. */
export function resolveDrillTarget(fromPath: string, target: string): string {
  const p = normalisePath(fromPath);
  const slash = p.lastIndexOf('/');
  return slash < 0 ? target : `${p.slice(0, slash)}/${target}`;
}

/** A path below the root as "/"-separated text relative to it, or null when it lies elsewhere. */
export function workspaceRelative(root: string | null, path: string): string | null {
  if (root === null) return null;
  const r = normalisePath(root);
  const prefix = r.endsWith('/') ? r : r + '/';
  const p = normalisePath(path);
  return p.startsWith(prefix) && p.length > prefix.length ? p.slice(prefix.length) : null;
}
