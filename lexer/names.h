// How a name is kept: the scanner gathers it and the tables store it the
// same way.
#pragma once

#include <bit>

namespace pgmc {

const int significantLength = 9;   // the characters of a name that count
// The bytes a kept name takes: its characters NUL-padded to two 64-bit
// words, so that two names compare as two words.
const int nameWidth = 16;

// Where character i of a name goes in the 64-bit word that holds bytes
// i & ~7 to i | 7 of it in memory order: the shift of its byte.
inline int nameByteShift(int i) {
    return std::endian::native == std::endian::little ? 8 * (i % 8) : 56 - 8 * (i % 8);
}

} // namespace pgmc
