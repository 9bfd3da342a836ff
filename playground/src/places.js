// The compiler counts a report's column in bytes of the UTF-8 text it
// reads; the editor places by UTF-16 code units. These turn one into the
// other for a line's text.

// The offset in `text` of the character at byte column `column` (from 1);
// a column past the line's end gives the line's end.
export function offsetOfByteColumn(text, column) {
  const want = column - 1;
  let bytes = 0;
  let i = 0;
  while (i < text.length && bytes < want) {
    const c = text.codePointAt(i);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    i += c > 0xffff ? 2 : 1;
  }
  return i;
}

// The extent of the mark of a report at offset `from` of the line: the
// name or number that begins there, else the one character.
export function markEnd(text, from) {
  const word = /[A-Za-z0-9_]+/y;
  word.lastIndex = from;
  if (word.test(text)) return word.lastIndex;
  if (from >= text.length) return from;
  return from + (text.codePointAt(from) > 0xffff ? 2 : 1);
}
