// What the page does for the window on every host: the drag region, links handed to the
// system, and the page's errors forwarded to the program's standard error stream.

import { app, appWindow, invoke, system } from './bridge';

/** The attribute that marks an element as the window's drag region. */
export const DRAG_ATTRIBUTE = 'data-drag-region';
const INTERACTIVE = 'button, a, input, textarea, select, [contenteditable], [data-no-drag]';
const EXTERNAL_SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
/** How far the pointer moves with the button held before the window is dragged. */
const DRAG_THRESHOLD_PX = 3;

const ignore = () => {};

function inDragRegion(target: EventTarget | null): boolean {
  return (
    target instanceof Element &&
    target.closest(`[${DRAG_ATTRIBUTE}]`) !== null &&
    target.closest(INTERACTIVE) === null
  );
}

function describe(part: unknown): string {
  if (part instanceof Error) return part.stack || part.message;
  return typeof part === 'string' ? part : JSON.stringify(part);
}

/** The page's window with its globals (the console among them). */
export type PageWindow = Window & typeof globalThis;

/** Forwards console errors and warnings, uncaught errors and unhandled rejections. */
function forwardConsole(target: PageWindow) {
  const forward = (level: string, parts: unknown[]) =>
    invoke('console.log', { level, text: parts.map(describe).join(' ') }).catch(ignore);
  for (const level of ['error', 'warn'] as const) {
    const original = target.console[level].bind(target.console);
    target.console[level] = (...parts: unknown[]) => {
      original(...parts);
      forward(level, parts);
    };
  }
  target.addEventListener('error', (e) => forward('error', [e.error ?? e.message]));
  target.addEventListener('unhandledrejection', (e) =>
    forward('error', ['unhandled rejection:', e.reason]),
  );
}

/**
 * Pressing the primary button on the drag region and moving drags the window; a double click
 * toggles maximize. The drag starts on the first move, so a double click still arrives.
 */
function dragRegion(target: Window) {
  let press: { x: number; y: number } | null = null;
  const capture = true;
  target.addEventListener(
    'mousedown',
    (e) =>
      (press = e.button === 0 && inDragRegion(e.target) ? { x: e.screenX, y: e.screenY } : null),
    capture,
  );
  target.addEventListener(
    'mousemove',
    (e) => {
      if (!press || (e.buttons & 1) === 0) return void (press = null);
      const moved = Math.max(Math.abs(e.screenX - press.x), Math.abs(e.screenY - press.y));
      if (moved > DRAG_THRESHOLD_PX) {
        press = null;
        invoke('window.startDrag', {}).catch(ignore);
      }
    },
    capture,
  );
  target.addEventListener('mouseup', () => (press = null), capture);
  target.addEventListener('dblclick', (e) => {
    if (e.button === 0 && inDragRegion(e.target)) appWindow.toggleMaximize().catch(ignore);
  });
}

/** Links that would open a new window go to the system's handler. */
function externalLinks(target: Window) {
  target.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!(link instanceof HTMLAnchorElement)) return;
    const newWindow = link.target === '_blank' || e.ctrlKey || e.shiftKey;
    let url: URL;
    try {
      url = new URL(link.href); // already resolved against the page's address
    } catch {
      return;
    }
    if (newWindow && EXTERNAL_SCHEMES.includes(url.protocol)) {
      e.preventDefault();
      system.openUrl(url.href).catch(ignore);
    }
  });
}

/** In a browser's tab (`orvo serve`) the browser moves its window and opens links itself. */
export async function installPageBehaviours(target: PageWindow = window): Promise<void> {
  forwardConsole(target);
  const host = await app.host().catch(() => null);
  if (host?.kind === 'browser') return;
  dragRegion(target);
  externalLinks(target);
}
