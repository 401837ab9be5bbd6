// What changed between the two diagrams of a diff, element by element, marked in their
// drawings; and the one scale both drawings share.

import type { DiagramElement, DiagramModel } from '../../dsl/model';

export type ElementChange = 'added' | 'removed' | 'changed';

export interface ElementChanges {
  /** Marks of the HEAD drawing: removed and changed elements. */
  head: Map<string, ElementChange>;
  /** Marks of the working drawing: added and changed elements. */
  work: Map<string, ElementChange>;
}

/** An element's facts that its drawing shows, and where its drilldown leads. */
function fingerprint(element: DiagramElement, model: DiagramModel): string {
  return JSON.stringify([
    element.type,
    element.name,
    element.technology,
    element.description,
    element.parent,
    model.drilldowns.get(element.id) ?? null,
  ]);
}

/** Elements compared by id: only in HEAD, only in the working tree, or drawn differently. */
export function elementChanges(
  head: DiagramModel | null,
  work: DiagramModel | null,
): ElementChanges {
  const out: ElementChanges = { head: new Map(), work: new Map() };
  const before = head?.elements ?? new Map<string, DiagramElement>();
  const after = work?.elements ?? new Map<string, DiagramElement>();
  // A side that is missing altogether (a new or a deleted file) needs no marks.
  if (head === null || work === null) return out;
  for (const [id, element] of before) {
    const now = after.get(id);
    if (!now) out.head.set(id, 'removed');
    else if (fingerprint(element, head) !== fingerprint(now, work)) {
      out.head.set(id, 'changed');
      out.work.set(id, 'changed');
    }
  }
  for (const id of after.keys()) if (!before.has(id)) out.work.set(id, 'added');
  return out;
}

const escapeAttr = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** Adds the class "diff-added", "diff-removed" or "diff-changed" to each marked node's group. */
export function markSvgElements(svg: string, marks: ReadonlyMap<string, ElementChange>): string {
  if (marks.size === 0) return svg;
  const byAttr = new Map([...marks].map(([id, change]) => [escapeAttr(id), change]));
  return svg.replace(
    /<g class="(node[^"]*)" data-id="([^"]*)"/g,
    (whole, classes: string, id: string) => {
      const change = byAttr.get(id);
      return change ? `<g class="${classes} diff-${change}" data-id="${id}"` : whole;
    },
  );
}

/** "2 added, 1 changed": the marks of one side in words, empty without any. */
export function changeSummary(marks: ReadonlyMap<string, ElementChange>): string {
  const counts = new Map<ElementChange, number>();
  for (const change of marks.values()) counts.set(change, (counts.get(change) ?? 0) + 1);
  return (['added', 'removed', 'changed'] as const)
    .filter((c) => counts.has(c))
    .map((c) => `${counts.get(c)} ${c}`)
    .join(', ');
}

/**
 * The scale both drawings are first shown at: the wider one fits its column, neither is
 * enlarged beyond 100 %; 1 while the column has no width yet.
 */
export function sharedFit(columnWidth: number, widths: readonly number[]): number {
  const widest = Math.max(0, ...widths);
  if (columnWidth <= 0 || widest <= 0) return 1;
  return Math.min(1, columnWidth / widest);
}
