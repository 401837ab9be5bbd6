// The command round trip of `orvo serve` on loopback: the page's message over the bridge's
// WebSocket to the answer, for a shell call (app.launchTarget, answered on the shell's thread)
// and a backend command (file_stat, on the command worker), one call at a time. The peer, in
// the same run: a bare WebSocket echo over loopback in this process (the floor of any bridge).
// usage: node --experimental-websocket bench/serve-roundtrip.mjs [CALLS] [BINARY]
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { createHash } from "node:crypto";
import readline from "node:readline";

const calls = Number(process.argv[2] ?? 2000);
const binary = process.argv[3] ?? new URL("../build/orvo", import.meta.url).pathname;

const child = spawn(binary, ["serve", "--no-browser"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve) =>
  readline.createInterface({ input: child.stdout }).once("line", (l) => resolve(l.trim())),
);
const origin = new URL(url).origin;

function open(socketUrl, headers) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(socketUrl, { headers });
    ws.onopen = () => resolve(ws);
    ws.onerror = reject;
  });
}

async function time(ws, makeMessage) {
  const samples = [];
  let pending;
  ws.onmessage = (e) => pending(e.data);
  for (let i = 0; i < calls; i++) {
    const start = process.hrtime.bigint();
    const answered = new Promise((r) => (pending = r));
    ws.send(makeMessage(i));
    await answered;
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  samples.sort((a, b) => a - b);
  const at = (q) => samples[Math.floor(q * (samples.length - 1))].toFixed(3);
  return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, p99 ${at(0.99)} ms`;
}

// Node's WebSocket sends the page's Origin only from a browser; this client names it.
const bridge = await open(url.replace(/^http/, "ws") + "bridge", { Origin: origin });
const shellCall = await time(bridge, (i) => JSON.stringify({ id: i, cmd: "app.launchTarget", args: null }));
const command = await time(bridge, (i) =>
  JSON.stringify({ id: i, cmd: "file_stat", args: { path: "/tmp" } }),
);
bridge.close();
child.kill("SIGTERM");

// The peer: a minimal WebSocket echo server on loopback (handshake and unmasked frames).
const server = createServer((socket) => {
  let buffer = Buffer.alloc(0);
  let upgraded = false;
  socket.setNoDelay(true);
  socket.on("data", (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    if (!upgraded) {
      const end = buffer.indexOf("\r\n\r\n");
      if (end < 0) return;
      const key = /Sec-WebSocket-Key: (.*)\r\n/i.exec(buffer.toString("latin1"))[1];
      const accept = createHash("sha1").update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
      socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
      buffer = buffer.subarray(end + 4);
      upgraded = true;
    }
    while (buffer.length >= 6) {
      const length = buffer[1] & 0x7f; // the messages here are short
      if (buffer.length < 6 + length) return;
      const mask = buffer.subarray(2, 6);
      const payload = Buffer.from(buffer.subarray(6, 6 + length).map((b, i) => b ^ mask[i % 4]));
      buffer = buffer.subarray(6 + length);
      socket.write(Buffer.concat([Buffer.from([0x81, payload.length]), payload]));
    }
  });
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const echo = await open(`ws://127.0.0.1:${server.address().port}/`);
const peer = await time(echo, (i) => JSON.stringify({ id: i, cmd: "app.launchTarget" }));
echo.close();
server.close();

console.log(`orvo serve, shell call (app.launchTarget): ${shellCall}`);
console.log(`orvo serve, backend command (file_stat):  ${command}`);
console.log(`peer, bare WebSocket echo on loopback:     ${peer}`);
process.exit(0);
