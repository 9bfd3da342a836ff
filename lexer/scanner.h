// Scanner: characters to symbols.
#pragma once

#include "driver/reader.h"
#include "lexer/symbols.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pgmc {

const int maxStringLength = 255;    // the length byte of a string literal

extern Symbol sym;
// At most 9 characters, NUL-terminated and padded with NUL to all 16 bytes
// (the width of a stored name).
const int significantLength = 9;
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
// The number just scanned was followed by "..": the look-ahead stands one
// character past its end (cleared by whoever reads it, the observer).
extern bool numberBeforeRange;
// Where the scan of the current symbol began: the character after the
// symbol before it (no file before the first symbol).
inline SourcePosition symbolLead() { return keptPosition(kp_symbolLead); }
// The current symbol's first character.
inline SourcePosition symbolBegin() { return keptPosition(kp_symbolBegin); }
// The identifier scanned last, which is the name the tables enter and look
// up (idName): its first character, and its length.
inline SourcePosition identifierBegin() { return keptPosition(kp_identifierBegin); }
long identifierLength();

// Characters from `begin` up to `end`, when both are on one line of one
// file; else 1.
long lengthBetween(const SourcePosition& begin, const SourcePosition& end);

void resetScanner();
void nextSymbol();

// Keyword code of an upper-case spelling, or ident.
Symbol keywordSymbol(const char* spelling);
// The name the scanner keeps for a whole identifier's spelling: letters
// upper-cased, underscores dropped, the first significantLength letters and
// digits; empty when the spelling is no identifier.
std::string keptName(std::string_view spelling);
// The reserved words' spellings, in ascending order.
const std::vector<std::string>& reservedWords();

} // namespace pgmc
