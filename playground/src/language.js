// The dialect's colours, from the project's TextMate grammar: its keyword,
// type, constant and routine lists, with comments, directives, strings and
// numbers as the grammar delimits them.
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
  for (const [style, rule] of words) if (stream.match(rule)) return style;
  if (stream.match(/^[A-Za-z][A-Za-z0-9_]*/)) return 'variableName';
  stream.next();
  return null;
}

const parser = {
  name: 'pgmc',
  startState: () => ({ inComment: false, directive: false }),
  token,
  tokenTable: { procedure: tags.function(tags.variableName), function: tags.function(tags.variableName) },
};

export const pgmcLanguage = StreamLanguage.define(parser);

export const pgmcHighlight = syntaxHighlighting(HighlightStyle.define([
  { tag: tags.keyword, color: '#7a3e9d', fontWeight: 'bold' },
  { tag: tags.typeName, color: '#00627a' },
  { tag: tags.atom, color: '#a05a00' },
  { tag: tags.function(tags.variableName), color: '#1750eb' },
  { tag: tags.comment, color: '#6a737d', fontStyle: 'italic' },
  { tag: tags.meta, color: '#b35900' },
  { tag: tags.string, color: '#067d17' },
  { tag: tags.number, color: '#1750eb' },
]));
