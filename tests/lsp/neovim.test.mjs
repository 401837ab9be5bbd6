// `orvo lsp` with Neovim's own client, headless: open a file, get its diagnostic, go to a
// definition. Uses the client API of Debian's Neovim 0.7 (start_client + buf_attach_client).
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { makeWorkspace, orvo } from "./support.mjs";

const script = `
local client = vim.lsp.start_client({
  name = 'orvo',
  cmd = { os.getenv('ORVO'), 'lsp' },
  root_dir = os.getenv('ROOT'),
})
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('FILE')))
local buf = vim.api.nvim_get_current_buf()
vim.lsp.buf_attach_client(buf, client)
vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
local out = { diagnostics = {} }
for _, d in ipairs(vim.diagnostic.get(buf)) do
  local lsp = d.user_data and d.user_data.lsp or {}
  table.insert(out.diagnostics, { line = d.lnum, col = d.col, message = d.message, code = lsp.code or d.code })
end
local answers = vim.lsp.buf_request_sync(buf, 'textDocument/definition', {
  textDocument = { uri = vim.uri_from_bufnr(buf) },
  position = { line = 2, character = 10 },
}, 10000)
out.definition = answers and answers[client] and answers[client].result or vim.NIL
vim.fn.writefile({ vim.fn.json_encode(out) }, os.getenv('OUT'))
vim.lsp.stop_client(client)
vim.cmd('qall!')
`;

test("Neovim's client gets a diagnostic and goes to a definition", () => {
  const ws = makeWorkspace({
    "context.c4": 'container email "Email"\nperson customer "Customer"\nemial -> customer "sends"\n',
  });
  try {
    fs.writeFileSync(path.join(ws, "start.lua"), script);
    const out = path.join(ws, "out.json");
    const r = spawnSync("nvim", ["--headless", "-u", "NONE", "-i", "NONE", "-n", "-c", `luafile ${path.join(ws, "start.lua")}`], {
      env: { ...process.env, ORVO: orvo, ROOT: ws, FILE: path.join(ws, "context.c4"), OUT: out },
      timeout: 60000,
    });
    assert.ok(fs.existsSync(out), `no answer from nvim: ${r.stderr}`);
    const answer = JSON.parse(fs.readFileSync(out, "utf8"));
    assert.deepEqual(answer.diagnostics, [
      { line: 2, col: 0, message: 'unknown element "emial"; did you mean "email"?', code: "unknown-element" },
    ]);
    assert.equal(answer.definition.uri, `file://${path.join(ws, "context.c4")}`);
    assert.deepEqual(answer.definition.range, { start: { line: 1, character: 7 }, end: { line: 1, character: 15 } });
  } finally {
    fs.rmSync(ws, { recursive: true, force: true });
  }
});
