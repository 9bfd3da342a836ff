-- Run by the editor test in a headless neovim: starts pgmc-lsp with the
-- editor's own client, opens a program that includes a file, and writes
-- what the editor got, a line each: the diagnostics of both files, hover,
-- definition and signature help at given places, the completion of a
-- name typed in the program as neovim's own filter keeps it, a rename
-- applied across the include, and the server's exit status.
local server = os.getenv('PGMC_LSP')
local file = os.getenv('PGMC_FILE')
local out = os.getenv('PGMC_OUT')
local function position(name)
  local l, c = os.getenv(name):match('(%d+):(%d+)')
  return { line = tonumber(l), character = tonumber(c) }
end

local lines = {}
local function put(s) table.insert(lines, (s:gsub('\n', ' | '))) end
local function finish()
  local f = io.open(out, 'w')
  f:write(table.concat(lines, '\n') .. '\n')
  f:close()
  vim.cmd('qall!')
end
local function base(uri) return vim.fn.fnamemodify(vim.uri_to_fname(uri), ':t') end

local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  local exit_code
  local id = vim.lsp.start_client({
    name = 'pgmc-lsp',
    cmd = { server },
    root_dir = vim.fn.fnamemodify(file, ':h'),
    on_exit = function(code) exit_code = code end,
  })
  if not id then
    put('no client')
    return
  end
  vim.lsp.buf_attach_client(buf, id)
  local client = vim.lsp.get_client_by_id(id)
  local got = vim.wait(20000, function() return #vim.diagnostic.get() >= 2 end, 20)
  put('diagnostics ' .. tostring(got))
  local found = {}
  for _, d in ipairs(vim.diagnostic.get()) do
    local code = d.code
    if code == nil and d.user_data and d.user_data.lsp then code = d.user_data.lsp.code end
    local name = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(d.bufnr), ':t')
    table.insert(found, string.format('diagnostic %s %d:%d %s %s', name, d.lnum, d.col, tostring(code), d.message))
  end
  table.sort(found)
  for _, s in ipairs(found) do put(s) end

  local function at(name)
    return { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = position(name) }
  end
  local function ask(method, params)
    local r = vim.lsp.buf_request_sync(buf, method, params, 10000)
    return r and r[id] and r[id].result
  end
  local hover = ask('textDocument/hover', at('PGMC_HOVER'))
  if hover then put('hover ' .. hover.contents.value) end
  local loc = ask('textDocument/definition', at('PGMC_HOVER'))
  if loc and loc[1] then loc = loc[1] end
  if loc and loc.range then
    put(string.format('definition %s %d:%d', base(loc.uri), loc.range.start.line, loc.range.start.character))
  end
  local sig = ask('textDocument/signatureHelp', at('PGMC_SIGNATURE'))
  if sig and sig.signatures[1] then
    put(string.format('signature %s active %d', sig.signatures[1].label, sig.activeParameter or -1))
  end

  -- the other features, as neovim's client asks for them
  local doc = { textDocument = { uri = vim.uri_from_bufnr(buf) } }
  local marks = {}
  for _, h in ipairs(ask('textDocument/documentHighlight', at('PGMC_HOVER')) or {}) do
    table.insert(marks, string.format('%d:%d/%d', h.range.start.line, h.range.start.character, h.kind))
  end
  put('highlight ' .. table.concat(marks, ' '))
  local folds = {}
  for _, f in ipairs(ask('textDocument/foldingRange', doc) or {}) do
    table.insert(folds, f.startLine .. '-' .. f.endLine)
  end
  put('folding ' .. table.concat(folds, ' '))
  local grown = {}
  local chosen = ask('textDocument/selectionRange', { textDocument = doc.textDocument, positions = { position('PGMC_HOVER') } })
  local step = chosen and chosen[1]
  while step do
    local r = step.range
    table.insert(grown, string.format('%d:%d-%d:%d', r.start.line, r.start.character, r['end'].line, r['end'].character))
    step = step.parent
  end
  put('selection ' .. table.concat(grown, ' '))
  local legend = client.server_capabilities.semanticTokensProvider.legend
  local data = (ask('textDocument/semanticTokens/full', doc) or {}).data or {}
  local kinds, line, character = {}, 0, 0
  for i = 1, #data, 5 do
    line = line + data[i]
    character = data[i] == 0 and character + data[i + 1] or data[i + 1]
    if line == 1 then table.insert(kinds, string.format('%d:%d %s', line, character, legend.tokenTypes[data[i + 3] + 1])) end
  end
  put('semantic ' .. table.concat(kinds, ', '))
  local diagnostics = vim.lsp.diagnostic.get_line_diagnostics(buf, 5)
  local actions = ask('textDocument/codeAction', {
    textDocument = doc.textDocument,
    range = diagnostics[1] and diagnostics[1].range or { start = { line = 5, character = 0 }, ['end'] = { line = 5, character = 0 } },
    context = { diagnostics = diagnostics },
  }) or {}
  for _, a in ipairs(actions) do put('action ' .. a.title) end
  for _, s in ipairs(ask('workspace/symbol', { query = 'tot' }) or {}) do
    put(string.format('symbol %s %s %d:%d', s.name, base(s.location.uri), s.location.range.start.line,
      s.location.range.start.character))
  end

  -- a line typed in the program: the items neovim's omnifunc keeps for
  -- what was typed, the first of them written in its place
  local typed = os.getenv('PGMC_TYPED')
  local row = position('PGMC_TYPE_AT').line
  vim.api.nvim_buf_set_lines(buf, row, row, false, { '  ' .. typed })
  local result = ask('textDocument/completion', {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = row, character = 2 + #typed },
  })
  local items = vim.lsp.util.text_document_completion_list_to_complete_items(result or {}, typed)
  if items[1] then
    vim.api.nvim_buf_set_lines(buf, row, row + 1, false, { '  ' .. items[1].word })
    put(string.format('completion %s -> %s (%s) of %d', typed, vim.trim(vim.api.nvim_buf_get_lines(buf, row, row + 1, false)[1]),
      items[1].abbr, #items))
  end
  vim.api.nvim_buf_set_lines(buf, row, row + 1, false, {})

  local rename = at('PGMC_RENAME')
  local prepared = ask('textDocument/prepareRename', rename)
  if prepared then put('prepareRename ' .. prepared.placeholder) end
  rename.newName = os.getenv('PGMC_NEW_NAME')
  local edit = ask('textDocument/rename', rename)
  if edit then
    vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding)
    local files = {}
    for uri, _ in pairs(edit.changes or {}) do table.insert(files, uri) end
    table.sort(files)
    for _, uri in ipairs(files) do
      local b = vim.uri_to_bufnr(uri)
      put('renamed ' .. base(uri) .. ' ' .. table.concat(vim.api.nvim_buf_get_lines(b, 0, -1, false), ' / '))
    end
  end

  -- a ";" missing at the end of a line with a non-ASCII character before
  -- it: K and code_action() from a normal-mode cursor on the line, as a
  -- user calls them, the first action chosen
  vim.api.nvim_buf_set_lines(buf, 6, 7, false, { '  {\u{e9}} ADD(1, SUM)', '  COUNT := 2' })
  vim.wait(10000, function() return #vim.diagnostic.get(buf, { lnum = 6 }) > 0 end, 20)
  for _, d in ipairs(vim.diagnostic.get(buf, { lnum = 6 })) do put(string.format('line diagnostic %d:%d %s', d.lnum, d.col, tostring(d.code or (d.user_data and d.user_data.lsp.code)))) end
  vim.api.nvim_win_set_cursor(0, { 7, 6 })
  local explained
  vim.lsp.handlers['textDocument/hover'] = function(_, result)
    explained = result and result.contents and result.contents.value or ''
  end
  vim.lsp.buf.hover()
  vim.wait(10000, function() return explained ~= nil end, 20)
  put('K ' .. ((explained or ''):match('error %d+: [^\n]*') or 'nothing'))
  local offered
  vim.ui.select = function(items, opts, choose)
    offered = {}
    for _, item in ipairs(items) do table.insert(offered, (opts.format_item(item))) end
    choose(items[1], 1)
  end
  vim.lsp.buf.code_action()
  vim.wait(10000, function() return offered ~= nil end, 20)
  put('code action ' .. table.concat(offered or { 'none' }, ', '))
  vim.wait(10000, function() return #vim.diagnostic.get(buf, { lnum = 6 }) == 0 end, 20)
  put('fixed ' .. vim.api.nvim_buf_get_lines(buf, 6, 7, false)[1] .. ' ' .. #vim.diagnostic.get(buf))

  vim.lsp.stop_client(id)
  vim.wait(10000, function() return exit_code ~= nil end, 20)
  put('exit ' .. tostring(exit_code))
end)
if not ok then put('error ' .. tostring(err)) end
finish()
