// The page's typed client of the window shell: commands, events, window operations,
// native dialogs. Every other UI module reaches the backend through this file; the host's
// transport (backend/shell/page/bridge.js) provides `window.__orvo`.

interface ShellBridge {
  invoke(command: string, args: Record<string, unknown> | null): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): number;
  unlisten(event: string, id: number): void;
}

declare global {
  interface Window {
    __orvo?: ShellBridge;
  }
}

function shellBridge(): ShellBridge {
  const bridge = window.__orvo;
  if (!bridge) throw new Error('the window shell bridge is not available');
  return bridge;
}

/** Runs a backend command; rejects with the backend's error text (a string). */
export function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return shellBridge().invoke(command, args ?? null) as Promise<T>;
}

/** Subscribes to a named event; resolves with the function that unsubscribes. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const bridge = shellBridge();
  const id = bridge.listen(event, handler as (payload: unknown) => void);
  return () => bridge.unlisten(event, id);
}

export interface PhysicalSize {
  width: number;
  height: number;
}
export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface Monitor {
  name: string;
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
}
export interface CloseRequest {
  preventDefault(): void;
}

const closeHandlers = new Set<(e: CloseRequest) => void | Promise<void>>();
let closeListening = false;

async function onCloseRequested(handler: (e: CloseRequest) => void | Promise<void>) {
  closeHandlers.add(handler);
  if (!closeListening) {
    closeListening = true;
    await listen('window:close-requested', async () => {
      let prevented = false;
      const event = { preventDefault: () => (prevented = true) };
      for (const h of [...closeHandlers]) await h(event);
      if (!prevented) await invoke('window.destroy');
    });
  }
  return () => {
    closeHandlers.delete(handler);
  };
}

/** The main window. Sizes and positions are physical pixels. */
export const appWindow = {
  isMaximized: () => invoke<boolean>('window.isMaximized'),
  isVisible: () => invoke<boolean>('window.isVisible'),
  minimize: () => invoke<void>('window.minimize'),
  maximize: () => invoke<void>('window.maximize'),
  unmaximize: () => invoke<void>('window.unmaximize'),
  toggleMaximize: () => invoke<void>('window.toggleMaximize'),
  show: () => invoke<void>('window.show'),
  destroy: () => invoke<void>('window.destroy'),
  /** Asks the window to close as the window manager would: the page gets a close request. */
  close: () => invoke<void>('window.close'),
  setSize: (size: PhysicalSize) => invoke<void>('window.setSize', { ...size }),
  setPosition: (position: PhysicalPosition) => invoke<void>('window.setPosition', { ...position }),
  outerSize: () => invoke<PhysicalSize>('window.outerSize'),
  outerPosition: () => invoke<PhysicalPosition>('window.outerPosition'),
  scaleFactor: () => invoke<number>('window.scaleFactor'),
  availableMonitors: () => invoke<Monitor[]>('window.monitors'),
  onResized: (cb: (size: PhysicalSize) => void) => listen<PhysicalSize>('window:resized', cb),
  onMoved: (cb: (position: PhysicalPosition) => void) =>
    listen<PhysicalPosition>('window:moved', cb),
  onFocusChanged: (cb: (focused: boolean) => void) => listen<boolean>('window:focus', cb),
  onCloseRequested,
};

/** The folder or file named on the command line: absolute, "/"-separated paths. */
export interface LaunchTarget {
  folder: string;
  /** The file to make active, inside `folder`; null when a folder was named. */
  file: string | null;
}

/** Where the page runs: the program's window, or a browser's tab (`orvo serve`). */
export interface HostInfo {
  kind: 'window' | 'browser';
  /** Whether the system's folder picker and save dialog can be shown (not without a display). */
  nativeDialogs: boolean;
}

/** The program itself. */
export const app = {
  /** What `orvo PATH` asked to open; null without a path or when the path was unusable. */
  launchTarget: () => invoke<LaunchTarget | null>('app.launchTarget'),
  host: () => invoke<HostInfo>('app.host'),
};

export interface FileFilter {
  name: string;
  extensions: string[];
}

/** Native dialogs; each resolves with the chosen path or null when cancelled. */
export const dialogs = {
  pickFolder: () => invoke<string | null>('dialog.pickFolder'),
  saveFile: (options: { title?: string; defaultPath?: string; filters?: FileFilter[] }) =>
    invoke<string | null>('dialog.saveFile', { options }),
};

/** The system's handlers for links and files, and its clipboard. */
export const system = {
  openUrl: (url: string) => invoke<void>('shell.openUrl', { url }),
  revealPath: (path: string) => invoke<void>('shell.revealPath', { path }),
  writeClipboard: (text: string) => invoke<void>('clipboard.writeText', { text }),
};
