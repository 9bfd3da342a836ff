// The extents of declarations, as the compiler read them: where a
// routine's heading begins and its block's END ends, where the
// declaration of a name ends.
#pragma once

#include "lsp/analysis.h"

#include <cstddef>
#include <map>
#include <string>

namespace pgmc::lsp {

struct Extent {
    size_t begin = 0, end = 0;
    int entry = -1;   // a routine's
};

// For each PROCEDURE and FUNCTION declared in the file, by the offset of
// its name: from its keyword to the END of its block, or to the end of the
// file when the compiler stopped inside the block.
std::map<size_t, Extent> routineExtents(const Analysis& a, int file);

// The end of the declaration of the name at `offset` (its type, RECORD ...
// END included; a routine's heading); the name's own end when it has none.
size_t declarationEnd(const Analysis& a, int file, size_t offset);

} // namespace pgmc::lsp
