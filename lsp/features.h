// The answers of the language server, worked out from one analysis. Each
// family of features has its file: places.cpp (positions, ranges,
// diagnostics), navigation.cpp (hover, definition, references, symbols,
// highlights), completion.cpp and signatures.cpp (completion, signature
// help), edits.cpp (rename, code actions), tokens.cpp (the symbols the
// scanner read: semantic tokens, folding and selection ranges). A
// request's handler takes the position or the file it is about and the
// request's params, and gives the result as the protocol has it.
#pragma once

#include "lsp/analysis.h"
#include "lsp/outline.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pgmc::lsp {

using json = nlohmann::json;

// What the client told the server at initialize.
struct ClientOptions {
    Encoding encoding = Encoding::utf16;   // how it counts characters
    bool markdown = false;                 // hover in markdown
};

// A request that is understood but cannot be done (a rename that would
// change what a name means): answered with the protocol's RequestFailed.
struct RequestFailed {
    std::string message;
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
    // The text a report covers, [begin, end) in the file's text.
    void problemSpan(int file, const Problem& p, size_t& begin, size_t& end) const;
    json range(int file, size_t begin, size_t end) const;
    json nameRange(const Place& p) const;

    // navigation.cpp
    json hover(const At& at, const json& params) const;
    json definition(const At& at, const json& params) const;
    json references(const At& at, const json& params) const;   // context.includeDeclaration
    json documentSymbols(int file, const json& params) const;
    json documentHighlight(const At& at, const json& params) const;
    // the names declared in the analysis's files that hold `query`'s
    // letters in order, whatever their case
    json workspaceSymbols(const std::string& query) const;

    // completion.cpp
    json completion(const At& at, const json& params) const;
    // signatures.cpp
    json signatureHelp(const At& at, const json& params) const;

    // edits.cpp
    json prepareRename(const At& at, const json& params) const;
    json rename(const At& at, const json& params) const;   // newName
    json codeActions(int file, const json& params) const;   // range

    // tokens.cpp
    json semanticTokens(int file, const json& params) const;
    json foldingRanges(int file, const json& params) const;
    json selectionRanges(int file, const json& params) const;   // positions
    // formatting.cpp
    json formatting(int file, const json& params) const;
    // the token types and modifiers of the semantic tokens, as initialize
    // announces them
    static json semanticTokensLegend();

private:
    // places.cpp
    // the entry of the name at the position: -1 for none
    int entryAt(const At& at, size_t& begin, size_t& end) const;
    size_t offsetOf(const Place& p) const;
    // the end of the symbol that begins at the offset (the offset when none does)
    size_t nameEnd(int file, size_t offset) const;
    json position(int file, size_t offset) const;
    json location(const Place& p) const;

    // tokens.cpp
    // the symbols of one file with its comments among them, in the order of
    // its text
    std::vector<Token> withComments(int file) const;
    // A symbol with its file: every symbol of every file, in the order read.
    struct Lexeme : Token {
        int file = 0;
    };
    std::vector<Lexeme> lexemes() const;
    // the index of the last token of the list that begins before `offset`, -1 for none
    static int tokenBefore(const std::vector<Token>& list, size_t offset);
    // BEGIN, CASE, RECORD and REPEAT with their END or UNTIL, as the
    // compiler read them: index pairs in the file's tokens
    std::vector<std::pair<int, int>> brackets(int file) const;

    // navigation.cpp
    // the places the entry is written, in order, each once: every use, and
    // its declaration when asked
    std::vector<Place> placesOf(int entry, bool declaration) const;
    json symbol(int entry, int file, const std::map<size_t, Extent>& routines,
                const std::vector<std::vector<int>>& children, int depth) const;

    // completion.cpp
    // the innermost routine of the file whose extent holds the position, -1 for none
    int routineAround(const At& at) const;
    // the blocks whose names are visible in the routine's block (the main
    // program's for -1), innermost first, the standard names' block last
    std::vector<int> scopeOf(int routine) const;
    // the block and those around it, innermost first, 0 last
    std::vector<int> blocksAround(int block) const;
    // whether the compiler had read the entry's declaration at `at`
    bool declaredBefore(int entry, const At& at) const;
    // where in the program the cursor stands, for what completion offers
    enum class Context { declarations, newName, typeName, statement, expression, none };
    Context contextAt(const At& at, size_t prefixBegin) const;
    // whether the entry, or the reserved word, is offered there (`routine`
    // the one around the cursor, whose result may be assigned)
    bool fits(int entry, Context context, int routine) const;
    static bool wordFits(const std::string& word, Context context);
    // the reserved words named by the first report at `from` or after it
    // on the position's line that says what the compiler expected there
    std::vector<std::string> expectedWords(const At& at, size_t from) const;

    // edits.cpp
    // A quick fix: text put in the place of [begin, end) of files, the
    // offsets in the bytes the compiler read.
    struct Edit {
        int file = 0;
        size_t begin = 0, end = 0;
        std::string text;
    };
    struct Fix {
        std::string title;
        std::vector<Edit> edits;
    };
    // the quick fix that declares the undeclared name at `offset` where its
    // use shows the type, when there is one (`file` the one being edited)
    std::optional<Fix> declareVariable(const std::vector<Lexeme>& all, int file, size_t offset) const;
    std::optional<Fix> insertSemicolon(int file, size_t offset) const;
    // Whether the fix mends the report: the program compiled with it has no
    // report of that number at that place and none that it had not before.
    bool mends(const Fix& fix, const Problem& p) const;
    json changesOf(const Fix& fix) const;
    // the entry a name (as the compiler keeps it) stands for at `at`, -1 for none
    int visibleEntry(const std::string& name, const At& at) const;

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
