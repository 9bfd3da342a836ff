// Symbol codes: one byte each, intcon 0 to invalid 55.
#pragma once

#include <cstdint>

namespace pgmc {

// The codes double as indexes into SymbolSet::has, so they run from 0 without gaps and must all
// stay below symbolCount.
enum Symbol : uint8_t {
    intcon = 0, realcon = 1, charcon = 2, stringcon = 3, notsy = 4,
    plus = 5, minus = 6, mpy = 7, idiv = 8, rdiv = 9, imod = 10,
    andsy = 11, orsy = 12, eql = 13, neq = 14, gtr = 15, geq = 16,
    lss = 17, leq = 18, lparen = 19, rparen = 20, lbrack = 21, rbrack = 22,
    comma = 23, semicolon = 24, period = 25, colon = 26, assignsy = 27,
    constsy = 28, typesy = 29, varsy = 30, functsy = 31, procsy = 32,
    arraysy = 33, recordsy = 34, stringsy = 35, progsy = 36, ident = 37,
    beginsy = 38, ifsy = 39, casesy = 40, repeatsy = 41, whilesy = 42,
    forsy = 43, endsy = 44, elsesy = 45, untilsy = 46, ofsy = 47, dosy = 48,
    tosy = 49, downtosy = 50, thensy = 51, filesy = 52, externsy = 53,
    longcon = 54, invalid = 55
};

// One more than the highest code, invalid at 55. SymbolSet holds one flag per code, so a code of
// 56 would index past its end.
const int symbolCount = 56;

} // namespace pgmc
