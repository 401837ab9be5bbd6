// Starts `orvo lsp` as a child process and talks to it over its standard input and output
// through the maintained JSON-RPC client of the language server protocol's npm packages.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const orvo = process.env.ORVO_BINARY ?? path.join(root, "build/orvo");
const require = createRequire(path.join(root, "ui/package.json"));
export const protocol = require("vscode-languageserver-protocol/node");

/** A temporary workspace holding `files` ({relative path: text}). */
export function makeWorkspace(files) {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), "orvo-lsp-")));
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), text);
  }
  return dir;
}

export const uriOf = (file) => pathToFileURL(file).href;

/**
 * The server started on `workspace` and initialized; `diagnostics(uri)` resolves with the next
 * diagnostics published for a document.
 */
export async function startServer(workspace, capabilities = {}) {
  const child = spawn(orvo, ["lsp"], { stdio: ["pipe", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  const connection = protocol.createProtocolConnection(
    new protocol.StreamMessageReader(child.stdout),
    new protocol.StreamMessageWriter(child.stdin),
  );
  const waiting = new Map();
  const published = new Map();
  connection.onNotification(protocol.PublishDiagnosticsNotification.type, (params) => {
    const waiter = waiting.get(params.uri);
    if (waiter) {
      waiting.delete(params.uri);
      waiter(params);
    } else {
      published.set(params.uri, params);
    }
  });
  connection.onRequest("client/registerCapability", () => null);
  connection.listen();
  const init = await connection.sendRequest(protocol.InitializeRequest.type, {
    processId: process.pid,
    rootUri: uriOf(workspace),
    capabilities,
    workspaceFolders: null,
  });
  await connection.sendNotification(protocol.InitializedNotification.type, {});
  return {
    connection,
    init,
    exited,
    stderr: () => stderr,
    diagnostics(uri) {
      if (published.has(uri)) {
        const p = published.get(uri);
        published.delete(uri);
        return Promise.resolve(p);
      }
      return new Promise((resolve) => waiting.set(uri, resolve));
    },
    async stop() {
      await connection.sendRequest(protocol.ShutdownRequest.type);
      await connection.sendNotification(protocol.ExitNotification.type);
      const code = await exited;
      connection.dispose();
      return code;
    },
  };
}
