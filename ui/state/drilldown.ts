// Drilldown links: open the linked file in its own tab, or in single-tab mode navigate
// the one tab and keep the documents left behind on its history.

import { failureText } from './backend';
import { openFile } from './tabs';
import { displayName, foldDotSegments, normalisePath, resolveDrillTarget } from './paths';
import type { Tab } from './tab';
import type { WorkspaceStore } from './workspace.svelte';

/** A click on a drillable element of the diagram of `tab`, whose link names `target`. */
export async function followDrillLink(ws: WorkspaceStore, tab: Tab, target: string): Promise<void> {
  const resolved = resolveDrillTarget(tab.path, target);
  if (!ws.isInsideWorkspace(foldDotSegments(resolved))) {
    ws.error = 'Drilldown out of workspace: ' + target;
    return;
  }
  await drilldown(ws, resolved, displayName(target));
}

export async function drilldown(ws: WorkspaceStore, rawPath: string, name: string): Promise<void> {
  ws.error = null;
  const path = normalisePath(rawPath);
  if (!ws.active || path === ws.activeTabPath) return;

  if (!ws.singleTabMode) {
    await openFile(ws, path, name, { preview: false });
    return;
  }

  let file;
  try {
    file = await ws.cmd.fileRead(path);
  } catch (e) {
    ws.error = failureText(e);
    return;
  }
  const left = ws.active;
  if (!left) return;
  const next: Tab = {
    path,
    name,
    source: file.content,
    savedSource: file.content,
    mtime: file.mtime_ms,
    resetSignal: left.resetSignal,
    preview: left.preview,
    history: [
      ...left.history,
      { path: left.path, name: left.name, source: left.source, mtime: left.mtime },
    ],
  };
  ws.tabs = [next];
  ws.activeTabPath = path;
  ws.conflicts.delete(path);
}

/** Returns to the document left by the last drilldown, as it was then, without reading the disk. */
export function drillUp(ws: WorkspaceStore): void {
  if (!ws.singleTabMode) return;
  const current = ws.active;
  if (!current || current.history.length === 0) return;
  const history = current.history.slice(0, -1);
  const entry = current.history[current.history.length - 1]!;
  ws.tabs = [
    {
      ...current,
      path: entry.path,
      name: entry.name,
      source: entry.source,
      savedSource: entry.source,
      mtime: entry.mtime,
      history,
    },
  ];
  ws.activeTabPath = entry.path;
}
