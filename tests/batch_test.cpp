// Batch mode: no pauses, errors as FILE:LINE:COL lines, a truthful exit status.
#include "tests/contract.h"
#include "tests/harness.h"

#include "base/errors.h"
#include "base/observer.h"
#include "driver/compiler.h"
#include "tests/place_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <sstream>

using namespace pgmc;
using namespace pgmc::test;

namespace {

struct BatchRun {
    int status;
    ScriptConsole con;
    MemFiles fs;
};

// Runs pgmc with the words given; the console has no keys at all, so any
// pause would end the run as ESC does.
void run(BatchRun& r, const std::vector<std::string>& args) { r.status = runCompiler(args, r.con, r.fs); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

const char* const mainWithErrors =
    "PROGRAM P;\n"
    "VAR X: INTEGER;\n"
    "BEGIN\n"
    "  X := Y;\n"
    "{$I INC.INC}\n"
    "  X := 'A'\n"
    "END.\n";

} // namespace

TEST(batch, errorsInMainAndIncludeFileAreLocated) {
    BatchRun r;
    r.fs.files = {{"T.src", mainWithErrors}, {"INC.INC", "  X := Z;\n"}, {"T.pgm", "stale"}};
    run(r, {"--batch", "T"});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(r.fs.exists("T.pgm")) << "a failed build leaves no object file behind";
    // Y and Z at their names (column 8); the type conflict is found once
    // END on line 7 has been read and concerns what came before it: the
    // character after the literal, on line 6 (its line end, column 11).
    EXPECT_EQ(lines(r.con.stderrText),
              (std::vector<std::string>{"T.src:4:8: error 33: Undeclared identifier",
                                        "INC.INC:1:8: error 33: Undeclared identifier",
                                        "T.src:6:11: error 44: Type conflict of operands"}));
    EXPECT_EQ(r.con.keyReads, 0);
    EXPECT_EQ(r.con.clears, 0);
    EXPECT_TRUE(r.con.moves.empty());
    EXPECT_EQ(r.con.stdoutText, "Compiling T.src\n (EOF)\n") << "no progress line, no dialogue";
}

// Before any line is read the position is line 1, column 1.
TEST(batch, anEmptySourceIsReportedAtItsFirstLine) {
    BatchRun r;
    r.fs.files = {{"T.src", ""}};
    run(r, {"--batch", "T"});
    EXPECT_EQ(r.status, 2);
    auto errs = lines(r.con.stderrText);
    ASSERT_FALSE(errs.empty());
    EXPECT_EQ(errs[0], "T.src:1:1: error 57: Unexpected end of input");
}

TEST(batch, aLongLineIsOneLineOfItsFile) {
    // line 4 holds 257 characters: it is read in two pieces (239, then 18),
    // yet it is line 4 of the file, and Y stands at its column 256
    BatchRun r;
    r.fs.files = {{"T.src", "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n" + std::string(250, ' ') +
                                "X := Y;\n  X := Z\nEND.\n"}};
    run(r, {"--batch", "T"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.con.stderrText),
              (std::vector<std::string>{"T.src:4:256: error 33: Undeclared identifier",
                                        "T.src:5:8: error 33: Undeclared identifier"}));
}

// A symbol whose scan began in the piece before is placed where it
// stands: X at column 237 (BEGIN ends at 16, 220 blanks follow), Y behind
// the ";" at 238 and its blanks, at 240 in the second piece or at 489 in
// the third.
TEST(batch, aSymbolAfterAPieceBoundary) {
    const std::string head = "PROGRAM P; BEGIN" + std::string(220, ' ') + "X;";   // ";" at 238
    for (int blanks : {1, 250}) {
        SCOPED_TRACE(blanks);
        BatchRun r;
        r.fs.files = {{"T.src", head + std::string(static_cast<size_t>(blanks), ' ') + "Y\nEND.\n"}};
        run(r, {"--batch", "T"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(lines(r.con.stderrText),
                  (std::vector<std::string>{"T.src:1:237: error 33: Undeclared identifier",
                                            "T.src:1:" + std::to_string(239 + blanks) +
                                                ": error 33: Undeclared identifier"}));
    }
}

TEST(batch, shortOptionAndListingWithDumps) {
    BatchRun r;
    r.fs.files = {{"T.src", "PROGRAM P; BEGIN X := 1 END.\n"}};
    run(r, {"-b", "T", "LIST"});
    EXPECT_EQ(r.status, 2);
    // X is undeclared, so the statement ends there and its closing test
    // reports the ":=", at column 20
    EXPECT_EQ(r.con.stderrText,
              "T.src:1:18: error 33: Undeclared identifier\n"
              "T.src:1:20: error 14: ; expected\n");
    std::string lst = r.fs.text("T.lst");
    EXPECT_EQ(lst.rfind("     0  PROGRAM P; BEGIN X := 1 END.\n", 0), 0u);
    EXPECT_NE(lst.find("array table\n"), std::string::npos);
    EXPECT_NE(lst.find("string table\n"), std::string::npos);
}

TEST(batch, cleanProgramGivesTheSameObjectFileAsTheDialogue) {
    const std::string source =
        "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  X := X + 1\nEND.\n";
    BatchRun batch, dialogue;
    batch.fs.files = {{"T.src", source}};
    dialogue.fs.files = {{"T.src", source}};
    run(batch, {"--batch", "T"});
    run(dialogue, {"T"});
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(dialogue.status, 0);
    EXPECT_EQ(batch.con.stderrText, "");
    EXPECT_EQ(batch.fs.bytes("T.pgm"), dialogue.fs.bytes("T.pgm"));
    EXPECT_EQ(batch.fs.bytes("T.pgm"),
              (Bytes{3, 0, 0, 112, 8, 0, 2, 0, 79, 8, 0, 91, 8, 0, 116, 1, 36, 76, 0}));
}

TEST(batch, dialogueIsUnchangedWithoutTheOption) {
    // the same erroneous program, ENTER at each pause: the full dialogue; the
    // skip after error 14 runs from the reading position behind ":=" (22) to
    // the one behind END (28): six dashes
    BatchRun r;
    r.con.input = "\r\r";
    r.fs.files = {{"T.src", "PROGRAM P; BEGIN X := 1 END.\n"}};
    run(r, {"T"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.con.stdoutText,
              "Compiling T.src\n     1  .\n    1 : PROGRAM P; BEGIN X := 1 END.\n"
              "*******                  ^Undeclared identifier\n"
              "Press ENTER to continue, ESC to quit\n"
              "\t                   ^; expected\n"
              "Press ENTER to continue, ESC to quit------\n (EOF)\n");
    EXPECT_EQ(r.con.stderrText, "");
    EXPECT_TRUE(r.fs.exists("T.pgm"));
}

TEST(batch, fatalStopsGiveStatusOneOnStandardError) {
    {
        BatchRun r;
        run(r, {"--batch", "NONE"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.con.stderrText, "NONE.src:1: error: file not found\n");
        EXPECT_EQ(r.con.stdoutText, "");
    }
    {
        std::string types;
        for (int i = 0; i < 101; ++i)
            types += "A" + std::to_string(i) + " = ARRAY [1..2] OF INTEGER;\n";
        BatchRun r;
        r.fs.files = {{"T.src", "PROGRAM P;\nTYPE\n" + types + "BEGIN END.\n"}};
        run(r, {"--batch", "T"});
        EXPECT_EQ(r.status, 1);
        // the 101st range fills the table as its "]" is read: line 103,
        // reading behind the "]" of "A100 = ARRAY [1..2]"
        EXPECT_EQ(r.con.stderrText, "T.src:103:20: error: Arrays table is too small\n");
        EXPECT_EQ(r.con.stdoutText.find("too small"), std::string::npos);
        EXPECT_FALSE(r.fs.exists("T.pgm"));
    }
}

TEST(batch, everyErrorLineHasTheEditorFormat) {
    // a program with many kinds of error, including end of input in a comment
    BatchRun r;
    r.fs.files = {{"T.src",
                   "PROGRAM ;\nCONST C = ;\nTYPE T = ARRAY [5..1] OF REAL;\n"
                   "VAR A: T; B: BOOLEAN\nBEGIN\n  A := B + 1;\n  IF 3 THEN ;\n"
                   "  WHILE B DO CASE 1.5 OF END\nEND { open"}};
    run(r, {"--batch", "T"});
    EXPECT_EQ(r.status, 2);
    std::regex format("^[^:]+:[0-9]+:[0-9]+: error [0-9]+: .+$");
    auto errs = lines(r.con.stderrText);
    EXPECT_GE(errs.size(), 6u);
    for (const auto& line : errs) EXPECT_TRUE(std::regex_match(line, format)) << line;
}

namespace {

// Standard output and standard error reaching one place, as with 2>&1 or
// an editor's build window.
class MergedConsole : public ScriptConsole {
public:
    void out(const char* text, size_t n) override {
        ScriptConsole::out(text, n);
        both.append(text, n);
    }
    void err(const char* text, size_t n) override {
        ScriptConsole::err(text, n);
        both.append(text, n);
    }
    std::string both;
};

} // namespace

TEST(batch, everyDiagnosticBeginsItsOwnLine) {
    struct Case {
        std::vector<std::string> args;
        std::string keys, both;
        int status;
    } cases[] = {
        {{"--batch", "T"}, "",
         "Compiling T.src\nT.src:4:8: error 33: Undeclared identifier\n"
         "INC.INC:1:8: error 33: Undeclared identifier\n"
         "T.src:6:11: error 44: Type conflict of operands\n (EOF)\n",
         2},
        // batch mode never prompts: without NAME a usage message
        {{"--batch"}, "NONE\n", "pgmc: batch mode needs a program name\nusage: pgmc [--batch] NAME [LIST]\n", 1},
        {{"-b", ""}, "NONE\n", "pgmc: batch mode needs a program name\nusage: pgmc [--batch] NAME [LIST]\n", 1},
        // a fatal stop during the compilation
        {{"--batch", "FULL"}, "", "Compiling FULL.src\nFULL.src:103:20: error: Arrays table is too small\n", 1},
    };
    std::string types;
    for (int i = 0; i < 101; ++i) types += "A" + std::to_string(i) + " = ARRAY [1..2] OF INTEGER;\n";
    for (const Case& c : cases) {
        MergedConsole con;
        con.input = c.keys;
        MemFiles fs{{"T.src", mainWithErrors},
                    {"INC.INC", "  X := Z;\n"},
                    {"FULL.src", "PROGRAM P;\nTYPE\n" + types + "BEGIN END.\n"}};
        EXPECT_EQ(runCompiler(c.args, con, fs), c.status) << c.both;
        EXPECT_EQ(con.both, c.both);
    }
    // alone, standard output holds just its two lines
    BatchRun r;
    r.fs.files = {{"T.src", mainWithErrors}, {"INC.INC", "  X := Z;\n"}};
    run(r, {"--batch", "T"});
    EXPECT_EQ(r.con.stdoutText, "Compiling T.src\n (EOF)\n");
}

// LINE counts the file's own line ends; a NUL byte ends the text the
// compiler reads of its line, but not the line.
TEST(batch, aNulByteDoesNotJoinLines) {
    using namespace std::string_literals;
    const std::string sources[] = {
        "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  X := 1; \0 rest\n  X := Y;\n  X := Z\nEND.\n"s,
        "PROGRAM P;\nVAR X: INTEGER;\nBEGIN { open\n\0 in the comment\n }\n  X := Y;\n  X := Z\nEND.\n"s,
    };
    const std::vector<std::string> expected[] = {
        {"T.src:5:8: error 33: Undeclared identifier", "T.src:6:8: error 33: Undeclared identifier"},
        {"T.src:6:8: error 33: Undeclared identifier", "T.src:7:8: error 33: Undeclared identifier"},
    };
    for (int i = 0; i < 2; ++i) {
        BatchRun r;
        r.fs.files = {{"T.src", sources[i]}};
        run(r, {"--batch", "T"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(lines(r.con.stderrText), expected[i]);
    }
}

// A listing that cannot be created is a warning about that file on standard
// error; the run goes on and its object file is written.
TEST(batch, unopenableListingIsAWarning) {
    BatchRun r;
    r.fs.files = {{"T.src", "PROGRAM P; BEGIN END.\n"}};
    r.fs.unwritable = {"T.lst"};
    run(r, {"--batch", "T", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.con.stderrText, "T.lst:1: warning: could not open list file\n");
    EXPECT_EQ(r.con.stdoutText, "Compiling T.src\n (EOF)\n");
    EXPECT_EQ(r.fs.bytes("T.pgm"), (Bytes{3, 0, 0, 112, 8, 0, 0, 0, 0}));
}

// "Buffer full" once: at the 60000th byte batch mode waits for what comes
// next. A program that fits exactly gets the line as before, just before
// " (EOF)"; one byte more ends the run with one located line. Of these
// programs 8 bytes come before the statements, each X := 1000 takes 7 and
// each X := 1 takes 6, so 8565 and 6 of them make 60000 bytes with the
// halt, and the 60001st byte of 8600 X := 1000 belongs to the 8571st
// statement, on line 8574.
TEST(batch, bufferFullOnce) {
    auto program = [](int sevens, const std::string& last) {
        std::string s = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n";
        for (int i = 0; i < sevens; ++i) s += "X := 1000;\n";
        return s + last + "END.\n";
    };
    BatchRun fits;
    std::string sixes;
    for (int i = 0; i < 5; ++i) sixes += "X := 1;\n";
    fits.fs.files = {{"T.src", program(8565, sixes + "X := 1\n")}};
    run(fits, {"--batch", "T"});
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(fits.con.stderrText, "Buffer full\n");
    EXPECT_EQ(fits.fs.bytes("T.pgm").size(), 60000u);

    BatchRun past;
    past.fs.files = {{"T.src", program(8600, "")}};
    run(past, {"--batch", "T"});
    EXPECT_EQ(past.status, 1);
    EXPECT_TRUE(std::regex_match(past.con.stderrText, std::regex("T\\.src:8574:[0-9]+: error: Buffer full\n")))
        << past.con.stderrText;
    EXPECT_FALSE(past.fs.exists("T.pgm"));
}

// The table of places: batch mode writes each report at its place, and an
// observer watching the same compilation in the dialogue (every pause
// answered with ENTER) is given the same places.
namespace {

class PlaceRecorder : public CompilerObserver {
public:
    void errorReported(int number, const SourcePlace& at) override {
        reports.push_back({number, at.file ? *at.file : "", at.line, at.column, at.length});
    }
    void fatalStopped(const std::string&, const SourcePlace&) override {}
    void warningReported(const std::string&, const SourcePlace&) override {}
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int entry, int, const SourcePlace& at) override {
        if (entry == 0) undeclared.push_back({33, at.file ? *at.file : "", at.line, at.column, at.length});
    }
    void runEnded() override {}

    std::vector<PlacedReport> reports, undeclared;
};

MemFiles placeFiles(const PlaceCase& c) {
    MemFiles fs{{"T.src", c.source}};
    for (const auto& [name, text] : c.includes) fs.files[name] = text;
    return fs;
}

} // namespace

TEST(places, batchMode) {
    for (const PlaceCase& c : placeCases()) {
        SCOPED_TRACE(c.what);
        ScriptConsole con;
        MemFiles fs = placeFiles(c);
        EXPECT_EQ(runCompiler({"--batch", "T"}, con, fs), 2);
        std::vector<std::string> expected;
        for (const PlacedReport& r : c.reports)
            expected.push_back(r.file + ":" + std::to_string(r.line) + ":" + std::to_string(r.column) +
                               ": error " + std::to_string(r.number) + ": " + test::errorMessages[r.number]);
        EXPECT_EQ(lines(con.stderrText), expected);
    }
}

TEST(places, observer) {
    for (const PlaceCase& c : placeCases()) {
        SCOPED_TRACE(c.what);
        ScriptConsole con("", 13);
        MemFiles fs = placeFiles(c);
        PlaceRecorder recorder;
        compilerObserver = &recorder;
        int status = runCompiler({"T"}, con, fs);
        compilerObserver = nullptr;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(recorder.reports, c.reports);
        // an undeclared name is also a lookup that found nothing, at the name
        std::vector<PlacedReport> names;
        for (const PlacedReport& r : c.reports)
            if (r.number == 33) names.push_back(r);
        EXPECT_EQ(recorder.undeclared, names);
    }
}

// The observer is given each place with its file's identity in the run
// and its byte offset there: the file's bytes at a symbol's offset are the
// symbol's own spelling, through CR LF line ends, tabs, a line read in
// three pieces and an include file read twice (each opening its own
// identity); the end of input is the source's last byte.
namespace {

class OffsetRecorder : public CompilerObserver {
public:
    struct Seen {
        int fileId;
        long offset, length;
    };
    void errorReported(int number, const SourcePlace& at) override {
        errors.push_back({number, at.fileId, at.offset});
    }
    void fatalStopped(const std::string&, const SourcePlace&) override {}
    void warningReported(const std::string&, const SourcePlace&) override {}
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int, int, const SourcePlace&) override {}
    void runEnded() override {}
    void symbolScanned(int, const SourcePlace& at, long length) override {
        if (length > 0) symbols.push_back({at.fileId, at.offset, length});
    }
    std::vector<Seen> symbols;
    struct Report {
        int number, fileId;
        long offset;
    };
    std::vector<Report> errors;
};

} // namespace

TEST(places, fileIdentitiesAndByteOffsets) {
    const std::string longLine = std::string(300, ' ') + "X := 1;" + std::string(250, '\t') + "Y := 22;";
    const std::string source = "PROGRAM T;\r\nVAR\tX, Y: INTEGER;\r\nBEGIN\r\n  {$I A.INC}\r\n" + longLine +
                               "\r\n  {$I A.INC}\r\n  X := 3\r\nEND.\r\n";
    const std::string inc = "X := Y + 1;\r\n";
    MemFiles fs{{"T.src", source}, {"A.INC", inc}};
    ScriptConsole con("", 13);
    OffsetRecorder recorder;
    compilerObserver = &recorder;
    runCompiler({"T"}, con, fs);
    compilerObserver = nullptr;

    const std::vector<std::string> expected = {
        "PROGRAM", "T", ";", "VAR", "X", ",", "Y", ":", "INTEGER", ";", "BEGIN",   // the source
        "X", ":=", "Y", "+", "1", ";",                                             // A.INC
        "X", ":=", "1", ";", "Y", ":=", "22", ";",                                 // the long line
        "X", ":=", "Y", "+", "1", ";",                                             // A.INC again
        "X", ":=", "3", "END", "."};
    const std::vector<int> files = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                    2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0};
    ASSERT_EQ(recorder.symbols.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const OffsetRecorder::Seen& s = recorder.symbols[i];
        EXPECT_EQ(s.fileId, files[i]) << i;
        const std::string& text = s.fileId == 0 ? source : inc;
        ASSERT_GE(s.offset, 0) << i;
        EXPECT_EQ(text.substr(static_cast<size_t>(s.offset), static_cast<size_t>(s.length)), expected[i]) << i;
    }
    EXPECT_TRUE(recorder.errors.empty());

    // an unclosed comment: error 57 at the source's last character
    const std::string unclosed = "PROGRAM U;\r\nBEGIN\r\n  { never closed\r\n\r\n";
    MemFiles fs2{{"U.src", unclosed}};
    OffsetRecorder second;
    compilerObserver = &second;
    runCompiler({"U"}, con, fs2);
    compilerObserver = nullptr;
    ASSERT_FALSE(second.errors.empty());
    EXPECT_EQ(second.errors.front().number, 57);
    EXPECT_EQ(second.errors.front().fileId, 0);
    EXPECT_EQ(second.errors.front().offset, static_cast<long>(unclosed.size()) - 1);

    // a missing ";" is reported behind the symbol before it, at the end of
    // its line: the LF, the byte after the CR dropped before it
    const std::string missing = "PROGRAM V;\r\nVAR A: INTEGER\r\nBEGIN\r\nEND.\r\n";
    MemFiles fs3{{"V.src", missing}};
    OffsetRecorder third;
    compilerObserver = &third;
    runCompiler({"V"}, con, fs3);
    compilerObserver = nullptr;
    ASSERT_FALSE(third.errors.empty());
    EXPECT_EQ(third.errors.front().number, 14);
    EXPECT_EQ(third.errors.front().offset, static_cast<long>(missing.find("INTEGER\r\n") + 8));
}
