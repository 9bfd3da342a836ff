// The pgmc extension: starts the language server pgmc-lsp for pgmc
// programs and their include files. The colours, brackets, comments and
// the problem matcher $pgmc come from package.json alone.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client = null;

// The server command of the settings: a path, or a name looked up on the
// PATH (the default, pgmc-lsp).
function serverCommand() {
  const setting = vscode.workspace.getConfiguration('pgmc').get('server.path');
  return typeof setting === 'string' && setting.trim() !== '' ? setting.trim() : 'pgmc-lsp';
}

async function activate(context) {
  if (vscode.workspace.getConfiguration('pgmc').get('server.enable') === false) return null;
  const command = serverCommand();
  const run = { command, args: [] };
  client = new LanguageClient(
    'pgmc',
    'pgmc-lsp',
    { run, debug: run },
    {
      documentSelector: [{ language: 'pgmc' }],
      outputChannelName: 'pgmc-lsp',
    });
  context.subscriptions.push({ dispose: () => (client ? client.stop() : undefined) });
  try {
    await client.start();
  } catch (e) {
    vscode.window.showErrorMessage(
      `pgmc: could not start the language server "${command}" (setting pgmc.server.path): ${e.message || e}`);
  }
  return client;
}

async function deactivate() {
  if (!client) return;
  const c = client;
  client = null;
  await c.stop();
}

module.exports = { activate, deactivate };
