// Injected at document start: the page's side of the command bridge, event
// delivery, the drag region and external links.
(() => {
  if (window.__orvo) return;
  const handlers = new Map(); // event name -> Map(id -> handler)
  let nextId = 1;

  // Bytes (an export's `data`, a Uint8Array) travel as base64 text beside the arguments:
  // the message channel would turn them into an object with a key per byte.
  function base64(bytes) {
    const CHUNK = 0x8000;
    const parts = [];
    for (let i = 0; i < bytes.length; i += CHUNK)
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK)));
    return btoa(parts.join(''));
  }

  function message(command, args) {
    if (args && args.data instanceof Uint8Array)
      return { cmd: command, args: { ...args, data: null }, bytes: base64(args.data) };
    return { cmd: command, args: args ?? null };
  }

  async function invoke(command, args) {
    try {
      return await window.webkit.messageHandlers.orvo.postMessage(message(command, args));
    } catch (error) {
      // The backend's rejection is one text; hand it on as that text.
      throw error && typeof error.message === 'string' ? error.message : String(error);
    }
  }

  function listen(event, handler) {
    if (!handlers.has(event)) handlers.set(event, new Map());
    const id = nextId++;
    handlers.get(event).set(id, handler);
    return id;
  }

  function unlisten(event, id) {
    handlers.get(event)?.delete(id);
  }

  // Called by the shell with a list of [event, payload] pairs.
  function dispatch(batch) {
    for (const [event, payload] of batch) {
      for (const handler of [...(handlers.get(event)?.values() ?? [])]) {
        try {
          handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  window.__orvo = { invoke, listen, unlisten, dispatch };

  // Forward page errors to the program's standard error stream.
  const forward = (level, parts) =>
    invoke('console.log', { level, text: parts.map((p) => (p instanceof Error ? p.stack || p.message : typeof p === 'string' ? p : JSON.stringify(p))).join(' ') }).catch(() => {});
  for (const level of ['error', 'warn']) {
    const original = console[level].bind(console);
    console[level] = (...parts) => {
      original(...parts);
      forward(level, parts);
    };
  }
  window.addEventListener('error', (e) => forward('error', [e.error ?? e.message]));
  window.addEventListener('unhandledrejection', (e) => forward('error', ['unhandled rejection:', e.reason]));

  // Drag region: press the primary button on a marked element and move to drag the
  // window; a double click toggles maximize. Controls inside the region stay usable.
  const DRAG_ATTRIBUTE = 'data-drag-region';
  const interactive = 'button, a, input, textarea, select, [contenteditable], [data-no-drag]';
  let press = null;
  const inDragRegion = (target) =>
    target instanceof Element && target.closest(`[${DRAG_ATTRIBUTE}]`) && !target.closest(interactive);
  window.addEventListener('mousedown', (e) => {
    press = e.button === 0 && inDragRegion(e.target) ? { x: e.screenX, y: e.screenY } : null;
  }, true);
  window.addEventListener('mousemove', (e) => {
    if (!press || (e.buttons & 1) === 0) return (press = null);
    if (Math.abs(e.screenX - press.x) > 3 || Math.abs(e.screenY - press.y) > 3) {
      press = null;
      invoke('window.startDrag', {}).catch(() => {});
    }
  }, true);
  window.addEventListener('mouseup', () => (press = null), true);
  window.addEventListener('dblclick', (e) => {
    if (e.button === 0 && inDragRegion(e.target)) invoke('window.toggleMaximize', {}).catch(() => {});
  });

  // Links that would open a new window go to the system's handler.
  const EXTERNAL = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!link) return;
    const newWindow = link.target === '_blank' || e.ctrlKey || e.shiftKey;
    let url;
    try {
      url = new URL(link.href, location.href);
    } catch {
      return;
    }
    if (newWindow && EXTERNAL.includes(url.protocol)) {
      e.preventDefault();
      invoke('shell.openUrl', { url: url.href }).catch(() => {});
    }
  });
})();
