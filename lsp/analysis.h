// One analysis of a document: the compiler run in process on the editor's
// text, in batch mode, with what its observer reported and the tables it
// left.
#pragma once

#include "lsp/text.h"
#include "symtab/tables.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pgmc::lsp {

// A symbol or comment the compiler's scanner read, as byte offsets
// [begin, end) of its file. A symbol ends on its line; a comment or
// directive may run over lines. Sixteen bytes, as there are many.
const uint8_t commentSymbol = 255;
struct Token {
    uint32_t begin = 0, end = 0;
    uint32_t order = 0;   // when it was read: counts the symbols of all files
    uint8_t symbol = 0;   // the lexer's Symbol code, commentSymbol for a comment
    bool beginsStatement = false;   // the parser began a statement (perhaps the empty one) at it
    bool endsStatements = false;    // statements ended before it: a BEGIN, CASE or REPEAT closed or left open at it
    bool is(uint8_t s) const { return symbol == s; }
};

// A file the run read: the document itself (file 0) or an include file.
struct SourceFile {
    std::string name;   // as the compiler names it
    std::string path;   // where it was found; empty for a document without one
    std::string uri;
    Text text;
    Coding coding = Coding::utf8;   // what its bytes stand for
    LineIndex lines;
    std::vector<Token> tokens;     // in the order of the text, each once
    std::vector<Token> comments;   // the same for the comments and directives
};

// Where the statement part of a block ended: just after its END.
struct BlockEnd {
    int file = -1;   // -1: the run stopped inside the block
    size_t end = 0;
};

// Text of one file the compiler read as one thing: [begin, end) byte
// offsets; file -1 for none (the run stopped before it ended, or it ran
// into another file).
struct Span {
    int file = -1;
    uint32_t begin = 0, end = 0;   // twelve bytes, as there are many
    Span() = default;
    Span(int f, size_t b, size_t e) : file(f), begin(static_cast<uint32_t>(b)), end(static_cast<uint32_t>(e)) {}
};

// A CONST, TYPE, VAR or EXTERN section: from its keyword to its last ";".
struct Section {
    uint8_t symbol = 0;   // of its keyword
    int block = 0;
    Span span;
};

// A declaration as the parser read it: a constant, a type, a group of
// variables, parameters or fields with their type, a routine with its
// block; entries first + 1 .. last.
struct Declaration {
    int first = 0, last = 0;
    Span span;
};

// A place in a file of the analysis; line and column count from 1, the
// column in bytes as the compiler counts characters.
struct Place {
    int file = 0;
    long line = 1;
    long column = 1;
    long offset = -1;   // the byte in the file the line and column name, when known (-1: not known)
    bool operator==(const Place& o) const { return file == o.file && line == o.line && column == o.column; }
    bool operator<(const Place& o) const {
        if (file != o.file) return file < o.file;
        if (line != o.line) return line < o.line;
        return column < o.column;
    }
};

struct Problem {
    Place at;
    int number = 0;        // 0 for a fatal stop or a warning
    std::string message;   // the compiler's text
    bool warning = false;
    long length = 0;       // the characters the report covers: its symbol; 0 for a point
};

struct NameEvent {
    int entry = 0;   // idtbl index; 0 for an undeclared name
    int block = 0;
    Place at;
};

// The open documents the analysis reads include files from: the text of
// the one at `path` (null when none is open there), its URI set.
using OpenTexts = std::function<Text(const std::string& path, std::string& uri)>;

// What the bytes of the files stand for: those of the document, those of
// an include file held by the editor (by its path), and those read from
// disk: `disk` when it is set, else UTF-8 unless the file is not valid
// UTF-8 (then ISO 8859-1).
struct Codings {
    Coding document = Coding::utf8;
    std::function<Coding(const std::string& path)> open;
    std::optional<Coding> disk;
};
// Error reports kept of one run; the rest are only counted. A fatal stop
// is always kept.
const size_t maxProblems = 1000;

struct Analysis {
    int status = -1;        // runCompiler's exit status
    bool fatal = false;     // ended by a fatal stop
    std::vector<SourceFile> files;
    std::vector<Problem> problems;
    long problemsNotKept = 0;
    std::vector<NameEvent> entered;      // in the order made
    std::vector<NameEvent> lookups;      // in the order made; one a place
    std::vector<IdEntry> ids;            // idtbl 0 .. idTop
    std::vector<BlockEntry> blocks;
    std::vector<ArrayEntry> arrays;
    std::vector<StringEntry> strings;
    std::vector<int> entryBlock;         // the block of each entry (standard ones 0)
    std::vector<int> declaredAt;         // index into `entered`, -1 for none
    std::vector<int32_t> constantValue;  // a constant's value as the compiler reads it
    std::vector<BlockEnd> blockEnds;     // by block
    std::vector<int> blockOwner;         // by block: the entry it was opened for, -1 for none
    std::vector<int> blockParent;        // by block: the block around it (the owner's), 0 for none
    std::vector<Span> statementsAt;      // by block: its BEGIN
    std::vector<Section> sections;       // in the order read
    // BEGIN, CASE, REPEAT and RECORD with the END or UNTIL that closed
    // them, blocks' statement parts among them; in the order of the text
    std::vector<Span> brackets;
    // those the parser left open: to the last symbol it read inside, or to
    // the end of the file where reading ended there
    std::vector<Span> openBrackets;
    std::vector<Declaration> declarations;   // in the order they ended
    std::vector<int> declarationOf;      // by entry: its innermost declaration, -1 for none
    std::vector<int> resultType;         // by entry: the type a FUNCTION's heading names, -1 for none
    std::string programName;             // from the heading, empty without one
    size_t programNameAt = 0;            // its offset in the document
    std::vector<std::pair<Place, int>> byPlace;   // every name event's place and entry, sorted

    // The entry recorded for the name at `at` (entered or looked up there),
    // or -1.
    int entryAt(const Place& at) const;
    // Each block's owner: the entry whose declaration made it (a routine, or
    // the entry a record type was declared for); -1 for none.
    const std::vector<int>& blockOwners() const { return blockOwner; }
    std::string entryName(int entry) const;
    // the file index of a URI, -1 when the analysis did not read it
    int fileOf(const std::string& uri) const;
    // Whether the run read the file up to `offset`: all of it unless a fatal
    // stop ended it.
    bool reached(int file, size_t offset) const;
    // The index in files[file].tokens of the symbol that covers `offset`,
    // -1 for none.
    int tokenAt(int file, size_t offset) const;
    // That of the identifier that covers `offset` or ends there; -1 for none.
    int identifierAt(int file, size_t offset) const;
    // When the compiler had read up to `offset` of the file: the order of the
    // last symbol that begins before it, -1 before the first.
    long readBefore(int file, size_t offset) const;
    // The offset of the place in its file (the end of the text for a
    // place beyond it).
    size_t offsetOf(const Place& p) const;
    Place placeOf(int file, size_t offset) const;
};

// Compiles `text`, the document at `uri` (its path when it has one), with
// include files named relative to the document's directory, taken from
// the editor where open and from disk otherwise.
std::shared_ptr<Analysis> analyse(const std::string& uri, const std::string& path, Text text,
                                  const OpenTexts& openTexts, const Codings& codings = {});

} // namespace pgmc::lsp
