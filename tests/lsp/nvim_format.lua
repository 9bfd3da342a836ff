-- Run by the formatting test in a headless neovim: starts pgmc-lsp with
-- the editor's own client, formats the file through it as neovim's own
-- formatting command does, and writes the buffer's lines after it.
local server = os.getenv('PGMC_LSP')
local file = os.getenv('PGMC_FILE')
local out = os.getenv('PGMC_OUT')
local lines = {}
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = 'pgmc-lsp', cmd = { server }, root_dir = vim.fn.fnamemodify(file, ':h') })
  vim.lsp.buf_attach_client(buf, id)
  local client = vim.lsp.get_client_by_id(id)
  vim.wait(20000, function() return client.initialized end, 20)
  table.insert(lines, 'provider ' .. tostring(client.resolved_capabilities.document_formatting))
  vim.lsp.buf.formatting_sync(nil, 10000)
  for _, l in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do table.insert(lines, l) end
end)
if not ok then table.insert(lines, 'error ' .. tostring(err)) end
local f = io.open(out, 'w')
f:write(table.concat(lines, '\n') .. '\n')
f:close()
vim.cmd('qall!')
