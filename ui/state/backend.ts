// The two seams between the stores and the outside world. The app passes the real
// bridge; tests pass the in-memory fakes under testing/.

import type { WindowState } from './types';

export interface Backend {
  /** Runs a named command; rejects with the backend's error text. */
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Subscribes to a backend event; resolves with the unsubscribe function. */
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
}

export interface Monitor {
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
}

export interface CloseRequest {
  preventDefault(): void;
}

/**
 * The window operations used by the start-up, the state save and restore, and the save
 * dialog that rescues unsaved text. Sizes and positions are physical pixels.
 */
export interface WindowOps {
  availableMonitors(): Promise<Monitor[]>;
  setSize(size: { width: number; height: number }): Promise<void>;
  setPosition(position: { x: number; y: number }): Promise<void>;
  maximize(): Promise<void>;
  show(): Promise<void>;
  destroy(): Promise<void>;
  outerSize(): Promise<{ width: number; height: number }>;
  outerPosition(): Promise<{ x: number; y: number }>;
  isMaximized(): Promise<boolean>;
  onResized(cb: () => void): Promise<() => void>;
  onMoved(cb: () => void): Promise<() => void>;
  onCloseRequested(cb: (e: CloseRequest) => void | Promise<void>): Promise<() => void>;
  /** Reports focus changes of the window, true when it gains the focus. */
  onFocusChanged(cb: (focused: boolean) => void): Promise<() => void>;
  /** The folder (and file in it) the program was started on, or null. */
  launchTarget(): Promise<LaunchTarget | null>;
  /** The native save dialog; resolves with the chosen path or null when cancelled. */
  saveFile(options: SaveDialogOptions): Promise<string | null>;
}

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: Array<{ name: string; extensions: string[] }>;
}

export interface LaunchTarget {
  folder: string;
  file: string | null;
}

export type { WindowState };

/** The text of a failed command: the bridge rejects with a plain string, other code with an Error. */
export function failureText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}
