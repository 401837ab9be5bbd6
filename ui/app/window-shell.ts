// What the panels need from the window shell: the title bar's window buttons, the native
// folder picker and save dialog, the clipboard, and showing a file in its folder. The page uses the real shell; component
// tests provide their own through `provideWindowShell`.

import { getContext, setContext } from 'svelte';
import { app, appWindow, dialogs, system, type FileFilter } from './bridge';

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: FileFilter[];
}

export interface WindowShell {
  isMaximized(): Promise<boolean>;
  /** Calls back after every resize of the window; resolves with the function that stops it. */
  onResized(cb: () => void): Promise<() => void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  /** Asks the window to close, as the window manager's close does: the page saves first. */
  requestClose(): Promise<void>;
  /** The native folder picker; resolves with the chosen folder or null. */
  pickFolder(): Promise<string | null>;
  /** The native save dialog; resolves with the chosen path or null. */
  saveFile(options: SaveDialogOptions): Promise<string | null>;
  writeClipboard(text: string): Promise<void>;
  /** Shows the file in the system's file manager, selected. */
  revealPath(path: string): Promise<void>;
}

let host: ReturnType<typeof app.host> | null = null;
const nativeDialogs = async () => (await (host ??= app.host())).nativeDialogs;

/**
 * Where the system cannot show a dialog (`orvo serve` without a display) the page asks for the
 * path itself; cancelling answers null as a cancelled dialog does.
 */
function askForPath(question: string, suggestion: string): string | null {
  const answer = window.prompt(question, suggestion)?.trim();
  return answer ? answer : null;
}

export const nativeWindowShell: WindowShell = {
  isMaximized: () => appWindow.isMaximized(),
  onResized: (cb) => appWindow.onResized(() => cb()),
  minimize: () => appWindow.minimize(),
  toggleMaximize: () => appWindow.toggleMaximize(),
  requestClose: () => appWindow.close(),
  pickFolder: async () =>
    (await nativeDialogs()) ? dialogs.pickFolder() : askForPath('Folder to open (full path):', ''),
  saveFile: async (options) =>
    (await nativeDialogs())
      ? dialogs.saveFile(options)
      : askForPath(`${options.title} (full path):`, options.defaultPath),
  writeClipboard: (text) => system.writeClipboard(text),
  revealPath: (path) => system.revealPath(path),
};

const shellKey = Symbol('orvo.window-shell');

export function provideWindowShell(shell: WindowShell): void {
  setContext(shellKey, shell);
}

export function useWindowShell(): WindowShell {
  return getContext<WindowShell | undefined>(shellKey) ?? nativeWindowShell;
}
