// The unified diff text as rows, each with its colour, and the diagrams of the two sides.

export type DiffRowKind = 'file' | 'hunk' | 'added' | 'removed' | 'context';

export interface DiffRow {
  text: string;
  kind: DiffRowKind;
}

/** The first rule that matches decides: file names before added and removed lines. */
export function diffRowKind(line: string): DiffRowKind {
  if (line.startsWith('+++') || line.startsWith('---')) return 'file';
  if (line.startsWith('@@')) return 'hunk';
  if (line.startsWith('+')) return 'added';
  if (line.startsWith('-')) return 'removed';
  return 'context';
}

/** One row per line; an empty line keeps its height as a single blank. */
export function diffRows(unified: string): DiffRow[] {
  return unified.split('\n').map((line) => ({
    text: line === '' ? ' ' : line,
    kind: diffRowKind(line),
  }));
}

/**
 * Gives every id of an SVG document, and every reference to one, the prefix. Two diagrams
 * on one page (and the preview's, hidden behind the diff) would otherwise share the ids of
 * their arrow heads and shadows, and a reference could land in a hidden drawing.
 */
export function prefixSvgIds(svg: string, prefix: string): string {
  return svg
    .replace(/(\sid=")([^"]+")/g, `$1${prefix}$2`)
    .replace(/url\(#([^)]+)\)/g, `url(#${prefix}$1)`)
    .replace(/(href=")#([^"]+")/g, `$1#${prefix}$2`);
}
