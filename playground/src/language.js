// The dialect's colours, from the project's TextMate grammar: its keyword,
// type, constant and routine lists, with comments, directives, strings and
// numbers as the grammar delimits them; the indentation of blocks, so that
// END and UNTIL go back to the column of what they close as they are typed.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import grammar from '../../editors/textmate/pgmc.tmLanguage.json';

// A grammar rule's `(?i)\b(?:A|B)\b` as an anchored JavaScript pattern.
function wordRule(name) {
  const source = grammar.repository[name].match.replace(/^\(\?i\)/, '');
  return new RegExp('^(?:' + source + ')', 'i');
}

const words = [
  ['keyword', wordRule('keyword')],
  ['typeName', wordRule('type')],
  ['atom', wordRule('constant')],
  ['function', wordRule('function')],
  ['procedure', wordRule('procedure')],
];
const numbers = grammar.repository.number.patterns.map((p) => new RegExp('^(?:' + p.match.replace(/^\(\?i\)/, '') + ')', 'i'));

function token(stream, state) {
  if (state.inComment) {
    if (stream.skipTo('}')) {
      stream.next();
      state.inComment = false;
    } else {
      stream.skipToEnd();
    }
    return state.directive ? 'meta' : 'comment';
  }
  if (stream.eatSpace()) return null;
  if (stream.peek() === '{') {
    stream.next();
    state.directive = stream.peek() === '$';
    state.inComment = true;
    return token(stream, state);
  }
  if (stream.peek() === "'") {
    stream.next();
    for (;;) {
      if (stream.eol()) break;
      const c = stream.next();
      if (c === "'") {
        if (stream.peek() === "'") stream.next();
        else break;
      }
    }
    return 'string';
  }
  for (const n of numbers) if (stream.match(n)) return 'number';
  for (const [style, rule] of words) {
    const m = stream.match(rule);
    if (!m) continue;
    if (style === 'keyword') {
      const word = m[0].toUpperCase();
      if (opens.has(word)) state.depth += 1;
      else if (closes.has(word)) state.depth = Math.max(0, state.depth - 1);
    }
    return style;
  }
  if (stream.match(/^[A-Za-z][A-Za-z0-9_]*/)) return 'variableName';
  stream.next();
  return null;
}

// The words that open a block of statements or fields and those that close
// one: a line goes one step in inside, and END or UNTIL at its start one
// step back out.
const opens = new Set(['BEGIN', 'CASE', 'RECORD', 'REPEAT']);
const closes = new Set(['END', 'UNTIL']);

const parser = {
  name: 'pgmc',
  startState: () => ({ inComment: false, directive: false, depth: 0 }),
  token,
  indent(state, textAfter, context) {
    if (state.inComment) return null;
    const back = /^\s*(END|UNTIL)\b/i.test(textAfter) ? 1 : 0;
    return Math.max(0, state.depth - back) * context.unit;
  },
  languageData: { indentOnInput: /^\s*(END|UNTIL)$/i, commentTokens: { block: { open: '{', close: '}' } } },
  tokenTable: { procedure: tags.function(tags.variableName), function: tags.function(tags.variableName) },
};

export const pgmcLanguage = StreamLanguage.define(parser);

// The colours are the page's (style.css), light or dark as the system is set.
export const pgmcHighlight = syntaxHighlighting(HighlightStyle.define([
  { tag: tags.keyword, color: 'var(--keyword)', fontWeight: 'bold' },
  { tag: tags.typeName, color: 'var(--type)' },
  { tag: tags.atom, color: 'var(--constant)' },
  { tag: tags.function(tags.variableName), color: 'var(--routine)' },
  { tag: tags.comment, color: 'var(--comment)', fontStyle: 'italic' },
  { tag: tags.meta, color: 'var(--directive)' },
  { tag: tags.string, color: 'var(--string)' },
  { tag: tags.number, color: 'var(--number)' },
]));
