// The pgmc extension: starts the language server pgmc-lsp for pgmc
// programs and their include files, and starts it again when its setting
// changes. The colours, brackets, comments and the problem matcher $pgmc
// come from package.json alone.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client = null;

// The server command of the settings: a path, or a name looked up on the
// PATH (the default, pgmc-lsp); null when the server is turned off.
function serverCommand() {
  const settings = vscode.workspace.getConfiguration('pgmc');
  if (settings.get('server.enable') === false) return null;
  const path = settings.get('server.path');
  return typeof path === 'string' && path.trim() !== '' ? path.trim() : 'pgmc-lsp';
}

async function startServer() {
  const command = serverCommand();
  if (!command) return null;
  const run = { command, args: [] };
  const c = new LanguageClient(
    'pgmc',
    'pgmc-lsp',
    { run, debug: run },
    {
      documentSelector: [{ language: 'pgmc' }],
      outputChannelName: 'pgmc-lsp',
    });
  client = c;
  try {
    await c.start();
  } catch (e) {
    vscode.window.showErrorMessage(
      `pgmc: could not start the language server "${command}" (setting pgmc.server.path): ${e.message || e}`);
  }
  return c;
}

async function stopServer() {
  if (!client) return;
  const c = client;
  client = null;
  try {
    await c.stop();
  } catch (e) {
    // a server that never started has nothing to stop
  }
}

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (change) => {
      if (!change.affectsConfiguration('pgmc.server')) return;
      await stopServer();
      await startServer();
    }),
    vscode.commands.registerCommand('pgmc.restartServer', async () => {
      await stopServer();
      return startServer();
    }),
    { dispose: () => stopServer() });
  return startServer();
}

function deactivate() {
  return stopServer();
}

// the client of the moment, for the tests
function currentClient() {
  return client;
}

module.exports = { activate, deactivate, currentClient };
