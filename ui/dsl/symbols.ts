// Where the elements of a text are written, from the diagram core's outline of it.
import { isCoreLoaded } from '../diagram/core';
import { documentSymbols, type DocumentSymbol } from './analysis';

function find(symbols: readonly DocumentSymbol[], id: string): DocumentSymbol | null {
  for (const symbol of symbols) {
    if (symbol.id === id) return symbol;
    const inner = find(symbol.children, id);
    if (inner) return inner;
  }
  return null;
}

/** The 1-based line where the element `id` is defined in `text`, or null. */
export function elementLine(text: string, id: string): number | null {
  if (!isCoreLoaded()) return null;
  return find(documentSymbols({ text, path: null }), id)?.selection.line ?? null;
}
