// `orvo lsp` with Neovim's own client, headless, configured by the README's Neovim 0.7 snippet
// exactly as the README gives it: open a file, get its diagnostic, go to a definition (the
// client API of Debian's Neovim 0.7: start_client + buf_attach_client).
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { makeWorkspace, orvo, root } from "./support.mjs";

/** The lua block after the README's "neovim-0.7" mark. */
function readmeSnippet() {
  const readme = fs.readFileSync(path.join(root, "README.md"), "utf8");
  const block = /<!-- neovim-0\.7 -->\s*```lua\n([\s\S]*?)```/.exec(readme);
  assert.ok(block, "README.md has no Neovim 0.7 snippet after <!-- neovim-0.7 -->");
  return block[1];
}

// After the snippet: open the file by a relative name (the snippet makes it absolute), wait for
// its diagnostics and ask for a definition.
const script = `
vim.cmd('cd ' .. vim.fn.fnameescape(os.getenv('ROOT')))
vim.cmd('edit context.c4')
local buf = vim.api.nvim_get_current_buf()
vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
local client = vim.lsp.get_active_clients()[1]
local out = { diagnostics = {}, root = client and client.config.root_dir or vim.NIL }
for _, d in ipairs(vim.diagnostic.get(buf)) do
  local lsp = d.user_data and d.user_data.lsp or {}
  table.insert(out.diagnostics, { line = d.lnum, col = d.col, message = d.message, code = lsp.code or d.code })
end
local answers = vim.lsp.buf_request_sync(buf, 'textDocument/definition', {
  textDocument = { uri = vim.uri_from_bufnr(buf) },
  position = { line = 2, character = 10 },
}, 10000)
out.definition = client and answers and answers[client.id] and answers[client.id].result or vim.NIL
vim.fn.writefile({ vim.fn.json_encode(out) }, os.getenv('OUT'))
if client then vim.lsp.stop_client(client.id) end
vim.cmd('qall!')
`;

test("Neovim's client gets a diagnostic and goes to a definition", () => {
  const ws = makeWorkspace({
    "context.c4": 'container email "Email"\nperson customer "Customer"\nemial -> customer "sends"\n',
  });
  try {
    // The snippet runs `orvo` from PATH: the build's, by that name.
    const bin = path.join(ws, ".bin");
    fs.mkdirSync(bin);
    fs.symlinkSync(orvo, path.join(bin, "orvo"));
    const init = path.join(ws, ".init.lua");
    fs.writeFileSync(init, readmeSnippet());
    fs.writeFileSync(path.join(ws, ".test.lua"), script);
    const out = path.join(ws, ".out.json");
    const r = spawnSync("nvim", ["--headless", "-u", init, "-i", "NONE", "-n", "-c", `luafile ${path.join(ws, ".test.lua")}`], {
      env: { ...process.env, PATH: `${bin}:${process.env.PATH}`, ROOT: ws, OUT: out },
      timeout: 60000,
    });
    assert.ok(fs.existsSync(out), `no answer from nvim: ${r.stderr}`);
    const answer = JSON.parse(fs.readFileSync(out, "utf8"));
    assert.equal(answer.root, ws);
    assert.deepEqual(answer.diagnostics, [
      { line: 2, col: 0, message: 'unknown element "emial"; did you mean "email"?', code: "unknown-element" },
    ]);
    assert.equal(answer.definition.uri, `file://${path.join(ws, "context.c4")}`);
    assert.deepEqual(answer.definition.range, { start: { line: 1, character: 7 }, end: { line: 1, character: 15 } });
  } finally {
    fs.rmSync(ws, { recursive: true, force: true });
  }
});
