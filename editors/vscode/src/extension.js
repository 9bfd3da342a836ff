// The pgmc extension: starts the language server pgmc-lsp for pgmc
// programs and their include files (again when its setting changes), gives
// the pgmc file type to the .src files that are programs and to the
// include files of a program, and offers a build task for the program of
// the active file. The colours, brackets, comments, snippets and the
// problem matcher $pgmc come from package.json alone.
'use strict';

const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client = null;

// A command of the settings: a path, or a name looked up on the PATH.
function setting(key, fallback) {
  const value = vscode.workspace.getConfiguration('pgmc').get(key);
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

// The server command of the settings (pgmc-lsp on the PATH by default);
// null when the server is turned off.
function serverCommand() {
  if (vscode.workspace.getConfiguration('pgmc').get('server.enable') === false) return null;
  return setting('server.path', 'pgmc-lsp');
}

// Whether COMMAND can be run: a path to an executable file, or a name
// found so on the PATH.
function runnable(command) {
  const executable = (file) => {
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return fs.statSync(file).isFile();
    } catch (e) {
      return false;
    }
  };
  if (command.includes('/')) return executable(command);
  return (process.env.PATH || '').split(path.delimiter).some((dir) => dir !== '' && executable(path.join(dir, command)));
}

async function startServer() {
  const command = serverCommand();
  if (!command) return null;
  // one message when the server cannot be started: ours when the command
  // is not there, else the client library's own (it always shows one)
  if (!runnable(command)) {
    void vscode.window.showErrorMessage(
      `pgmc: could not start the language server "${command}" (setting pgmc.server.path): no such command`);
    return null;
  }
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
    // the client library has said so, and logged it in its output channel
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

// --- Which files are pgmc files

// Whether TEXT is a program: its first word, after comments and blank
// lines, is PROGRAM (in any letter case).
function isProgram(text) {
  return /^\s*program\b/i.test(text.replace(/\{[^}]*\}/g, ' '));
}

// A file's first 200000 bytes as the compiler reads them (8-bit
// characters), or null.
function readStart(file) {
  let fd = null;
  try {
    fd = fs.openSync(file, 'r');
    const buffer = Buffer.alloc(200000);
    const n = fs.readSync(fd, buffer, 0, buffer.length, 0);
    return buffer.toString('latin1', 0, n);
  } catch (e) {
    return null;
  } finally {
    if (fd !== null) fs.closeSync(fd);
  }
}

// The program in the directory of FILE that names it in an include
// directive ({$I NAME}, the blanks of NAME dropped as the compiler drops
// them): the path of its .src file, or null. At most 200 .src files of
// the directory are read.
function includingProgram(file) {
  const full = path.resolve(file);
  const dir = path.dirname(full);
  let names;
  try {
    names = fs.readdirSync(dir).filter((n) => /\.src$/i.test(n)).sort().slice(0, 200);
  } catch (e) {
    return null;
  }
  for (const name of names) {
    const source = path.join(dir, name);
    const text = readStart(source);
    if (text === null || !isProgram(text)) continue;
    for (const m of text.matchAll(/\{\$I([^}]*)\}/g)) {
      const included = m[1].replace(/ /g, '');
      if (included !== '' && path.resolve(dir, included) === full) return source;
    }
  }
  return null;
}

// The file type of a document that the editor's own rules did not make
// pgmc: 'pgmc' for a .src file that is a program and for a .inc file of a
// program beside it, else null (the editor's type stays).
function detectedLanguage(document) {
  if (document.languageId === 'pgmc' || !document.uri || document.uri.scheme !== 'file') return null;
  const file = document.uri.fsPath;
  if (/\.src$/i.test(file)) return isProgram(document.getText()) ? 'pgmc' : null;
  if (/\.inc$/i.test(file)) return includingProgram(file) ? 'pgmc' : null;
  return null;
}

async function detect(document) {
  if (detectedLanguage(document)) await vscode.languages.setTextDocumentLanguage(document, 'pgmc');
}

// --- The build task

// The program of a file: the file itself when it is a .src file, else the
// program that includes it; null when there is none.
function programOf(file) {
  if (/\.src$/i.test(file)) return path.resolve(file);
  return includingProgram(file);
}

// The task that compiles PROGRAM (a .src path) in batch mode in its
// directory, the reports read by the extension's problem matchers.
function buildTask(program, definition) {
  const dir = path.dirname(program);
  const name = path.basename(program).replace(/\.src$/i, '');
  const task = new vscode.Task(
    definition || { type: 'pgmc', program },
    vscode.TaskScope.Workspace,
    `compile ${name}`,
    'pgmc',
    new vscode.ProcessExecution(setting('compiler.path', 'pgmc'), ['--batch', name], { cwd: dir }),
    ['$pgmc']);
  task.group = vscode.TaskGroup.Build;
  return task;
}

const taskProvider = {
  // the build of the active file's program
  provideTasks() {
    const editor = vscode.window.activeTextEditor;
    const document = editor && editor.document;
    if (!document || !document.uri || document.uri.scheme !== 'file') return [];
    const program = programOf(document.uri.fsPath);
    return program ? [buildTask(program)] : [];
  },
  // a task of tasks.json: { "type": "pgmc", "program": "DEMO.src" }
  resolveTask(task) {
    const program = task.definition && task.definition.program;
    if (typeof program !== 'string' || program === '') return undefined;
    const folders = vscode.workspace.workspaceFolders;
    const base = folders && folders.length ? folders[0].uri.fsPath : process.cwd();
    return buildTask(path.resolve(base, program), task.definition);
  },
};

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
    vscode.workspace.onDidOpenTextDocument((document) => detect(document)),
    vscode.tasks.registerTaskProvider('pgmc', taskProvider),
    { dispose: () => stopServer() });
  await Promise.all((vscode.workspace.textDocuments || []).map(detect));
  return startServer();
}

function deactivate() {
  return stopServer();
}

// the client of the moment, for the tests
function currentClient() {
  return client;
}

module.exports = {
  activate, deactivate, currentClient, isProgram, includingProgram, detectedLanguage, taskProvider,
};
