// What the sidebar needs from outside the stores: native dialogs, the clipboard and a
// plain file read. The page uses the window shell; component tests pass their own.

import { dialogs, invoke, type FileFilter } from '../bridge';
import type { FileContent } from '../../state/types';

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: FileFilter[];
}

export interface SidebarPlatform {
  /** The native folder picker; null when cancelled. */
  pickFolder(): Promise<string | null>;
  /** The native save dialog; null when cancelled. */
  saveFile(options: SaveDialogOptions): Promise<string | null>;
  writeClipboard(text: string): Promise<void>;
  /** The file's text on disk; rejects with the failure text. */
  readFile(path: string): Promise<string>;
}

export const shellPlatform: SidebarPlatform = {
  pickFolder: () => dialogs.pickFolder(),
  saveFile: (options) => dialogs.saveFile(options),
  writeClipboard: (text) => navigator.clipboard.writeText(text),
  readFile: async (path) => (await invoke<FileContent>('file_read', { path })).content,
};
