// The .c4 parser. The work is done by the diagram core, which must be loaded first
// (`loadCore` in diagram/core.ts); from then on parsing is synchronous.
import { parseToJson } from '../diagram/core';
import { modelFromJson, type DiagramModel } from './model';

/** Parses one diagram text. Problems in the text become diagnostics, never errors. */
export function parseDiagram(source: string): DiagramModel {
  return modelFromJson(parseToJson(source));
}
