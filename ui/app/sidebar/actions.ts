// The sidebar's flows that ask the user first or go through the window shell: revert, close
// workspace, delete, Save As, Copy name, open workspace. Each reports its failures through
// the workspace's `error`, like every other operation of the window.

import { failureText } from '../../state/backend';
import { DIAGRAM_FILTER } from '../../state/paths';
import type { Stores } from '../../state/stores';
import type { MoveRequest } from '../../state/tree-ops';
import { isDiffTab } from '../../state/tab';
import type { WindowShell } from '../window-shell';
import { linkRewriter } from '../../dsl/links';

export async function confirmRevert(stores: Stores): Promise<void> {
  const ws = stores.workspace;
  const tab = ws.active;
  if (!tab || !ws.canRevertActive() || ws.gitInProgress !== null) return;
  const ok = await stores.prompts.prompt({
    title: 'Revert file',
    message: `Discard all local changes to "${tab.name}" and restore from git HEAD?`,
    okLabel: 'Revert',
    cancelLabel: 'Cancel',
    kind: 'danger',
  });
  if (ok) await ws.revertActive();
}

export async function confirmCloseWorkspace(stores: Stores): Promise<void> {
  const ok = await stores.prompts.prompt({
    title: 'Close workspace',
    message: 'Close current workspace and all open tabs?',
    okLabel: 'Close',
    cancelLabel: 'Cancel',
    kind: 'warning',
  });
  if (ok) await stores.workspace.closeWorkspace();
}

export async function openWorkspace(stores: Stores, shell: WindowShell): Promise<void> {
  let path: string | null;
  try {
    path = await shell.pickFolder();
  } catch (e) {
    stores.workspace.reportError(failureText(e));
    return;
  }
  if (path) await stores.workspace.openFolder(path);
}

export type DeleteSubject = { kind: 'file' | 'folder'; name: string; path: string };

export function deleteMessage(subject: DeleteSubject): string {
  const what =
    subject.kind === 'file'
      ? `file "${subject.name}"`
      : `folder "${subject.name}" and ALL its contents`;
  return `Delete ${what}? This cannot be undone.`;
}

export async function confirmDelete(stores: Stores, subject: DeleteSubject): Promise<void> {
  const ok = await stores.prompts.prompt({
    title: 'Delete',
    message: deleteMessage(subject),
    okLabel: 'Delete',
    cancelLabel: 'Cancel',
    kind: 'danger',
  });
  if (ok) await stores.workspace.deletePath(subject.path);
}

export async function copyName(stores: Stores, shell: WindowShell, name: string): Promise<void> {
  try {
    await shell.writeClipboard(name + '.c4');
  } catch (e) {
    stores.workspace.reportError('Copy failed: ' + failureText(e));
  }
}

/**
 * Writes a copy of the file where the user picks, asking again while the pick lies outside
 * the workspace. The copy takes the open buffer, unsaved edits included.
 */
export async function saveAs(stores: Stores, shell: WindowShell, path: string): Promise<void> {
  const ws = stores.workspace;
  const tab = ws.tabs.find((t) => t.path === path && !isDiffTab(t));
  let content: string;
  if (tab) content = tab.source;
  else {
    try {
      content = await ws.readFileText(path);
    } catch (e) {
      ws.reportError('Save As: ' + failureText(e));
      return;
    }
  }
  const ask = () =>
    shell.saveFile({ title: 'Save As', defaultPath: path, filters: [DIAGRAM_FILTER] });
  let target: string | null;
  try {
    target = await ask();
    while (target && !ws.isInsideWorkspace(target)) {
      const again = await stores.prompts.prompt({
        title: 'Save As',
        message: `"${target}" is outside the workspace.\n\nPick a path inside the workspace, or cancel.`,
        okLabel: 'Pick again',
        cancelLabel: 'Cancel',
        kind: 'warning',
      });
      if (!again) return;
      target = await ask();
    }
  } catch (e) {
    ws.reportError('Save As: ' + failureText(e));
    return;
  }
  if (target) await ws.saveAsCopy(target, content);
}

/**
 * Renames a file or folder from the tree. When drilldown lines elsewhere lead to it, the user
 * is shown those files and asked whether to update them.
 */
export async function renameEntry(
  stores: Stores,
  kind: 'file' | 'folder',
  path: string,
  newName: string,
): Promise<void> {
  const ws = stores.workspace;
  const root = ws.folder?.root;
  if (!root) {
    // Without a workspace the store's rename reports why nothing happens.
    await (kind === 'file' ? ws.renameFile(path, newName) : ws.renameFolder(path, newName));
    return;
  }
  const rewriter = linkRewriter(root);
  if (kind === 'file') await ws.renameFileKeepingLinks(path, newName, rewriter);
  else await ws.renameFolderKeepingLinks(path, newName, rewriter);
}

/**
 * Moves a file or folder into another folder from the tree, offering to update the drilldown
 * lines that lead to it; a move that cannot be made reports why.
 */
export async function moveEntry(stores: Stores, request: MoveRequest): Promise<void> {
  const ws = stores.workspace;
  const root = ws.folder?.root;
  if (!root) return;
  await ws.moveKeepingLinks(request, linkRewriter(root));
}
