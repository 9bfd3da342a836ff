// A stand-in for the editor's `vscode` module, enough for the extension's
// language client to start a server and talk to it: the settings come from
// the environment (PGMC_TEST_SETTINGS, JSON) and may be changed by the
// test, commands are kept, every other part of the API is an inert object
// that accepts any call.
'use strict';

function inert(name) {
  const fn = function () { return inert(name + '()'); };
  return new Proxy(fn, {
    get(target, prop) {
      if (prop === Symbol.toPrimitive) return () => name;
      if (prop === 'then') return undefined;   // not a promise
      if (prop === 'dispose') return () => {};
      if (prop === Symbol.iterator) return function* () {};
      if (!(prop in target)) target[prop] = inert(name + '.' + String(prop));
      return target[prop];
    },
    apply() { return inert(name + '()'); },
    construct() { return inert('new ' + name); },
  });
}

class Disposable {
  constructor(f) { this.f = f; }
  static from(...ds) { return new Disposable(() => ds.forEach((d) => d && d.dispose && d.dispose())); }
  dispose() { if (this.f) this.f(); }
}

class EventEmitter {
  constructor() {
    this.listeners = [];
    this.event = (l, thisArg) => { this.listeners.push(thisArg ? l.bind(thisArg) : l); return new Disposable(() => {}); };
  }
  fire(e) { this.listeners.forEach((l) => l(e)); }
  dispose() { this.listeners = []; }
}

const event = () => new Disposable(() => {});
const settings = JSON.parse(process.env.PGMC_TEST_SETTINGS || '{}');
// the open documents (PGMC_TEST_DOCUMENTS: JSON [[PATH, LANGUAGE]], the
// text read from the file) and the active one (PGMC_TEST_ACTIVE: PATH)
const fileUri = (p) => ({ toString: () => 'file://' + p, fsPath: p, scheme: 'file', path: p });
const documentOf = ([p, languageId]) => ({
  uri: fileUri(p), languageId, fileName: p, getText: () => require('fs').readFileSync(p, 'latin1'),
});
const documents = JSON.parse(process.env.PGMC_TEST_DOCUMENTS || '[]').map(documentOf);
const active = process.env.PGMC_TEST_ACTIVE ? documentOf([process.env.PGMC_TEST_ACTIVE, 'plaintext']) : null;
const languageSet = [];
const taskProviders = {};
class Task {
  constructor(definition, scope, name, source, execution, problemMatchers) {
    Object.assign(this, { definition, scope, name, source, execution, problemMatchers });
  }
}
class ProcessExecution {
  constructor(process_, args, options) { Object.assign(this, { process: process_, args, options }); }
}
const shown = [];
const configurationChanged = new EventEmitter();
const commands = {};

const stub = {
  version: '1.90.0',
  Disposable,
  EventEmitter,
  workspace: {
    getConfiguration(section) {
      return {
        get(key, dflt) {
          const full = section ? section + '.' + key : key;
          return full in settings ? settings[full] : dflt;
        },
        has: () => false,
        update: async () => {},
      };
    },
    workspaceFolders: undefined,
    textDocuments: documents,
    onDidOpenTextDocument: event,
    onDidChangeTextDocument: event,
    onDidCloseTextDocument: event,
    onDidSaveTextDocument: event,
    onWillSaveTextDocument: event,
    onDidChangeConfiguration: configurationChanged.event,
    onDidChangeWorkspaceFolders: event,
    onDidCreateFiles: event,
    onDidRenameFiles: event,
    onDidDeleteFiles: event,
    onWillCreateFiles: event,
    onWillRenameFiles: event,
    onWillDeleteFiles: event,
    onDidOpenNotebookDocument: event,
    onDidChangeNotebookDocument: event,
    onDidCloseNotebookDocument: event,
    onDidSaveNotebookDocument: event,
    notebookDocuments: [],
    createFileSystemWatcher: () => inert('watcher'),
  },
  window: {
    createOutputChannel: (name) => ({
      name, append() {}, appendLine() {}, replace() {}, clear() {}, show() {}, hide() {}, dispose() {},
      info() {}, warn() {}, error() {}, debug() {}, trace() {}, logLevel: 0, onDidChangeLogLevel: event,
    }),
    showErrorMessage: async (m) => { shown.push(m); return undefined; },
    showWarningMessage: async (m) => { shown.push(m); return undefined; },
    showInformationMessage: async () => undefined,
    activeTextEditor: active ? { document: active } : undefined,
    visibleTextEditors: [],
    onDidChangeActiveTextEditor: event,
    onDidChangeVisibleTextEditors: event,
    tabGroups: { all: [], onDidChangeTabs: event, onDidChangeTabGroups: event },
  },
  tasks: {
    registerTaskProvider: (type, provider) => { taskProviders[type] = provider; return new Disposable(() => {}); },
  },
  Task,
  ProcessExecution,
  TaskGroup: { Build: { id: 'build' } },
  TaskScope: { Global: 1, Workspace: 2 },
  languages: new Proxy({}, {
    get(target, prop) {
      if (prop === 'match') return () => 0;
      if (prop === 'setTextDocumentLanguage') {
        return async (document, id) => { languageSet.push([document.uri.fsPath, id]); return document; };
      }
      if (prop === 'onDidChangeDiagnostics') return event;
      if (prop === 'createDiagnosticCollection') {
        return (name) => ({ name, set() {}, delete() {}, clear() {}, forEach() {}, get() { return []; }, has() { return false; }, dispose() {} });
      }
      return () => new Disposable(() => {});
    },
  }),
  commands: {
    registerCommand: (name, f) => { commands[name] = f; return new Disposable(() => delete commands[name]); },
    executeCommand: async (name, ...args) => (commands[name] ? commands[name](...args) : undefined),
  },
  env: { appName: 'stub', language: 'en', machineId: 'stub', sessionId: 'stub', uriScheme: 'stub' },
  extensions: { getExtension: () => undefined, all: [], onDidChange: event },
  Uri: {
    parse: (s) => ({ toString: () => s, fsPath: s, scheme: 'file' }),
    file: (p) => ({ toString: () => 'file://' + p, fsPath: p, scheme: 'file' }),
  },
  // for the test: the messages shown, and a change of the settings as
  // the editor announces it (the handlers' promises, to wait for)
  pgmcTestShown: shown,
  pgmcTestLanguageSet: languageSet,
  pgmcTestTaskProviders: taskProviders,
  pgmcTestChangeSettings(changed) {
    Object.assign(settings, changed);
    const keys = Object.keys(changed);
    const e = { affectsConfiguration: (section) => keys.some((k) => k === section || k.startsWith(section + '.')) };
    return Promise.all(configurationChanged.listeners.map((l) => l(e)));
  },
};

module.exports = new Proxy(stub, {
  get(target, prop) {
    if (!(prop in target)) target[prop] = inert('vscode.' + String(prop));
    return target[prop];
  },
});
