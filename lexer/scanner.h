// Scanner: characters to symbols.
#pragma once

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
extern int16_t symStart;
extern int32_t symStartPiece;   // lineNo when symStart was taken
extern long symStartBase;       // pieceColumnBase then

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
