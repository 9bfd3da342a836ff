// The extents of declarations, which the compiler does not record, from
// the symbols its scanner read and the ends of the blocks it compiled:
// where a routine's heading begins and its block's END ends, where the
// declaration of a name ends.
#pragma once

#include "lsp/analysis.h"

#include <cstddef>
#include <map>
#include <string>

namespace pgmc::lsp {

struct Extent {
    size_t begin = 0, end = 0;
};

// For each PROCEDURE and FUNCTION declared in the file, by the offset of
// its name: from its keyword to the END of its block, or to the end of the
// file when the compiler stopped inside the block.
std::map<size_t, Extent> routineExtents(const Analysis& a, int file);

// The end of the declaration of the name at `offset`: the end of the last
// symbol before the ";" (or ")", or the keyword) that ends it, RECORD ...
// END included.
size_t declarationEnd(const Analysis& a, int file, size_t offset);

// PROGRAM name: the heading's identifier (which the compiler skips) as it
// is written, and its offset in the document; empty without a heading.
std::string programHeading(const Analysis& a, size_t& at);

// The entry looked up for the type identifier after the parameter list of
// the routine named at `offset` (FUNCTION F(...): NAME); -1 when there is
// none, 0 when it was undeclared.
int resultTypeEntry(const Analysis& a, int file, size_t offset);

} // namespace pgmc::lsp
