// Runs before the page's own scripts: the page's end of the shell's message channel, on
// whichever transport the host offers. It only carries messages: `invoke` sends a call and
// settles with its answer, `listen`/`unlisten` subscribe to the shell's events. The messages
// themselves are described in backend/shell/page_protocol.h.
(() => {
  if (window.__orvo) return;
  const handlers = new Map(); // event name -> Map(id -> handler)
  let nextListener = 1;

  // Bytes (an export's `data`, a Uint8Array) travel as base64 text beside the arguments:
  // the channel would turn them into an object with a key per byte.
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

  // A list of [event, payload] pairs from the shell, in the order emitted.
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

  // Transports whose messages carry ids: answers come back as {id, ok} or {id, error}, events
  // as {events}.
  const pending = new Map(); // id -> {resolve, reject}
  let nextCall = 1;
  function receive(data) {
    if (Array.isArray(data.events)) return dispatch(data.events);
    const call = pending.get(data.id);
    if (!call) return;
    pending.delete(data.id);
    if ('error' in data) call.reject(data.error);
    else call.resolve(data.ok);
  }
  function withIds(post) {
    return (msg) =>
      new Promise((resolve, reject) => {
        const id = nextCall++;
        pending.set(id, { resolve, reject });
        post({ id, ...msg });
      });
  }

  function socketTransport(url) {
    const waiting = [];
    let socket = null;
    let lost = null;
    function connect() {
      socket = new WebSocket(url);
      socket.onopen = () => {
        for (const text of waiting.splice(0)) socket.send(text);
      };
      socket.onmessage = (e) => receive(JSON.parse(e.data));
      socket.onclose = () => {
        lost = 'the connection to orvo was closed';
        for (const call of pending.values()) call.reject(lost);
        pending.clear();
      };
    }
    connect();
    return withIds((msg) => {
      if (lost) return receive({ id: msg.id, error: lost });
      const text = JSON.stringify(msg);
      if (socket.readyState === WebSocket.OPEN) socket.send(text);
      else waiting.push(text);
    });
  }

  let send;
  if (window.webkit?.messageHandlers?.orvo) {
    // WebKitGTK: the message handler replies to each message itself.
    const handler = window.webkit.messageHandlers.orvo;
    send = async (msg) => {
      try {
        return await handler.postMessage(msg);
      } catch (error) {
        // The backend's rejection is one text; hand it on as that text.
        throw error && typeof error.message === 'string' ? error.message : String(error);
      }
    };
  } else if (window.chrome?.webview) {
    // WebView2.
    window.chrome.webview.addEventListener('message', (e) => receive(e.data));
    send = withIds((msg) => window.chrome.webview.postMessage(msg));
  } else if (window.__orvoSocketUrl) {
    // `orvo serve`: a WebSocket to the program.
    send = socketTransport(window.__orvoSocketUrl);
  } else {
    send = () => Promise.reject('no connection to the orvo shell');
  }

  window.__orvo = {
    invoke: (command, args) => send(message(command, args)),
    listen(event, handler) {
      if (!handlers.has(event)) handlers.set(event, new Map());
      const id = nextListener++;
      handlers.get(event).set(id, handler);
      return id;
    },
    unlisten(event, id) {
      handlers.get(event)?.delete(id);
    },
    dispatch,
  };
})();
