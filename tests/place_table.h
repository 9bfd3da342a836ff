// Where reports are placed, worked out by hand for each kind of place: a
// report names one character of one file. An error about the symbol at
// hand names that symbol from its first character and covers it; one that
// concerns what came before it, found at the first symbol of a line, names
// the character after the symbol before, on that symbol's own line, and
// covers nothing (length 0). Batch mode and an observer get the same place.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pgmc::test {

struct PlacedReport {
    int number;
    std::string file;
    long line, column, length;

    bool operator==(const PlacedReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PlacedReport& r) {
    return os << "error " << r.number << " at " << r.file << ":" << r.line << ":" << r.column << " length "
              << r.length;
}

struct PlaceCase {
    const char* what;
    std::string source;                                          // T.src
    std::vector<std::pair<std::string, std::string>> includes;   // name, text
    std::vector<PlacedReport> reports;
};

inline std::vector<PlaceCase> placeCases() {
    const std::string head = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n";   // lines 1 to 3
    const std::string blanks(240, ' ');
    return {
        // "  UNDEFD := 3": UNDEFD at 3, ":=" at 10
        {"an undeclared name first on its line",
         head + "  X := 1;\n  UNDEFD := 3\nEND.\n", {},
         {{33, "T.src", 5, 3, 6}, {14, "T.src", 5, 10, 2}}},
        // "VAR X: INTEGER" ends at column 14
        {"a missing ; found at the next line's first symbol",
         "PROGRAM P;\nVAR X: INTEGER\nBEGIN END.\n", {}, {{14, "T.src", 2, 15, 0}}},
        // Between statements a missing ";" puts a factor behind a factor
        // (error 6); the second statement's ":=" is then taken as a
        // relational operator, which INTEGER operands do not have (error 60)
        // and whose BOOLEAN value X does not take (error 44): both found at
        // END. "  X := 1" ends at column 8, its line end is column 9.
        {"a missing ; between statements, at the next line's first symbol",
         head + "  X := 1\n  X := 2\nEND.\n", {},
         {{6, "T.src", 4, 9, 0}, {60, "T.src", 5, 9, 0}, {44, "T.src", 5, 9, 0}}},
        {"a missing ; between statements, at a later symbol of the line",
         head + "  X := 1 X := 2\nEND.\n", {},
         {{6, "T.src", 4, 10, 1}, {60, "T.src", 4, 16, 0}, {44, "T.src", 4, 16, 0}}},
        // the ";" of line 2 at column 15, its line end at 16
        {"an illegal symbol first on its line",
         "PROGRAM P;\nVAR X: INTEGER;\n  5\nBEGIN END.\n", {}, {{6, "T.src", 2, 16, 0}}},
        // 'A' ends at column 10
        {"a type conflict found at the next line's first symbol",
         head + "  X := 'A'\nEND.\n", {}, {{44, "T.src", 4, 11, 0}}},
        {"the first symbol of an include file, after a missing ;",
         head + "  X := 1\n{$I INC.INC}\nEND.\n", {{"INC.INC", "  X := 2\n"}},
         {{6, "T.src", 4, 9, 0}, {60, "INC.INC", 1, 9, 0}, {44, "INC.INC", 1, 9, 0}}},
        {"an undeclared name that begins an include file",
         head + "  X := 1;\n{$I INC.INC}\n  X := Y\nEND.\n", {{"INC.INC", "  Z := 2;\n"}},
         {{33, "INC.INC", 1, 3, 1}, {14, "INC.INC", 1, 5, 2}, {33, "T.src", 6, 8, 1}}},
        // "  over two lines }" is 18 characters: UNDEF at 20, ":=" at 26
        {"a name behind a comment that spans lines",
         head + "  X := 1; { a comment\n  over two lines } UNDEF := 2\nEND.\n", {},
         {{33, "T.src", 5, 20, 5}, {14, "T.src", 5, 26, 2}}},
        {"a missing ; behind a comment that spans lines",
         head + "  X := 1 { a comment\n  over two lines }\n  X := 2\nEND.\n", {},
         {{6, "T.src", 4, 9, 0}, {60, "T.src", 6, 9, 0}, {44, "T.src", 6, 9, 0}}},
        // 240 blanks, then the symbols in the line's second piece
        {"a name in the second piece of a long line", head + blanks + "Y := 1;\nEND.\n", {},
         {{33, "T.src", 4, 241, 1}, {14, "T.src", 4, 243, 2}}},
        {"a missing ; behind the second piece of a long line",
         head + blanks + "X := 1\n  X := 2\nEND.\n", {},
         {{6, "T.src", 4, 247, 0}, {60, "T.src", 5, 9, 0}, {44, "T.src", 5, 9, 0}}},
        // past the end, the end of input stands at the source's last
        // character, the line end of "END" (column 4): what follows END is
        // neither "." nor a follower (error 6), and "." is missing (20)
        {"a missing . at the end of input", head + "  X := 1;\nEND\n", {},
         {{6, "T.src", 5, 4, 1}, {20, "T.src", 5, 4, 1}}},
        // "{$I  MISSING.INC }": the name from column 6, 11 characters
        {"the file name of an include that cannot be opened",
         "PROGRAM P;\n{$I  MISSING.INC }\nBEGIN END.\n", {}, {{59, "T.src", 2, 6, 11}}},
    };
}

} // namespace pgmc::test
