// The extension's bundled client under node, with the stand-in `vscode`
// module: activate() starts the server of the settings, which answers the
// client's initialize request, and looks at the open documents; the task
// provider is asked for the build of the active document; with PGMC_TEST_CHANGE (JSON settings) the
// settings then change as the editor would announce it, and the client of
// the new settings is the one reported. The answer is printed as JSON.
// usage: NODE_PATH=DIR_WITH_vscode node client_test.js EXTENSION_JS
'use strict';

const extension = require(process.argv[2]);
const vscode = require('vscode');

(async () => {
  const context = { subscriptions: [], extensionPath: '.', asAbsolutePath: (p) => p };
  const timer = setTimeout(() => { console.error('no answer in 30 s'); process.exit(3); }, 30000);
  await extension.activate(context);
  if (process.env.PGMC_TEST_CHANGE) await vscode.pgmcTestChangeSettings(JSON.parse(process.env.PGMC_TEST_CHANGE));
  clearTimeout(timer);
  const client = extension.currentClient();
  const provider = vscode.pgmcTestTaskProviders.pgmc;
  const tasks = provider ? await provider.provideTasks() : null;
  // a task of tasks.json, { "type": "pgmc", "program": PGMC_TEST_RESOLVE }
  const resolved = provider && process.env.PGMC_TEST_RESOLVE
    ? [await provider.resolveTask({ definition: { type: 'pgmc', program: process.env.PGMC_TEST_RESOLVE } })]
    : [];
  const result = {
    started: Boolean(client && client.initializeResult),
    initializeResult: client ? client.initializeResult || null : null,
    shown: vscode.pgmcTestShown,
    // the documents given the pgmc type, and the build tasks offered
    languages: vscode.pgmcTestLanguageSet,
    tasks: tasks && tasks.concat(resolved).map((t) => ({
      name: t.name, type: t.definition.type, program: t.definition.program, command: t.execution.process,
      args: t.execution.args, cwd: t.execution.options.cwd, matchers: t.problemMatchers, build: t.group && t.group.id,
    })),
  };
  console.log(JSON.stringify(result));
  await extension.deactivate();
  process.exit(0);
})().catch((e) => { console.error(e && e.stack || e); process.exit(2); });
