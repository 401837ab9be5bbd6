// The parsed form of one .c4 diagram text, as the rest of the UI reads it.

/** The element type words, matched case-sensitively. */
export const ELEMENT_TYPES = [
  'person',
  'software_system',
  'external_system',
  'container',
  'component',
  'database',
  'boundary',
] as const;

export type ElementType = (typeof ELEMENT_TYPES)[number];

export const DIRECTIONS = ['LR', 'TB', 'RL', 'BT'] as const;

export type Direction = (typeof DIRECTIONS)[number];

export interface DiagramElement {
  id: string;
  type: ElementType;
  name: string;
  technology: string;
  description: string;
  /** Innermost boundary open when the element was defined; null at top level. */
  parent: string | null;
  isBoundary: boolean;
}

export interface DiagramRelationship {
  /** Ids as written; not checked against the elements. */
  from: string;
  to: string;
  label: string;
  technology: string;
  style: 'solid' | 'dashed';
}

export interface Diagnostic {
  severity: 'error' | 'warning';
  /** 1-based. */
  line: number;
  /** 1-based column where the statement starts. */
  column: number;
  message: string;
}

export interface DiagramModel {
  title: string;
  direction: Direction;
  /** Initial zoom as written, e.g. "75%". */
  scale: string | null;
  /** In the order each id was first defined. */
  elements: Map<string, DiagramElement>;
  relationships: DiagramRelationship[];
  /** Element id to drilldown target; the last statement for an id wins. */
  drilldowns: Map<string, string>;
  diagnostics: Diagnostic[];
}

/** The JSON the diagram core writes for a model. */
export interface DiagramModelJson {
  title: string;
  direction: Direction;
  scale: string | null;
  elements: DiagramElement[];
  relationships: DiagramRelationship[];
  drilldowns: Record<string, string>;
  diagnostics: Diagnostic[];
}

export function modelFromJson(json: DiagramModelJson): DiagramModel {
  const elements = new Map<string, DiagramElement>();
  for (const element of json.elements) elements.set(element.id, element);
  return {
    title: json.title,
    direction: json.direction,
    scale: json.scale,
    elements,
    relationships: json.relationships,
    drilldowns: new Map(Object.entries(json.drilldowns)),
    diagnostics: json.diagnostics,
  };
}

export function emptyModel(): DiagramModel {
  return {
    title: '',
    direction: 'TB',
    scale: null,
    elements: new Map(),
    relationships: [],
    drilldowns: new Map(),
    diagnostics: [],
  };
}
