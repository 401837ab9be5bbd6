// Fuzzy matching of a typed query against the workspace's diagram files: the query's
// characters in order, anywhere in the relative path, with the best hits first (the name
// over the folders, runs of characters, starts of words).
import type { DiagramFile } from '../workspace-files';

export interface Match {
  score: number;
  /** Indexes in the text of the matched characters, ascending. */
  positions: number[];
}

const SEPARATORS = '/\\_-. ';

function startsWord(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text[i - 1]!;
  if (SEPARATORS.includes(before)) return true;
  // camelCase: a capital after a small letter.
  const c = text[i]!;
  return (
    c !== c.toLowerCase() && before === before.toLowerCase() && before !== before.toUpperCase()
  );
}

/**
 * The best way the query's characters (ignoring case and blanks) occur in order in `text`, or
 * null when they do not. An empty query matches everything with score 0.
 */
export function fuzzyMatch(query: string, text: string): Match | null {
  const typed = query.replace(/\s+/g, '');
  const q = typed.toLowerCase();
  if (q === '') return { score: 0, positions: [] };
  const t = text.toLowerCase();
  const n = t.length;
  const m = q.length;
  if (m > n) return null;

  // best[j][i]: the best score with q[0..j] matched and q[j] at text index i.
  const NONE = -Infinity;
  let prev: number[] = new Array<number>(n).fill(NONE);
  const from: Int32Array[] = [];
  for (let j = 0; j < m; j++) {
    const cur = new Array<number>(n).fill(NONE);
    const back = new Int32Array(n).fill(-1);
    // The best previous match before i, and where it was.
    let bestBefore = NONE;
    let bestAt = -1;
    for (let i = 0; i < n; i++) {
      if (j > 0 && i > 0 && prev[i - 1]! > bestBefore) {
        bestBefore = prev[i - 1]!;
        bestAt = i - 1;
      }
      if (t[i] !== q[j]) continue;
      const bonus = (startsWord(text, i) ? 8 : 0) + (text[i] === typed[j] ? 1 : 0);
      if (j === 0) {
        // Earlier starts are slightly better.
        cur[i] = 10 + bonus - Math.min(i, 20) * 0.1;
        continue;
      }
      let score = NONE;
      let at = -1;
      if (i > 0 && prev[i - 1]! !== NONE) {
        // A run of consecutive characters.
        score = prev[i - 1]! + 10 + bonus + 5;
        at = i - 1;
      }
      if (bestAt >= 0 && bestBefore !== NONE) {
        const gapped = bestBefore + 10 + bonus - 1;
        if (gapped > score) {
          score = gapped;
          at = bestAt;
        }
      }
      cur[i] = score;
      back[i] = at;
    }
    from.push(back);
    prev = cur;
  }

  let end = -1;
  let best = NONE;
  for (let i = 0; i < n; i++) {
    if (prev[i]! > best) {
      best = prev[i]!;
      end = i;
    }
  }
  if (end < 0) return null;
  const positions: number[] = [];
  for (let j = m - 1, i = end; j >= 0; j--) {
    positions.push(i);
    i = from[j]![i]!;
  }
  positions.reverse();
  // Shorter texts win among equal matches.
  return { score: best - n * 0.01, positions };
}

export interface RankedFile {
  file: DiagramFile;
  /** Matched indexes in the file's relative path. */
  positions: number[];
}

/** Bonus of a match that lies wholly in the file's own name. */
const NAME_BONUS = 30;

/** The files that match the query, best first; at most `limit`. */
export function rankFiles(query: string, files: readonly DiagramFile[], limit = 50): RankedFile[] {
  const ranked: { file: DiagramFile; positions: number[]; score: number; order: number }[] = [];
  files.forEach((file, order) => {
    const path = file.relative;
    const nameStart = path.lastIndexOf('/') + 1;
    const inPath = fuzzyMatch(query, path);
    if (!inPath) return;
    const inName = fuzzyMatch(query, path.slice(nameStart));
    const match =
      inName && inName.score + NAME_BONUS >= inPath.score
        ? {
            score: inName.score + NAME_BONUS,
            positions: inName.positions.map((p) => p + nameStart),
          }
        : inPath;
    ranked.push({ file, positions: match.positions, score: match.score, order });
  });
  ranked.sort((a, b) => b.score - a.score || a.order - b.order);
  return ranked.slice(0, limit).map(({ file, positions }) => ({ file, positions }));
}

/** The text cut into runs, each marked whether it is matched, for highlighting. */
export function highlightRuns(
  text: string,
  positions: readonly number[],
  offset = 0,
): { text: string; hit: boolean }[] {
  const hits = new Set(positions.map((p) => p - offset));
  const runs: { text: string; hit: boolean }[] = [];
  for (let i = 0; i < text.length; i++) {
    const hit = hits.has(i);
    const last = runs[runs.length - 1];
    if (last && last.hit === hit) last.text += text[i];
    else runs.push({ text: text[i]!, hit });
  }
  return runs;
}
