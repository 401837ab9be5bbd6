// Puts a new drawing into the page by replacing only the parts that changed. A keystroke
// usually changes one element's group out of hundreds, and parsing the whole document again
// costs far more than the render itself on a large diagram.
//
// The drawing's groups (boundaries, edges, elements) are the children of its one
// translate(0, 36) group. Texts from the model are escaped, so counting "<g" and "</g>"
// tokens finds where each child begins and ends.

const DIAGRAM_GROUP = '<g transform="translate(0, 36)">';
const SVG_NS = 'http://www.w3.org/2000/svg';

export interface SvgParts {
  /** Everything up to and including the diagram group's start tag. */
  head: string;
  /** The markup of each child group, in order. */
  groups: string[];
  /** Everything from the diagram group's end tag on. */
  tail: string;
}

/** Splits a drawing into its child groups; null when it does not have the expected shape. */
export function splitSvg(svg: string): SvgParts | null {
  const open = svg.indexOf(DIAGRAM_GROUP);
  if (open < 0) return null;
  const bodyStart = open + DIAGRAM_GROUP.length;
  const tokens = /<g[\s>]|<\/g>/g;
  tokens.lastIndex = bodyStart;
  const groups: string[] = [];
  let depth = 0;
  let groupStart = -1;
  for (let m = tokens.exec(svg); m !== null; m = tokens.exec(svg)) {
    if (m[0] !== '</g>') {
      if (depth === 0) groupStart = m.index;
      depth++;
      continue;
    }
    if (depth === 0) {
      return { head: svg.slice(0, bodyStart), groups, tail: svg.slice(m.index) };
    }
    depth--;
    if (depth === 0) groups.push(svg.slice(groupStart, m.index + 4));
  }
  return null;
}

interface Shown {
  svg: string;
  parts: SvgParts | null;
}

const shown = new WeakMap<HTMLElement, Shown>();

function diagramGroup(element: HTMLElement): Element | null {
  return element.querySelector(':scope > svg > g[transform]');
}

function replaceAll(element: HTMLElement, svg: string, parts: SvgParts | null): void {
  element.innerHTML = svg;
  shown.set(element, { svg, parts });
}

/** Makes `element` show the drawing `svg`, touching only the groups that differ. */
export function showSvg(element: HTMLElement, svg: string): void {
  const before = shown.get(element);
  if (before?.svg === svg) return;
  const parts = splitSvg(svg);
  const old = before?.parts;
  const group = diagramGroup(element);
  if (
    !parts ||
    !old ||
    !group ||
    parts.head !== old.head ||
    parts.tail !== old.tail ||
    parts.groups.length !== old.groups.length ||
    group.children.length !== old.groups.length
  ) {
    replaceAll(element, svg, parts);
    return;
  }
  const holder = document.createElementNS(SVG_NS, 'g');
  const children = [...group.children];
  for (let i = 0; i < parts.groups.length; i++) {
    if (parts.groups[i] === old.groups[i]) continue;
    holder.innerHTML = parts.groups[i]!;
    const fresh = holder.firstElementChild;
    if (!fresh || holder.children.length !== 1) {
      replaceAll(element, svg, parts);
      return;
    }
    children[i]!.replaceWith(fresh);
  }
  shown.set(element, { svg, parts });
}
