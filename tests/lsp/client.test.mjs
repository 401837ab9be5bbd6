// `orvo lsp` through a real client over a pipe: the maintained JSON-RPC client of the
// language server protocol's npm packages, as editors' generic clients speak it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { makeWorkspace, orvo, protocol, startServer, uriOf } from "./support.mjs";

const context = [
  "title Shop",
  "person customer \"Customer\"",
  "boundary shop \"Shop\" {",
  "  container api \"Order API\" \"Go\" \"Takes orders\"",
  "  database db \"Orders\" \"Postgres\"",
  "}",
  "customer -> api \"orders\"",
  "api -> dbb \"reads\"",
  "drilldown api -> api.c4",
  "drilldown db -> orders-db.c4",
  "",
].join("\n");

describe("orvo lsp", () => {
  let ws, server, uri;
  before(async () => {
    ws = makeWorkspace({
      "sys/context.c4": context,
      "sys/api.c4": "container handler \"Handler\"\n",
      "shared/db.c4": "database db \"DB\"\n",
      "shared/overview.c4": "container x \"X\"\ndrilldown x -> ../sys/api.c4\n",
    });
    uri = uriOf(path.join(ws, "sys/context.c4"));
    server = await startServer(ws, {
      textDocument: { rename: { prepareSupport: true } },
      workspace: { didChangeWatchedFiles: { dynamicRegistration: true } },
    });
  });
  after(async () => {
    if (server) assert.equal(await server.stop(), 0, server.stderr());
    fs.rmSync(ws, { recursive: true, force: true });
  });

  const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });

  it("announces what it serves", () => {
    const caps = server.init.capabilities;
    assert.equal(server.init.serverInfo.name, "orvo");
    assert.equal(caps.textDocumentSync.change, protocol.TextDocumentSyncKind.Incremental);
    for (const key of ["hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider"])
      assert.equal(caps[key], true, key);
    assert.deepEqual(caps.renameProvider, { prepareProvider: true });
    assert.ok(caps.documentLinkProvider);
    assert.ok(caps.completionProvider.triggerCharacters.includes(">"));
  });

  it("publishes the parser's and the checks' diagnostics on open, with their codes", async () => {
    const published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
      textDocument: { uri, languageId: "c4", version: 1, text: context },
    });
    const { diagnostics, version } = await published;
    assert.equal(version, 1);
    assert.deepEqual(
      diagnostics.map((d) => [d.code, d.severity, d.range.start.line, d.range.start.character, d.range.end.character, d.message]),
      [
        ["unknown-element", 2, 7, 7, 10, 'unknown element "dbb"; did you mean "db"?'],
        ["drilldown-target-missing", 2, 9, 16, 28, 'drilldown target "orders-db.c4" does not exist'],
      ],
    );
    assert.equal(diagnostics[0].source, "orvo");
    assert.deepEqual(diagnostics[0].data, { suggestion: "db" });
  });

  it("offers the suggestion as a quick fix", async () => {
    const published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: 2 },
      contentChanges: [{ text: context }],
    });
    const { diagnostics } = await published;
    const actions = await server.connection.sendRequest(protocol.CodeActionRequest.type, {
      textDocument: { uri },
      range: diagnostics[0].range,
      context: { diagnostics: [diagnostics[0]] },
    });
    assert.equal(actions.length, 1);
    assert.equal(actions[0].kind, "quickfix");
    assert.deepEqual(actions[0].edit.changes[uri], [{ range: diagnostics[0].range, newText: "db" }]);
  });

  it("checks again on every change, and again when a target file appears", async () => {
    let published = server.diagnostics(uri);
    const fixed = context.replace("api -> dbb", "api -> db");
    await server.connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: 3 },
      contentChanges: [{ text: fixed }],
    });
    let result = await published;
    assert.equal(result.version, 3);
    assert.deepEqual(result.diagnostics.map((d) => d.code), ["drilldown-target-missing"]);

    fs.writeFileSync(path.join(ws, "sys/orders-db.c4"), "database db \"DB\"\n");
    published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidChangeWatchedFilesNotification.type, {
      changes: [{ uri: uriOf(path.join(ws, "sys/orders-db.c4")), type: protocol.FileChangeType.Created }],
    });
    result = await published;
    assert.deepEqual(result.diagnostics, []);
  });

  it("applies ranged changes in order, in UTF-16 columns", async () => {
    const published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: 10 },
      contentChanges: [
        { text: 'emial -> api "x"\ndrilldown api -> 😀x.c4\n' },
        // "😀" takes two UTF-16 units: this replaces the "x" after it.
        { range: { start: { line: 1, character: 19 }, end: { line: 1, character: 20 } }, text: "y" },
        { range: { start: { line: 0, character: 0 }, end: { line: 0, character: 5 } }, text: "api" },
        { range: { start: { line: 2, character: 0 }, end: { line: 2, character: 0 } }, text: 'container api "API"' },
      ],
    });
    const result = await published;
    assert.equal(result.version, 10);
    assert.deepEqual(
      result.diagnostics.map((d) => [d.code, d.range.start.line, d.range.start.character, d.range.end.character]),
      [["drilldown-target-missing", 1, 17, 23]],
    );
    assert.match(result.diagnostics[0].message, /^drilldown target "😀y\.c4" does not exist/);
    const hover = await server.connection.sendRequest(protocol.HoverRequest.type, at(0, 1));
    assert.match(hover.contents.value, /^\*\*API\*\*/);
  });

  it("completes ids after an arrow and paths after a drilldown", async () => {
    const text = context.replace("api -> dbb \"reads\"", "api -> ");
    const published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: 4 },
      contentChanges: [{ text: text + "drilldown customer -> " }],
    });
    await published;
    const ids = await server.connection.sendRequest(protocol.CompletionRequest.type, at(7, 7));
    assert.deepEqual(
      ids.items.map((i) => [i.label, i.kind, i.detail]),
      [
        ["customer", protocol.CompletionItemKind.Class, "Customer (person)"],
        ["shop", protocol.CompletionItemKind.Class, "Shop (boundary)"],
        ["api", protocol.CompletionItemKind.Class, "Order API (container)"],
        ["db", protocol.CompletionItemKind.Class, "Orders (database)"],
      ],
    );
    assert.deepEqual(ids.items[0].textEdit.range, { start: { line: 7, character: 7 }, end: { line: 7, character: 7 } });
    const files = await server.connection.sendRequest(protocol.CompletionRequest.type, at(11, 22));
    assert.deepEqual(files.items.map((i) => i.label), ["api.c4", "orders-db.c4", "../shared/db.c4", "../shared/overview.c4"]);
    assert.equal(files.items[0].kind, protocol.CompletionItemKind.File);
  });

  it("goes to an id's definition and to a drilldown's file", async () => {
    const published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
      textDocument: { uri, version: 5 },
      contentChanges: [{ text: context }],
    });
    await published;
    const element = await server.connection.sendRequest(protocol.DefinitionRequest.type, at(6, 13));
    assert.deepEqual(element, { uri, range: { start: { line: 3, character: 12 }, end: { line: 3, character: 15 } } });
    const file = await server.connection.sendRequest(protocol.DefinitionRequest.type, at(8, 19));
    assert.equal(file.uri, uriOf(path.join(ws, "sys/api.c4")));
    assert.equal(await server.connection.sendRequest(protocol.DefinitionRequest.type, at(0, 2)), null);
  });

  it("hovers an id with its type, name, technology and description", async () => {
    const hover = await server.connection.sendRequest(protocol.HoverRequest.type, at(6, 13));
    assert.equal(hover.contents.kind, "markdown");
    assert.match(hover.contents.value, /\*\*Order API\*\* — container `api`/);
    assert.match(hover.contents.value, /\*Go\*/);
    assert.match(hover.contents.value, /Takes orders/);
    assert.match(hover.contents.value, /in `shop` · drills down to `api\.c4`/);
  });

  it("renames an id everywhere in the file, and refuses a name in use", async () => {
    const prepared = await server.connection.sendRequest(protocol.PrepareRenameRequest.type, at(6, 13));
    assert.deepEqual(prepared, {
      range: { start: { line: 6, character: 12 }, end: { line: 6, character: 15 } },
      placeholder: "api",
    });
    const edit = await server.connection.sendRequest(protocol.RenameRequest.type, { ...at(6, 13), newName: "orders" });
    assert.deepEqual(
      edit.changes[uri].map((e) => [e.range.start.line, e.range.start.character, e.newText]),
      [[3, 12, "orders"], [6, 12, "orders"], [7, 0, "orders"], [8, 10, "orders"]],
    );
    await assert.rejects(
      server.connection.sendRequest(protocol.RenameRequest.type, { ...at(6, 13), newName: "db" }),
      (err) => err.message === 'an element "db" already exists',
    );
    const refs = await server.connection.sendRequest(protocol.ReferencesRequest.type, {
      ...at(6, 13),
      context: { includeDeclaration: false },
    });
    assert.deepEqual(refs.map((r) => r.range.start.line), [6, 7, 8]);
  });

  it("lists symbols nested in their boundary, and drilldown links", async () => {
    const symbols = await server.connection.sendRequest(protocol.DocumentSymbolRequest.type, { textDocument: { uri } });
    assert.deepEqual(
      symbols.map((s) => [s.name, s.kind, s.children.map((c) => c.name)]),
      [
        ["customer", protocol.SymbolKind.Object, []],
        ["shop", protocol.SymbolKind.Namespace, ["api", "db"]],
      ],
    );
    assert.deepEqual(symbols[1].range, { start: { line: 2, character: 0 }, end: { line: 5, character: 1 } });
    const links = await server.connection.sendRequest(protocol.DocumentLinkRequest.type, { textDocument: { uri } });
    assert.deepEqual(
      links.map((l) => [l.range.start.line, l.target]),
      [
        [8, uriOf(path.join(ws, "sys/api.c4"))],
        [9, uriOf(path.join(ws, "sys/orders-db.c4"))],
      ],
    );
  });

  it("answers an unknown method with an error and keeps serving", async () => {
    await assert.rejects(server.connection.sendRequest("orvo/noSuchThing", {}), (err) => err.code === -32601);
    const hover = await server.connection.sendRequest(protocol.HoverRequest.type, at(6, 13));
    assert.ok(hover);
  });

  it("keeps drilldown lines pointing at renamed files and folders, open or on disk", async () => {
    const willRename = (from, to) =>
      server.connection.sendRequest(protocol.WillRenameFilesRequest.type, {
        files: [{ oldUri: uriOf(path.join(ws, from)), newUri: uriOf(path.join(ws, to)) }],
      });
    const fileEdit = await willRename("sys/api.c4", "sys/v2/api.c4");
    assert.deepEqual(fileEdit.changes, {
      [uri]: [{ range: { start: { line: 8, character: 17 }, end: { line: 8, character: 23 } }, newText: "v2/api.c4" }],
      [uriOf(path.join(ws, "shared/overview.c4"))]: [
        { range: { start: { line: 1, character: 15 }, end: { line: 1, character: 28 } }, newText: "../sys/v2/api.c4" },
      ],
    });
    // The folder moves with the document that points into it: only the other file changes.
    const folderEdit = await willRename("sys", "systems");
    assert.deepEqual(Object.keys(folderEdit.changes), [uriOf(path.join(ws, "shared/overview.c4"))]);
    assert.equal(folderEdit.changes[uriOf(path.join(ws, "shared/overview.c4"))][0].newText, "../systems/api.c4");
    assert.ok(server.init.capabilities.workspace.fileOperations.willRename);
  });

  it("clears a closed document's diagnostics", async () => {
    const published = server.diagnostics(uri);
    await server.connection.sendNotification(protocol.DidCloseTextDocumentNotification.type, { textDocument: { uri } });
    assert.deepEqual((await published).diagnostics, []);
  });
});

describe("orvo lsp with diagrams open but not saved", () => {
  // A drilldown to a file the editor has open counts as a link, saved or not; a target that
  // exists nowhere gets its diagnostic and no link.
  const main = ["container a \"A\"", "drilldown a -> new.c4", "container b \"B\"", "drilldown b -> gone.c4", ""].join("\n");
  let ws, server;
  before(async () => {
    ws = makeWorkspace({ "main.c4": main });
    server = await startServer(ws);
  });
  after(async () => {
    if (server) assert.equal(await server.stop(), 0, server.stderr());
    fs.rmSync(ws, { recursive: true, force: true });
  });

  const open = (file, text) =>
    server.connection.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
      textDocument: { uri: uriOf(path.join(ws, file)), languageId: "c4", version: 1, text },
    });
  const missing = async (uri) =>
    (await server.diagnostics(uri)).diagnostics.filter((d) => d.code === "drilldown-target-missing").map((d) => d.range.start.line);
  const linked = async (uri) =>
    (await server.connection.sendRequest(protocol.DocumentLinkRequest.type, { textDocument: { uri } })).map((l) => [
      l.range.start.line,
      l.target,
    ]);

  it("links and checks a drilldown to an open unsaved diagram as to a file, until it is closed", async () => {
    const mainUri = uriOf(path.join(ws, "main.c4"));
    const newUri = uriOf(path.join(ws, "new.c4"));
    await open("main.c4", main);
    assert.deepEqual(await missing(mainUri), [1, 3]);
    assert.deepEqual(await linked(mainUri), []);

    await open("new.c4", "container n \"N\"\n");
    assert.deepEqual(await missing(newUri), []);
    assert.deepEqual(await missing(mainUri), [3]);
    assert.deepEqual(await linked(mainUri), [[1, newUri]]);

    await server.connection.sendNotification(protocol.DidCloseTextDocumentNotification.type, { textDocument: { uri: newUri } });
    assert.deepEqual((await server.diagnostics(newUri)).diagnostics, []);
    assert.deepEqual(await missing(mainUri), [1, 3]);
    assert.deepEqual(await linked(mainUri), []);
  });
});

describe("orvo lsp framing", () => {
  // Raw bytes over the pipe: a body that is no JSON gets a parse error, a broken header ends the
  // server with a message, and the end of input without shutdown exits 1.
  const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;

  it("answers a body that is not JSON and goes on", () => {
    const input =
      frame("{not json") +
      frame(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "shutdown" })) +
      frame(JSON.stringify({ jsonrpc: "2.0", id: 2, method: "initialize", params: { capabilities: {} } })) +
      frame(JSON.stringify({ jsonrpc: "2.0", method: "exit" }));
    const r = spawnSync(orvo, ["lsp"], { input });
    const out = r.stdout.toString();
    assert.match(out, /"id":null,"error":\{"code":-32700/);
    assert.match(out, /"id":1,"error":\{"code":-32002/);
    assert.match(out, /"id":2,"result":\{"capabilities"/);
    assert.equal(r.status, 1); // exit without shutdown
  });

  it("reports unrelated elements when the client asks for them", () => {
    const text = 'person p "P"\n';
    const input =
      frame(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize", params: { capabilities: {}, initializationOptions: { unrelatedElements: true } } })) +
      frame(JSON.stringify({ jsonrpc: "2.0", method: "textDocument/didOpen", params: { textDocument: { uri: "untitled:a", languageId: "c4", version: 1, text } } })) +
      frame(JSON.stringify({ jsonrpc: "2.0", id: 2, method: "shutdown" })) +
      frame(JSON.stringify({ jsonrpc: "2.0", method: "exit" }));
    const r = spawnSync(orvo, ["lsp"], { input });
    assert.equal(r.status, 0);
    assert.match(r.stdout.toString(), /"severity":3,"code":"unrelated-element","source":"orvo","message":"element \\"p\\" has no relationships"/);
  });

  it("stops on a header without a length", () => {
    const r = spawnSync(orvo, ["lsp"], { input: "Content-Type: x\r\n\r\n{}" });
    assert.equal(r.status, 1);
    assert.match(r.stderr.toString(), /orvo lsp: message without Content-Length/);
  });
});
