// The matched part of a search hit's line, for drawing it highlighted.

export interface HighlightParts {
  before: string;
  match: string;
  after: string;
}

function same(a: string, b: string, caseSensitive: boolean): boolean {
  return caseSensitive ? a === b : a.toLowerCase() === b.toLowerCase();
}

/**
 * Splits a preview at the match that starts at `column` (1-based, in characters), as long as
 * the query. When the text there is not the query (the preview was cut short, or lower-casing
 * changed a character's length) the first occurrence in the preview is taken instead; when
 * there is none, nothing is highlighted.
 */
export function highlightParts(
  preview: string,
  column: number,
  query: string,
  caseSensitive: boolean,
): HighlightParts {
  const chars = Array.from(preview);
  const needle = Array.from(query);
  const none = { before: preview, match: '', after: '' };
  if (needle.length === 0) return none;
  const split = (at: number) => ({
    before: chars.slice(0, at).join(''),
    match: chars.slice(at, at + needle.length).join(''),
    after: chars.slice(at + needle.length).join(''),
  });
  const at = column - 1;
  if (at >= 0 && at + needle.length <= chars.length) {
    const parts = split(at);
    if (same(parts.match, query, caseSensitive)) return parts;
  }
  for (let i = 0; i + needle.length <= chars.length; i++) {
    if (same(chars.slice(i, i + needle.length).join(''), query, caseSensitive)) return split(i);
  }
  return none;
}
