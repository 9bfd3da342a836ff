// The extents of declarations in a source text, which the compiler does
// not record: where a routine's heading begins and its block's END ends,
// where the declaration of a name ends.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace pgmc::lsp {

struct Extent {
    size_t begin = 0, end = 0;
};

// For the name of each PROCEDURE and FUNCTION in the text, by the offset
// of the name: from its keyword to the end of its block.
std::map<size_t, Extent> routineExtents(std::string_view text);

// The end of the declaration of the name at `offset`: the last character
// before the ";" (or ")", or the keyword) that ends it, RECORD ... END
// included.
size_t declarationEnd(std::string_view text, size_t offset);

} // namespace pgmc::lsp

namespace pgmc::lsp {

// PROGRAM name: the heading's identifier (which the compiler skips) as it
// is written, and its offset; empty without a heading.
std::string programHeading(std::string_view text, size_t& at);

// The type identifier after the parameter list of the routine named at
// `offset` (FUNCTION F(...): NAME), upper-cased; empty when there is none.
std::string resultTypeName(std::string_view text, size_t offset);

} // namespace pgmc::lsp
