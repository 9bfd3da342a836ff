// Scanner: characters to symbols.
#pragma once

#include "driver/reader.h"
#include "lexer/symbols.h"

#include <cstdint>

namespace pgmc {

const int maxStringLength = 255;    // the length byte of a string literal

extern Symbol sym;
// At most 9 characters, NUL-terminated and padded with NUL to all 16 bytes
// (the width of a stored name).
const int idNameSize = 16;
extern char idName[idNameSize];
extern int32_t intValue;
extern float realValue;
extern char charValue;
extern char strText[maxStringLength + 1];
extern int strLength;
// linePos when the scanner began the current symbol, before it passed
// over blanks and comments: the dialogue's caret of a first error.
extern int16_t symStart;
// Where the scan of the current symbol began (the character after the
// symbol before it; no file before the first symbol), and the current
// symbol's first character.
extern SourcePosition symbolLead;
extern SourcePosition symbolBegin;
// The first character of the identifier scanned last, which is the name
// the tables enter and look up (idName), and its length.
extern SourcePosition identifierBegin;
extern long identifierLength;

// Characters from `begin` up to the look-ahead, when both are on one line
// of one file; else 1.
long lengthUpToLookAhead(const SourcePosition& begin);

void resetScanner();
void nextSymbol();

// Keyword code of an upper-case spelling, or ident.
Symbol keywordSymbol(const char* spelling);

} // namespace pgmc
