-- Run by the editor test in a headless neovim: starts pgmc-lsp with the
-- editor's own client, opens a program, waits for its diagnostic, asks for
-- hover and definition at a name, and writes what came back, a line each.
local server = os.getenv('PGMC_LSP')
local file = os.getenv('PGMC_FILE')
local out = os.getenv('PGMC_OUT')
local line = tonumber(os.getenv('PGMC_LINE'))
local character = tonumber(os.getenv('PGMC_CHARACTER'))

local lines = {}
local function put(s) table.insert(lines, (s:gsub('\n', ' | '))) end
local function finish()
  local f = io.open(out, 'w')
  f:write(table.concat(lines, '\n') .. '\n')
  f:close()
  vim.cmd('qall!')
end

local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({
    name = 'pgmc-lsp',
    cmd = { server },
    root_dir = vim.fn.fnamemodify(file, ':h'),
  })
  if not id then
    put('no client')
    return
  end
  vim.lsp.buf_attach_client(buf, id)
  local got = vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
  put('diagnostics ' .. tostring(got))
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    local code = d.code
    if code == nil and d.user_data and d.user_data.lsp then code = d.user_data.lsp.code end
    put(string.format('diagnostic %d:%d %s %s', d.lnum, d.col, tostring(code), d.message))
  end
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = line, character = character },
  }
  local hover = vim.lsp.buf_request_sync(buf, 'textDocument/hover', params, 10000)
  for _, r in pairs(hover or {}) do
    if r.result then put('hover ' .. r.result.contents.value) end
  end
  local definition = vim.lsp.buf_request_sync(buf, 'textDocument/definition', params, 10000)
  for _, r in pairs(definition or {}) do
    local loc = r.result
    if loc and loc[1] then loc = loc[1] end
    if loc and loc.range then
      put(string.format('definition %s %d:%d', loc.uri, loc.range.start.line, loc.range.start.character))
    end
  end
  vim.lsp.stop_client(id)
end)
if not ok then put('error ' .. tostring(err)) end
finish()
