// Letting go of open documents (closing a tab, the workspace or the window, replacing a
// tab): their unsaved text is written first. Text that cannot be written is never dropped
// without the user's word: they discard it, save it elsewhere, or keep the tab.

import type { Autosave } from './autosave';
import { failureText, type WindowOps } from './backend';
import type { Conflicts } from './conflicts';
import { DIAGRAM_FILTER, diagramFileName, normalisePath } from './paths';
import type { Prompter } from './prompt-queue.svelte';
import type { Refresh } from './refresh';
import { isDirty, type Tab } from './tab';
import type { WorkspaceCore } from './workspace-core.svelte';

export type UnsavedChoice = 'discard' | 'save-as' | 'cancel';

/** Why the text of a tab could not be written, as the question says it. */
export function unsavedMessage(tab: Pick<Tab, 'name'>, reason: string): string {
  return (
    `"${tab.name}.c4" has changes that could not be saved:\n${reason}\n\n` +
    'Discard changes closes it without them; the file on disk stays as it is.\n' +
    'Save As… writes them to a file you pick, then closes it.\n' +
    'Cancel keeps it open with your changes.'
  );
}

export class Release {
  constructor(
    private readonly core: WorkspaceCore,
    private readonly autosave: Autosave,
    private readonly conflicts: Conflicts,
    private readonly refresh: Refresh,
    private readonly prompts: Prompter,
    private readonly dialogs: Pick<WindowOps, 'saveFile'>,
  ) {}

  /**
   * Writes the unsaved text of the tabs of the paths, asking about each one whose text
   * cannot be written. Resolves true when all of them may go, false when the user keeps
   * one (then the caller closes nothing).
   */
  async release(paths: readonly string[]): Promise<boolean> {
    for (const path of paths) {
      if ((await this.autosave.writeBeforeDrop([path])) === null) continue;
      if (!(await this.#settleUnsaved(path))) return false;
    }
    return true;
  }

  #reason(path: string): string {
    switch (this.core.conflicts.get(path)) {
      case 'modified':
        return 'The file was changed on disk by something outside orvo.';
      case 'deleted':
        return 'The file was deleted on disk.';
      default:
        return this.autosave.failure(path) ?? 'The file could not be written.';
    }
  }

  /** Asks until the text is discarded or saved elsewhere (true) or the user keeps it (false). */
  async #settleUnsaved(path: string): Promise<boolean> {
    let reason: string | null = null;
    for (;;) {
      // A change on disk found by the last write is put to the user first, as always;
      // what they chose there may have settled the text already.
      await this.conflicts.idle();
      const tab = this.core.findDocumentTab(path);
      if (!tab) return true;
      if (!isDirty(tab) && this.core.conflicts.get(path) !== 'deleted') return true;
      reason ??= this.#reason(path);
      const choice = await this.prompts.ask<UnsavedChoice>({
        title: 'Unsaved changes',
        message: unsavedMessage(tab, reason),
        kind: 'warning',
        choices: [
          { id: 'discard', label: 'Discard changes', danger: true },
          { id: 'cancel', label: 'Cancel' },
          { id: 'save-as', label: 'Save As…' },
        ],
      });
      if (choice === 'discard') {
        this.autosave.cancel(path);
        return true;
      }
      if (choice !== 'save-as') return false;
      let target: string | null;
      try {
        target = await this.dialogs.saveFile({
          title: 'Save As',
          defaultPath: path,
          filters: [DIAGRAM_FILTER],
        });
      } catch (e) {
        reason = 'Save As: ' + failureText(e);
        continue;
      }
      if (target === null) continue;
      const now = this.core.findDocumentTab(path);
      if (!now) return true;
      try {
        await this.autosave.writeCopy(diagramFileName(normalisePath(target)), now.source);
      } catch (e) {
        reason = 'Save As failed: ' + failureText(e);
        continue;
      }
      this.autosave.cancel(path);
      // The copy may have landed in the workspace, which stays open when one tab closes.
      void this.refresh.folder();
      return true;
    }
  }
}
