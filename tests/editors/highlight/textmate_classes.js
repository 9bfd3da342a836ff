// The scopes of each character of $PGMC_FIXTURE under the TextMate grammar
// GRAMMAR, tokenized by vscode-textmate with the Oniguruma engine as VS Code
// runs it, as LINE<TAB>COLUMN<TAB>SCOPES lines in $PGMC_OUT (the scopes
// below the grammar's own, outermost first, separated by blanks).
// usage: NODE_PATH=node_modules node textmate_classes.js GRAMMAR
'use strict';

const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const grammarPath = process.argv[2];
const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));

(async () => {
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) => scopeName === 'source.pgmc'
      ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
      : null,
  });
  const grammar = await registry.loadGrammar('source.pgmc');
  const lines = fs.readFileSync(process.env.PGMC_FIXTURE, 'utf8').split('\n');
  const out = ['scopes'];
  let stack = vsctm.INITIAL;
  lines.forEach((text, i) => {
    const r = grammar.tokenizeLine(text, stack);
    for (const t of r.tokens) {
      const scopes = t.scopes.filter((s) => s !== 'source.pgmc').join(' ');
      for (let c = t.startIndex; c < Math.min(t.endIndex, text.length); ++c)
        out.push(`${i + 1}\t${c + 1}\t${scopes}`);
    }
    stack = r.ruleStack;
  });
  fs.writeFileSync(process.env.PGMC_OUT, out.join('\n') + '\n');
})().catch((e) => { console.error(e && e.stack || e); process.exit(1); });
