// Scanner: characters to symbols.
#pragma once

#include "lexer/names.h"
#include "lexer/symbols.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pgmc {

const int maxStringLength = 255;    // the length byte of a string literal

extern Symbol sym;
// The identifier scanned last: at most significantLength characters,
// NUL-terminated and padded with NUL to all nameWidth bytes.
extern char idName[nameWidth];
extern int32_t intValue;
extern float realValue;
extern char charValue;
extern char strText[maxStringLength + 1];
extern int strLength;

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
