// pgmfmt: the one layout of the language, checked by the compiler. The
// symbols and comments come from the compiler's own scanner (through its
// observer); the text laid out from them is compiled again in process and
// kept only when it compiles to the same object file (or the same error
// numbers), reads as the same symbols and comments, and lays out as itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pgmc::fmt {

// What the layout keeps to: no line longer than the compiler reads in one
// piece (239 characters with the line end), lines broken past the width.
const int maxLineLength = 238;
const int lineWidth = 100;
const int indentWidth = 2;

// One file to format: its text and where it lives (empty for standard
// input), which is how the compiler's include directives find it.
struct Source {
    Source() = default;
    Source(std::string n, std::string p, std::string t) : name(std::move(n)), path(std::move(p)), text(std::move(t)) {}
    std::string name;   // as messages name it
    std::string path;   // on disk, or empty
    std::string text;
    // include files held in memory (an editor's other texts), by the name
    // a directive gives them; read in place of the disk's
    std::map<std::string, std::string> includes;
};

struct Outcome {
    bool formatted = false;   // text holds the layout; false: left as it is
    std::string text;         // the formatted text (the original when not formatted)
    // why it was left as it is, and where: "FILE:LINE:COL: ..." without a line end
    std::string message;
    bool changed() const { return formatted && changedText; }
    bool changedText = false;
    bool fragment = false;    // read as an include file's declarations or statements
};

// Formats a program, or a fragment of one (an include file's declarations
// or statements) when its first symbol is not PROGRAM. Include files are
// read as the compiler reads them (named relative to the current
// directory); `companions` are other files being formatted with it, by
// canonical path: an include file among them that the program reads is
// laid out in the context of the program (where its directive stands) and
// checked with it, and its outcome is put in `included` under its path.
Outcome formatSource(const Source& source, const std::vector<std::string>& companions = {},
                     std::map<std::string, Outcome>* included = nullptr);

// The path of a file as include directives are compared with it.
std::string canonicalPath(const std::string& path);

} // namespace pgmc::fmt
