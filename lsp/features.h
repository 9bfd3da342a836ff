// The answers of the language server, worked out from one analysis.
#pragma once

#include "lsp/analysis.h"
#include "lsp/outline.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace pgmc::lsp {

using json = nlohmann::json;

// A position of the editor in a file of the analysis, as a byte offset and
// the compiler's place of the name there.
struct At {
    int file = 0;
    size_t offset = 0;
};

class Features {
public:
    Features(const Analysis& analysis, Encoding encoding) : a(analysis), enc(encoding) {}

    // line and character as the editor counts them; none beyond the last line
    std::optional<At> locate(int file, long line, long character) const;

    json diagnostics(int file) const;   // for the files of that URI: pass each index
    json hover(const At& at, bool markdown) const;
    json definition(const At& at) const;
    json references(const At& at, bool includeDeclaration) const;
    json documentSymbols(int file) const;
    json completion(const At& at) const;

    json range(int file, size_t begin, size_t end) const;
    json nameRange(const Place& p) const;

private:
    // the entry of the name at the position: -1 for none
    int entryAt(const At& at, size_t& begin, size_t& end) const;
    size_t offsetOf(const Place& p) const;
    json position(int file, size_t offset) const;
    json location(const Place& p) const;
    json symbol(int entry, int file, const std::map<size_t, Extent>& routines,
                const std::vector<std::vector<int>>& children, int depth) const;

    const Analysis& a;
    Encoding enc;
    // the last position worked out, to count on from along a long line
    struct Counted {
        int file = -1;
        size_t line = 0, offset = 0, units = 0;
    };
    mutable Counted last;
};

} // namespace pgmc::lsp
