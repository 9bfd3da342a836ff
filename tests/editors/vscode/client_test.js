// The extension's bundled client under node, with the stand-in `vscode`
// module: activate() starts the server of the settings, which answers the
// client's initialize request; the answer is printed as JSON.
// usage: NODE_PATH=DIR_WITH_vscode node client_test.js EXTENSION_JS
'use strict';

const extension = require(process.argv[2]);
const vscode = require('vscode');

(async () => {
  const context = { subscriptions: [], extensionPath: '.', asAbsolutePath: (p) => p };
  const timer = setTimeout(() => { console.error('no answer in 20 s'); process.exit(3); }, 20000);
  const client = await extension.activate(context);
  clearTimeout(timer);
  const result = {
    started: Boolean(client && client.initializeResult),
    initializeResult: client ? client.initializeResult : null,
    shown: vscode.pgmcTestShown,
  };
  console.log(JSON.stringify(result));
  await extension.deactivate().catch(() => {});
  process.exit(0);
})().catch((e) => { console.error(e && e.stack || e); process.exit(2); });
