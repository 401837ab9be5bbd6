// An in-memory window for the state save and restore: it keeps its geometry, records the
// operations in order, answers the save dialog from a script, and lets a test fire
// resize, move, focus and close notifications.

import type { CloseRequest, LaunchTarget, Monitor, SaveDialogOptions, WindowOps } from '../backend';

type Op =
  | 'availableMonitors'
  | 'setSize'
  | 'setPosition'
  | 'maximize'
  | 'show'
  | 'destroy'
  | 'outerSize'
  | 'outerPosition'
  | 'isMaximized'
  | 'launchTarget'
  | 'saveFile';

export class FakeWindow implements WindowOps {
  size = { width: 1280, height: 800 };
  position = { x: 320, y: 140 };
  maximized = false;
  visible = false;
  destroyed = false;
  monitors: Monitor[] = [
    { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
  ];
  /** Operations in the order they were called, with their argument. */
  readonly log: Array<{ op: Op; arg?: unknown }> = [];
  /** What `launchTarget` answers: the folder and file the program was started on. */
  launch: LaunchTarget | null = null;
  /** What the save dialog answers, in turn: a path, or null for a cancelled dialog. */
  saveAnswers: Array<string | null> = [];
  /** Operations that reject with "window operation failed". */
  readonly failing = new Set<Op>();

  #resized = new Set<() => void>();
  #moved = new Set<() => void>();
  #focus = new Set<(focused: boolean) => void>();
  #close = new Set<(e: CloseRequest) => void | Promise<void>>();

  async #op<T>(op: Op, arg: unknown, run: () => T): Promise<T> {
    this.log.push(arg === undefined ? { op } : { op, arg });
    if (this.failing.has(op)) throw 'window operation failed';
    return run();
  }

  availableMonitors() {
    return this.#op('availableMonitors', undefined, () => structuredClone(this.monitors));
  }
  setSize(size: { width: number; height: number }) {
    return this.#op('setSize', size, () => {
      this.size = { ...size };
    });
  }
  setPosition(position: { x: number; y: number }) {
    return this.#op('setPosition', position, () => {
      this.position = { ...position };
    });
  }
  maximize() {
    return this.#op('maximize', undefined, () => {
      this.maximized = true;
    });
  }
  show() {
    return this.#op('show', undefined, () => {
      this.visible = true;
    });
  }
  destroy() {
    return this.#op('destroy', undefined, () => {
      this.destroyed = true;
    });
  }
  outerSize() {
    return this.#op('outerSize', undefined, () => ({ ...this.size }));
  }
  outerPosition() {
    return this.#op('outerPosition', undefined, () => ({ ...this.position }));
  }
  isMaximized() {
    return this.#op('isMaximized', undefined, () => this.maximized);
  }

  launchTarget() {
    return this.#op('launchTarget', undefined, () => (this.launch ? { ...this.launch } : null));
  }

  saveFile(options: SaveDialogOptions) {
    return this.#op('saveFile', options, () => this.saveAnswers.shift() ?? null);
  }

  async onResized(cb: () => void) {
    this.#resized.add(cb);
    return () => void this.#resized.delete(cb);
  }
  async onMoved(cb: () => void) {
    this.#moved.add(cb);
    return () => void this.#moved.delete(cb);
  }
  async onFocusChanged(cb: (focused: boolean) => void) {
    this.#focus.add(cb);
    return () => void this.#focus.delete(cb);
  }
  async onCloseRequested(cb: (e: CloseRequest) => void | Promise<void>) {
    this.#close.add(cb);
    return () => void this.#close.delete(cb);
  }

  /** The user resizes the window (the shell reports it afterwards). */
  resizeByUser(width: number, height: number): void {
    this.size = { width, height };
    for (const cb of this.#resized) cb();
  }
  moveByUser(x: number, y: number): void {
    this.position = { x, y };
    for (const cb of this.#moved) cb();
  }
  focus(focused: boolean): void {
    for (const cb of this.#focus) cb(focused);
  }

  /** The user asks to close; resolves with whether a handler prevented the default close. */
  async requestClose(): Promise<boolean> {
    let prevented = false;
    const event = { preventDefault: () => void (prevented = true) };
    for (const cb of [...this.#close]) await cb(event);
    return prevented;
  }
}
