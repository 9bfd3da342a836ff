// The answers of the language server, worked out from one analysis. Each
// family of features has its file: places.cpp (positions, ranges,
// diagnostics), navigation.cpp (hover, definition, references, symbols),
// completion.cpp (completion). A request's handler takes the position or
// the file it is about and the request's params, and gives the result as
// the protocol has it.
#pragma once

#include "lsp/analysis.h"
#include "lsp/outline.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <vector>

namespace pgmc::lsp {

using json = nlohmann::json;

// What the client told the server at initialize.
struct ClientOptions {
    Encoding encoding = Encoding::utf16;   // how it counts characters
    bool markdown = false;                 // hover in markdown
    Coding sources = Coding::latin1;       // what the compiler's bytes stand for
};

// A position of the editor in a file of the analysis, as a byte offset.
struct At {
    int file = 0;
    size_t offset = 0;
};

class Features {
public:
    Features(const Analysis& analysis, ClientOptions options) : a(analysis), client(options) {}

    // places.cpp
    // line and character as the editor counts them; none beyond the last line
    std::optional<At> locate(int file, long line, long character) const;
    json diagnostics(int file) const;   // for the files of that URI: pass each index
    json range(int file, size_t begin, size_t end) const;
    json nameRange(const Place& p) const;

    // navigation.cpp
    json hover(const At& at, const json& params) const;
    json definition(const At& at, const json& params) const;
    json references(const At& at, const json& params) const;   // context.includeDeclaration
    json documentSymbols(int file, const json& params) const;

    // completion.cpp
    json completion(const At& at, const json& params) const;

private:
    // places.cpp
    // the entry of the name at the position: -1 for none
    int entryAt(const At& at, size_t& begin, size_t& end) const;
    size_t offsetOf(const Place& p) const;
    // the end of the symbol that begins at the offset (the offset when none does)
    size_t nameEnd(int file, size_t offset) const;
    json position(int file, size_t offset) const;
    json location(const Place& p) const;

    // navigation.cpp
    json symbol(int entry, int file, const std::map<size_t, Extent>& routines,
                const std::vector<std::vector<int>>& children, int depth) const;

    // completion.cpp
    // the innermost routine of the file whose extent holds the position, -1 for none
    int routineAround(const At& at) const;
    // the blocks whose names are visible in the routine's block (the main
    // program's for -1), innermost first, the standard names' block last
    std::vector<int> scopeOf(int routine) const;
    // whether the compiler had read the entry's declaration at `at`
    bool declaredBefore(int entry, const At& at) const;

    const Analysis& a;
    ClientOptions client;
    // the last position worked out, to count on from along a long line
    struct Counted {
        int file = -1;
        size_t line = 0, offset = 0, units = 0;
    };
    mutable Counted last;
};

// SymbolKind and CompletionItemKind of the protocol, for the entry's kind of name
struct ProtocolKinds {
    int symbol, completion;
};
ProtocolKinds protocolKinds(const Analysis& a, int entry);

} // namespace pgmc::lsp
