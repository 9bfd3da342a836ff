// The compiler observed in process: names entered and looked up, errors and
// fatal stops, each at its place; runs that leave nothing to the next.
#include "lsp/analysis.h"
#include "lsp/features.h"

#include "base/observer.h"
#include "driver/compiler.h"
#include "lexer/symbols.h"
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pgmc::lsp {
namespace {

std::shared_ptr<Analysis> run(const std::string& text, const OpenTexts& open = nullptr,
                              const std::string& path = "") {
    return analyse("file:///T.src", path, std::make_shared<const std::string>(text), open);
}

struct Event {
    int entry, block, file;
    long line, column;
    bool operator==(const Event&) const = default;
};

std::vector<Event> events(const std::vector<NameEvent>& list) {
    std::vector<Event> out;
    for (const NameEvent& n : list) out.push_back({n.entry, n.block, n.at.file, n.at.line, n.at.column});
    return out;
}

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.entry << " b" << e.block << " f" << e.file << " " << e.line << ":" << e.column << "}";
}

// Line 2 "VAR A, B: INTEGER;": A at column 5, B at 8, INTEGER at 11. Line 4
// "  A := B + C": A at 3, B at 8, C at 12. The program's names are entries
// 108 and 109 of block 1; INTEGER is standard entry 7.
const char* const smallProgram = "PROGRAM P;\nVAR A, B: INTEGER;\nBEGIN\n  A := B + C\nEND.\n";

TEST(Analysis, RecordsEachNameEnteredAndLookedUpAtItsPlace) {
    auto a = run(smallProgram);
    EXPECT_EQ(events(a->entered), (std::vector<Event>{{108, 1, 0, 2, 5}, {109, 1, 0, 2, 8}}));
    EXPECT_EQ(events(a->lookups),
              (std::vector<Event>{{7, 1, 0, 2, 11}, {108, 1, 0, 4, 3}, {109, 1, 0, 4, 8}, {0, 1, 0, 4, 12}}));
    ASSERT_FALSE(a->problems.empty());
    // the caret of error 33 stands under C: the "+" and one blank before it
    EXPECT_EQ(a->problems[0].number, 33);
    EXPECT_EQ(a->problems[0].message, "Undeclared identifier");
    EXPECT_EQ(a->problems[0].at, (Place{0, 4, 12}));
    EXPECT_EQ(a->entryName(108), "A");
    EXPECT_EQ(a->entryAt(Place{0, 4, 8}), 109);
    EXPECT_EQ(a->entryAt(Place{0, 4, 9}), -1);
    EXPECT_EQ(a->programName, "P");
    EXPECT_EQ(compilerObserver, nullptr);
}

TEST(Analysis, CrLfLineEndsGiveTheSamePlaces) {
    std::string text = smallProgram;
    for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 2)) text.insert(p, "\r");
    auto a = run(text), b = run(smallProgram);
    EXPECT_EQ(events(a->entered), events(b->entered));
    EXPECT_EQ(events(a->lookups), events(b->lookups));
}

TEST(Analysis, ColumnsOfALongLineCountOnAcrossItsPieces) {
    // "VAR", 233 blanks, then LONGNAME at index 236 (column 237): the
    // compiler reads 239 characters a piece, so the name is cut after "LON"
    std::string line = "VAR" + std::string(233, ' ') + "LONGNAME: INTEGER;";
    auto a = run("PROGRAM P;\n" + line + "\nBEGIN\nEND.\n");
    EXPECT_EQ(events(a->entered), (std::vector<Event>{{108, 1, 0, 2, 237}}));
    // INTEGER after "LONGNAME: ": index 246, column 247
    EXPECT_EQ(events(a->lookups), (std::vector<Event>{{7, 1, 0, 2, 247}}));
    EXPECT_TRUE(a->problems.empty());
}

TEST(Analysis, NamesOfARoutineBelongToItsBlock) {
    // PROCEDURE Q at line 2 column 11 in block 1; its parameter N (line 2,
    // column 13) and local L (line 3, column 5) in block 2
    auto a = run("PROGRAM P;\nPROCEDURE Q(N: INTEGER);\nVAR L: CHAR;\nBEGIN L := 'X' END;\nBEGIN Q(1) END.\n");
    EXPECT_EQ(events(a->entered), (std::vector<Event>{{108, 1, 0, 2, 11}, {109, 2, 0, 2, 13}, {110, 2, 0, 3, 5}}));
    // L looked up at line 4 column 7 from block 2, Q at line 5 column 7 from block 1
    EXPECT_EQ(a->entryAt(Place{0, 4, 7}), 110);
    EXPECT_EQ(a->entryAt(Place{0, 5, 7}), 108);
    EXPECT_EQ(a->lookups.back().block, 1);
    auto owners = a->blockOwners();
    ASSERT_GE(owners.size(), 3u);
    EXPECT_EQ(owners[2], 108);
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
    }
    std::string path;
};

// The texts of a file's symbols, as the compiler's scanner delimited them.
std::vector<std::string> symbolTexts(const Analysis& a, int file) {
    std::vector<std::string> out;
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    for (const Token& t : f.tokens) out.push_back(f.text->substr(t.begin, t.end - t.begin));
    return out;
}

TEST(Analysis, SymbolsAreTheScannersInTheFileThatHeldThem) {
    TempDir dir;
    dir.write("A.INC", "X := 1;\n");
    dir.write("B.INC", "Y := 2;\n");
    // A read twice, B between: each file's symbols once, in its order; the
    // comments, the directives and the blanks are no symbols
    auto a = run("PROGRAM P; { a comment }\nVAR X, Y: INTEGER;\nBEGIN\n{$I A.INC}\n{$I B.INC}\n{$I A.INC}\nEND.\n",
                 nullptr, dir.path + "/T.src");
    ASSERT_EQ(a->files.size(), 3u);
    ASSERT_TRUE(a->problems.empty());
    using Texts = std::vector<std::string>;
    EXPECT_EQ(symbolTexts(*a, 1), (Texts{"X", ":=", "1", ";"}));
    EXPECT_EQ(symbolTexts(*a, 2), (Texts{"Y", ":=", "2", ";"}));
    Texts doc = symbolTexts(*a, 0);
    Texts expected{"PROGRAM", "P", ";", "VAR", "X", ",", "Y", ":", "INTEGER", ";", "BEGIN", "END", "."};
    ASSERT_GE(doc.size(), expected.size());
    EXPECT_EQ(Texts(doc.begin(), doc.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(a->files[0].tokens[0].symbol, progsy);
    EXPECT_EQ(a->files[0].tokens[1].symbol, ident);
    EXPECT_EQ(a->files[1].tokens[1].symbol, assignsy);
}

TEST(Analysis, TheCompilerTellsTheStructureItRead) {
    // sections, declarations, block owners, the heading's name, a function's
    // declared result type and a number's end before "..", each as the text
    // it covers
    const std::string text =
        "PROGRAM SHAPES;\n"
        "CONST N = 5;\n"
        "TYPE POINT = RECORD X, Y: INTEGER END;\n"
        "VAR A, B: ARRAY [1..N] OF POINT;\n"
        "  C: CHAR;\n"
        "FUNCTION F(K: INTEGER; VAR R: POINT): INTEGER;\n"
        "BEGIN F := K END;\n"
        "BEGIN\n"
        "END.\n";
    auto a = run(text);
    ASSERT_TRUE(a->problems.empty());
    auto cut = [&](const Span& x) { return x.file == 0 ? text.substr(x.begin, x.end - x.begin) : "?"; };
    EXPECT_EQ(a->programName, "SHAPES");
    EXPECT_EQ(text.substr(a->programNameAt, 6), "SHAPES");
    using Texts = std::vector<std::string>;
    Texts sections;
    for (const Section& x : a->sections) sections.push_back(cut(x.span));
    EXPECT_EQ(sections, (Texts{"CONST N = 5;", "TYPE POINT = RECORD X, Y: INTEGER END;",
                               "VAR A, B: ARRAY [1..N] OF POINT;\n  C: CHAR;"}));
    EXPECT_EQ(a->sections[2].symbol, varsy);
    EXPECT_EQ(a->sections[2].block, 1);
    // in the order they end: the fields inside the type, the parameters
    // inside the routine
    Texts declarations;
    for (const Declaration& d : a->declarations) declarations.push_back(cut(d.span));
    EXPECT_EQ(declarations, (Texts{"N = 5", "X, Y: INTEGER", "POINT = RECORD X, Y: INTEGER END",
                                   "A, B: ARRAY [1..N] OF POINT", "C: CHAR", "K: INTEGER", "R: POINT",
                                   "FUNCTION F(K: INTEGER; VAR R: POINT): INTEGER;\nBEGIN F := K END"}));
    // the record's fields belong to POINT, F's block to F, the main one to the program
    auto entryNamed = [&](const std::string& n) {
        for (int e = firstProgramName; e < static_cast<int>(a->ids.size()); ++e)
            if (a->entryName(e) == n) return e;
        return -1;
    };
    int point = entryNamed("POINT"), f = entryNamed("F");
    EXPECT_EQ(a->blockOwner[1], programEntry);
    EXPECT_EQ(a->blockOwner[a->ids[static_cast<size_t>(point)].typeRef], point);
    EXPECT_EQ(a->blockOwner[a->ids[static_cast<size_t>(f)].typeRef], f);
    EXPECT_EQ(a->blockParent[a->ids[static_cast<size_t>(f)].typeRef], 1);
    // F is declared INTEGER and returns a LONG
    EXPECT_EQ(a->entryName(a->resultType[static_cast<size_t>(f)]), "INTEGER");
    EXPECT_EQ(a->ids[static_cast<size_t>(f)].type, ty_long);
    // the range's 1 ends before its "..", which is one symbol of both
    // periods; BEGIN of the main block on line 8
    Texts symbols = symbolTexts(*a, 0);
    auto bracket = std::find(symbols.begin(), symbols.end(), "[");
    ASSERT_LT(bracket + 3, symbols.end());
    EXPECT_EQ(bracket[1], "1");
    EXPECT_EQ(bracket[2], "..");
    EXPECT_EQ(bracket[3], "N");
    EXPECT_EQ(cut(a->statementsAt[1]), "BEGIN");
    EXPECT_EQ(a->placeOf(0, a->statementsAt[1].begin).line, 8);
}

TEST(Text, FileUrisAndPaths) {
    // letters, digits and "_-.~/" stand as they are, every other byte as %XX
    // (upper-case hex); both cases of hex digits are read back
    struct Row {
        std::string path, uri;
    } rows[] = {
        {"/AZaz09_-.~/x", "file:///AZaz09_-.~/x"},
        {"/a b/@[`{", "file:///a%20b/%40%5B%60%7B"},
        {"/\xC3\xA9", "file:///%C3%A9"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(pathToUri(r.path), r.uri) << r.path;
        std::string back;
        ASSERT_TRUE(uriToPath(r.uri, back)) << r.uri;
        EXPECT_EQ(back, r.path);
    }
    std::string path;
    ASSERT_TRUE(uriToPath("file:///x%2a%2A%3f%4F%39", path));
    EXPECT_EQ(path, "/x**?O9");
    ASSERT_TRUE(uriToPath("file://localhost/y#z", path));
    EXPECT_EQ(path, "/y");
    ASSERT_TRUE(uriToPath("file:///%G1%4", path));   // no escapes: as written
    EXPECT_EQ(path, "/%G1%4");
    EXPECT_FALSE(uriToPath("http:///x", path));
    EXPECT_FALSE(uriToPath("file://host/x", path));
    EXPECT_FALSE(uriToPath("file:///x%00", path));
}

TEST(Text, TheEditorsUtf8AsLatin1) {
    // a code point up to U+00FF is its byte; another a '?' for each code
    // unit the client counts (UTF-16: two for one beyond U+FFFF; UTF-8: its
    // bytes); a byte that begins no sequence stays
    struct Row {
        std::string utf8, utf16Counted, utf8Counted;
    } rows[] = {
        {"A\xC3\xA9", "A\xE9", "A\xE9"},                  // U+00E9
        {"\xC2\xA0", "\xA0", "\xA0"},                      // U+00A0, the first lead byte
        {"\xDF\xBF", "?", "??"},                            // U+07FF, the last two-byte one
        {"\xE2\x82\xAC", "?", "???"},                       // U+20AC
        {"\xEF\xBF\xBF", "?", "???"},                       // U+FFFF
        {"\xF0\x9F\x98\x80", "??", "????"},                 // U+1F600
        {"\xFF\xC3", "\xFF\xC3", "\xFF\xC3"},              // no UTF-8, and a sequence cut short
        {"\xC3" "A", "\xC3" "A", "\xC3" "A"},
    };
    for (const Row& r : rows) {
        Text t = std::make_shared<const std::string>(r.utf8);
        EXPECT_EQ(*toLatin1(t, Encoding::utf16), r.utf16Counted) << r.utf8;
        EXPECT_EQ(*toLatin1(t, Encoding::utf8), r.utf8Counted) << r.utf8;
    }
    Text ascii = std::make_shared<const std::string>("PROGRAM P;");
    EXPECT_EQ(toLatin1(ascii, Encoding::utf16), ascii);   // the same text, not a copy
}

TEST(Analysis, IncludeFilesComeFromTheDocumentsDirectoryOrTheEditor) {
    TempDir dir;
    dir.write("INC.INC", "X := Y;\n");
    // line 4 of the document includes INC.INC; Y at column 6 of its line 1
    std::string doc = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n{$I INC.INC}\nEND.\n";
    auto a = run(doc, nullptr, dir.path + "/T.src");
    ASSERT_EQ(a->files.size(), 2u);
    EXPECT_EQ(a->files[1].name, "INC.INC");
    EXPECT_EQ(a->files[1].path, dir.path + "/INC.INC");
    EXPECT_EQ(a->files[1].uri, "file://" + dir.path + "/INC.INC");
    ASSERT_EQ(a->problems.size(), 1u);
    EXPECT_EQ(a->problems[0].number, 33);
    EXPECT_EQ(a->problems[0].at, (Place{1, 1, 6}));
    EXPECT_EQ(a->entryAt(Place{1, 1, 1}), 108);

    // open in the editor with other text: "X := 1 + Z;", Z at column 10;
    // INTEGER + an undeclared name is then a type conflict, reported when
    // ";" has been read: at that symbol, the one at hand (column 11)
    auto fromEditor = [&](const std::string& path, std::string&) -> Text {
        if (path == dir.path + "/INC.INC") return std::make_shared<const std::string>("X := 1 + Z;\n");
        return nullptr;
    };
    auto b = run(doc, fromEditor, dir.path + "/T.src");
    ASSERT_EQ(b->problems.size(), 2u);
    EXPECT_EQ(b->problems[0].number, 33);
    EXPECT_EQ(b->problems[0].at, (Place{1, 1, 10}));
    EXPECT_EQ(b->problems[1].number, 44);
    EXPECT_EQ(b->problems[1].at, (Place{1, 1, 11}));

    // an include file that is not there, or is a directory: error 59, in
    // the document
    std::filesystem::create_directory(dir.path + "/SUB.INC");
    for (const char* name : {"NONE.INC", "SUB.INC"}) {
        auto c = run("PROGRAM P;\nBEGIN\n{$I " + std::string(name) + "}\nEND.\n", nullptr, dir.path + "/T.src");
        ASSERT_FALSE(c->problems.empty()) << name;
        EXPECT_EQ(c->problems[0].number, 59) << name;
        EXPECT_EQ(c->problems[0].at.file, 0) << name;
        EXPECT_EQ(c->problems[0].at.line, 3) << name;
        EXPECT_EQ(c->files.size(), 1u) << name;
    }
}

TEST(Analysis, AnIncludeFileThatIncludesItselfEnds) {
    // read from the editor, with no file on disk: its identity still
    // tells the compiler that it is already being read
    auto self = [](const std::string& path, std::string&) -> Text {
        if (path == "SELF.INC") return std::make_shared<const std::string>("{$I SELF.INC}\n");
        return nullptr;
    };
    auto a = run("PROGRAM P;\nBEGIN\n{$I SELF.INC}\nEND.\n", self);
    ASSERT_FALSE(a->problems.empty());
    EXPECT_EQ(a->problems[0].number, 58);
    EXPECT_EQ(a->problems[0].at.file, 1);
}

std::string manyNames(int n) {
    std::string text = "PROGRAM P;\nVAR\n";
    for (int i = 1; i <= n; ++i) text += "  V" + std::to_string(i) + ": INTEGER;\n";
    return text + "BEGIN\nEND.\n";
}

TEST(Analysis, AFullTableIsAFatalStopAtItsPlace) {
    // 643 names fit; the 644th, V644 on line 646, stops the run while the
    // scanner looks at the ":" after it (column 7)
    auto fits = run(manyNames(643));
    EXPECT_FALSE(fits->fatal);
    EXPECT_TRUE(fits->problems.empty());
    auto a = run(manyNames(644));
    EXPECT_TRUE(a->fatal);
    EXPECT_EQ(a->status, 1);
    ASSERT_EQ(a->problems.size(), 1u);
    EXPECT_EQ(a->problems[0].number, 0);
    EXPECT_EQ(a->problems[0].message, "Identifier table is too small.");
    EXPECT_EQ(a->problems[0].at, (Place{0, 646, 7}));
    EXPECT_EQ(a->ids.size(), 751u);
}

TEST(Analysis, AFullCodeBufferIsAFatalStop) {
    // each "A := 1;" takes at least 6 bytes of code: 10000 of them overflow
    // the 60000-byte buffer, on one line of 80 KB
    std::string line;
    for (int i = 0; i < 10000; ++i) line += "A := 1; ";
    auto a = run("PROGRAM P; VAR A: INTEGER; BEGIN " + line + "END.\n");
    EXPECT_TRUE(a->fatal);
    ASSERT_FALSE(a->problems.empty());
    EXPECT_EQ(a->problems.back().message, "Buffer full");
    EXPECT_FALSE(a->problems.back().warning);
    EXPECT_EQ(a->problems.back().at.line, 1);
    EXPECT_GT(a->problems.back().at.column, 33 + 6 * 8000);
    // the console shows it twice, when the last byte fills the buffer and
    // when the next one finds it full; the server reports it once
    EXPECT_EQ(std::count_if(a->problems.begin(), a->problems.end(),
                            [](const Problem& p) { return p.message == "Buffer full"; }),
              1);
}

// Char constants take one byte of code each, "A := 1;" a fixed number.
std::string filling(int statements, int constants) {
    std::string text = "PROGRAM P;\n";
    if (constants > 0) text += "CONST\n";
    for (int i = 0; i < constants; ++i) text += "  C" + std::to_string(i) + " = 'A';\n";
    text += "VAR A: INTEGER;\nBEGIN\n";
    for (int i = 0; i < statements; ++i) text += "  A := 1;\n";
    return text + "END.\n";
}

TEST(Analysis, ACodeBufferFilledByItsLastByteIsAWarning) {
    auto size = [](int statements, int constants) {
        return static_cast<int>(test::compile(filling(statements, constants), "", {"--batch", "T"}).pgm.size());
    };
    int base = size(0, 0), each = size(1, 0) - base;
    int statements = (60000 - base - 300) / each;
    int constants = 60000 - size(statements, 0);
    ASSERT_GE(constants, 0);
    ASSERT_LE(constants, 600);
    std::string text = filling(statements, constants);
    ASSERT_EQ(size(statements, constants), 60000);
    // the run ends normally; "Buffer full" is shown after the final byte,
    // while the scanner looks at the line end after "END." (column 5)
    auto a = run(text);
    EXPECT_FALSE(a->fatal);
    EXPECT_EQ(a->status, 0);
    ASSERT_EQ(a->problems.size(), 1u);
    EXPECT_TRUE(a->problems[0].warning);
    EXPECT_EQ(a->problems[0].message, "Buffer full");
    long lastLine = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(a->problems[0].at, (Place{0, lastLine, 5}));
    // published as a warning (severity 2), without a number
    auto d = Features(*a, {Encoding::utf16}).diagnostics(0);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["severity"], 2);
    EXPECT_EQ(d[0]["message"], "Buffer full");
    EXPECT_FALSE(d[0].contains("code"));
}

TEST(Analysis, RunsLeaveNothingToTheNext) {
    auto first = run(smallProgram);
    auto big = run(manyNames(644));   // a fatal stop in between
    auto clean = run("PROGRAM Q;\nVAR Z: REAL;\nBEGIN Z := 1.5 END.\n");
    EXPECT_TRUE(clean->problems.empty());
    EXPECT_EQ(events(clean->entered), (std::vector<Event>{{108, 1, 0, 2, 5}}));
    EXPECT_EQ(clean->ids.size(), 109u);
    auto again = run(smallProgram);
    EXPECT_EQ(events(again->entered), events(first->entered));
    EXPECT_EQ(events(again->lookups), events(first->lookups));
    ASSERT_EQ(again->problems.size(), first->problems.size());
    for (size_t i = 0; i < first->problems.size(); ++i) {
        EXPECT_EQ(again->problems[i].at, first->problems[i].at);
        EXPECT_EQ(again->problems[i].number, first->problems[i].number);
    }
}

TEST(Analysis, TheCommandLineCompilerIsNotWatched) {
    run(smallProgram);
    // batch mode after an analysis: the same one line for error 33 at 4:12
    auto r = test::compile(smallProgram, "", {"--batch", "T"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "T.src:4:12: error 33: Undeclared identifier\n");
    EXPECT_EQ(compilerObserver, nullptr);
}

} // namespace
} // namespace pgmc::lsp
