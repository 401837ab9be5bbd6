// The diagram files of the open workspace as one flat list, in the tree's order: what quick
// open searches and what the language checks know to exist.
import type { FolderScanResult, TreeEntry } from '../state/types';

export interface DiagramFile {
  /** "/"-separated, relative to the workspace root. */
  relative: string;
  absolute: string;
  /** The name the tree shows (without ".c4"). */
  name: string;
}

export function diagramFiles(folder: FolderScanResult | null): DiagramFile[] {
  const out: DiagramFile[] = [];
  const walk = (entry: TreeEntry) => {
    if (entry.kind === 'file') {
      out.push({ relative: entry.relative_path, absolute: entry.absolute_path, name: entry.name });
    } else {
      for (const child of entry.children) walk(child);
    }
  };
  if (folder) walk(folder.tree);
  return out;
}
