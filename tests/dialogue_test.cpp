// The error dialogue on the console, byte for byte, and the ENTER/ESC pause.
#include "tests/contract.h"
#include "tests/harness.h"

#include "base/console.h"
#include "base/errors.h"
#include "base/reader.h"
#include "codegen/code.h"
#include "driver/compiler.h"
#include "lexer/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace pgmc;
using namespace pgmc::test;

namespace {

const std::string prompt = "Press ENTER to continue, ESC to quit";
const Bytes smallest{3, 0, 0, 112, 8, 0, 0, 0, 0};

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// ENTER at the first 200 pauses, then the end of the keys, which stops the
// run as ESC does: a report loop shows up as a failure instead of a hang.
CompileResult compileEnter(const std::string& source) { return compile(source, std::string(200, '\r')); }

} // namespace

// The first error of a line shows the line and a caret line whose tabs are
// those of the source line; a second one with nothing read in between has
// no caret; the skip is marked with dashes; leaving the line ends the
// console line and the dots go on.
TEST(dialogue, caretWithTabsAndSecondErrorWithoutCaret) {
    auto r = compile("\t PROGRAM\t123;\nBEGIN END.\n", "\r\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  ."
                     "\n    1 : \t PROGRAM\t123;\n"
                     "******* \t        \t^Identifier expected\n" + prompt +
                     "\n\t; expected\n" + prompt +
                     "-"
                     "\n."
                     "\n (EOF)\n");
    EXPECT_EQ(r.pgm, smallest);
}

// A further error on the line puts its caret where reading stood at the
// previous error of the line, behind "\n\t".
TEST(dialogue, twoCaretsOnOneLine) {
    auto r = compile("PROGRAM P; X BEGIN END Y.\n", "\r\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  ."
                     "\n    1 : PROGRAM P; X BEGIN END Y.\n"
                     "******* " + blanks(11) + "^BEGIN expected\n" + prompt +
                     "------"
                     "\n\t" + blanks(19) + "^Illegal symbol (may be missing ; in previous line)\n" +
                     prompt + "-"
                     "\n (EOF)\n");
    EXPECT_EQ(r.pgm, smallest);
}

// A skip that runs over the line end: the reader marks the rest of the
// error's line, ends the console line, and later lines are not marked.
TEST(dialogue, skipOverLineEnd) {
    auto r = compile("PROGRAM P; X Y\nZ BEGIN END.\n", "\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  ."
                     "\n    1 : PROGRAM P; X Y\n"
                     "******* " + blanks(11) + "^BEGIN expected\n" + prompt +
                     "--"
                     "\n."
                     "\n (EOF)\n");
    EXPECT_EQ(r.pgm, smallest);
}

// The first symbol of a line takes its caret column from the end of the
// previous line; positions beyond the line's text are blanks.
TEST(dialogue, caretFromPreviousLine) {
    auto r = compile("PROGRAM\n;\nBEGIN END.\n", "\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  .."
                     "\n    2 : ;\n"
                     "******* " + blanks(8) + "^Identifier expected\n" + prompt +
                     "\n."
                     "\n (EOF)\n");
    EXPECT_EQ(r.pgm, smallest);
}

// A constant's errors are reported while its identifier is the symbol at
// hand: the caret stands at the identifier's symStart and, when the name
// ends its line, the report shows that line, before anything the following
// symbol brings (the next line, an include directive, later carets).
TEST(dialogue, constantErrorsBeforeTheNextSymbol) {
    const std::string m21 = "^Error in constant\n" + prompt;
    const std::string m53 = "^Label type incompatible with selecting expression\n" + prompt;
    struct Case {
        const char* source;
        std::string out;
    } cases[] = {
        // a minus sign before a REAL constant
        {"PROGRAM P;\nCONST R = 1.5; S = - R;\nBEGIN END.\n",
         "\n     1  .."
         "\n    2 : CONST R = 1.5; S = - R;\n******* " + blanks(21) + m21 +
             "\n."},
        // a type name as CASE label at the end of its line; error 53 then
        // belongs to the next line, its caret taken from the end of line 2
        {"PROGRAM P; VAR I: INTEGER;\nBEGIN CASE I OF CHAR\n: END END.\n",
         "\n     1  .."
         "\n    2 : BEGIN CASE I OF CHAR\n******* " + blanks(16) + m21 +
             "\n."
             "\n    3 : : END END.\n******* " + blanks(21) + m53},
        // a variable as CASE label, then an include directive that fails
        {"PROGRAM P; VAR I, J: INTEGER;\nBEGIN CASE I OF J {$I NOFILE} : END END.\n",
         "\n     1  .."
         "\n    2 : BEGIN CASE I OF J {$I NOFILE} : END END.\n******* " + blanks(16) + m21 +
             "\n\t" + blanks(18) + "^Include file not found\n" + prompt +
             "\n\t" + blanks(29) + m53},
        // a type name as array bound: "..B" puts symStart one past the B;
        // the bound error, after "]" is read, has its caret where reading
        // stood at error 21
        {"PROGRAM P; VAR A: ARRAY[1..BOOLEAN] OF INTEGER;\nBEGIN END.\n",
         "\n     1  ."
         "\n    1 : PROGRAM P; VAR A: ARRAY[1..BOOLEAN] OF INTEGER;\n******* " + blanks(28) +
             m21 + "\n\t" + blanks(35) + "^Index type must not be real\n" + prompt + "\n."},
    };
    for (const Case& c : cases) {
        auto r = compile(c.source, std::string(8, '\r'));
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.out, "Compiling T.src" + c.out + "\n (EOF)\n") << c.source;
    }
}

TEST(dialogue, escEndsTheRun) {
    auto r = compile("BEGIN END.\n", "\x1b", {"T", "LIST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  ."
                     "\n    1 : BEGIN END.\n"
                     "******* ^PROGRAM expected\n" + prompt);
    EXPECT_TRUE(r.pgmExists);
    EXPECT_TRUE(r.pgm.empty());
    EXPECT_EQ(r.lst, "     0  BEGIN END.\n");   // the lines so far, no dumps
    EXPECT_EQ(r.keyReads, 1);
}

TEST(dialogue, endOfInputActsAsEsc) {
    auto r = compile("BEGIN END.\n", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.pgmExists);
    EXPECT_TRUE(r.pgm.empty());
    EXPECT_EQ(r.keyReads, 1);
    // also after some keys that are not ENTER
    r = compile("BEGIN END.\n", "xy");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.keyReads, 3);
}

// Keys other than ENTER (13) and ESC (27) are read and ignored without any
// output; a line feed is not ENTER.
TEST(dialogue, otherKeysAreIgnored) {
    auto r = compile(";BEGIN END.\n", std::string("a\n \x01\x1a") + "\x7f\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.keyReads, 7);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  ."
                     "\n    1 : ;BEGIN END.\n"
                     "******* ^PROGRAM expected\n" + prompt +
                     "\n (EOF)\n");
    EXPECT_EQ(r.pgm, smallest);
}

// The report routine itself, on the example of a factor error.
TEST(dialogue, reportErrorFormat) {
    MemFiles fs;
    ScriptConsole con("\r\r\r\r");
    bindPlatform(&con, &fs);
    initCompiler();
    strcpy(lineBuf, "X := Y + ;\n");
    lineLen = static_cast<int16_t>(strlen(lineBuf));
    lineNo = 12;
    linePos = 10;
    symStart = 9;
    reportError(errFactor);
    EXPECT_EQ(con.stdoutText, "\n   12 : X := Y + ;\n"
                              "*******          ^Error in factor (bad expression)\n" + prompt);
    EXPECT_EQ(errPos, 10);

    // nothing read since: no caret; an unknown number has a message of its own
    con.stdoutText.clear();
    reportError(ErrorNumber{99});
    EXPECT_EQ(con.stdoutText, "\n\tUnknown error 99\n" + prompt);
    EXPECT_EQ(errPos, 10);

    // read on: the caret goes where reading stood at the previous error
    con.stdoutText.clear();
    linePos = 11;
    symStart = 10;
    reportError(ErrorNumber{0});
    EXPECT_EQ(con.stdoutText, "\n\t" + blanks(10) + "^Unknown error 0\n" + prompt);
    EXPECT_EQ(errPos, 11);
    EXPECT_EQ(con.keyReads, 3);
    closeCompiler();
}

// Every message as the users read it, and a number without one.
TEST(dialogue, everyMessage) {
    MemFiles fs;
    ScriptConsole con(std::string(70, '\r'));
    bindPlatform(&con, &fs);
    initCompiler();
    for (int n = 1; n <= 61; ++n) {
        con.stdoutText.clear();
        EXPECT_EQ(errorRules[n].number, n);
        reportError(static_cast<ErrorNumber>(n));
        // no line read and no caret, so each report is the first of its line
        EXPECT_EQ(con.stdoutText, "\n    0 : ******* " + std::string(test::errorMessages[n]) + "\n" + prompt)
            << n;
    }
    EXPECT_EQ(maxErrorNumber, 61);
    con.stdoutText.clear();
    reportError(ErrorNumber{62});
    EXPECT_EQ(con.stdoutText, "\n    0 : ******* Unknown error 62\n" + prompt);
    closeCompiler();
}

TEST(dialogue, fatalTableReports) {
    const char* const names[] = {"Identifier", "Procedures", "Reals", "Arrays", "Levels",
                                 "Case label"};
    for (int t = 1; t <= 6; ++t) {
        MemFiles fs;
        ScriptConsole con;
        bindPlatform(&con, &fs);
        int status = -1;
        try {
            fatalTableFull(t);
        } catch (const FatalStop& stop) {
            status = stop.status;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(con.stdoutText, std::string(names[t - 1]) + " table is too small.\n");
        EXPECT_EQ(con.keyReads, 0);
    }
}

// Unclosed at the end of input: 57 once, and the run comes to its end.
TEST(dialogue, unclosedCommentEndsTheRun) {
    auto r = compileEnter("PROGRAM P; BEGIN END { oops\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, (std::vector<int>{57, 6, 20}));
    EXPECT_EQ(r.pgm, smallest);

    r = compileEnter("PROGRAM P; BEGIN END. { oops");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.errors.empty());   // nothing is read behind the "."

    r = compileEnter("PROGRAM P; BEGIN END 'oops\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, (std::vector<int>{55, 57, 6, 20}));
}

// The declaration loop ends at the end of input instead of reporting 17
// for ever.
TEST(dialogue, truncatedProgramsEnd) {
    for (const char* source : {"PROGRAM P;", "PROGRAM P;\n", "PROGRAM P; END.", "PROGRAM P; END.\n",
                               "PROGRAM P; VAR", "PROGRAM P; X", "PROGRAM", "", "PROGRAM P; CONST"}) {
        auto r = compileEnter(source);
        EXPECT_EQ(r.status, 0) << source;
        EXPECT_LT(r.keyReads, 20) << source;
        ASSERT_FALSE(r.pgm.empty()) << source;
        EXPECT_EQ(r.pgm.back(), 0) << source;
    }
    auto r = compileEnter("PROGRAM P; END.");
    auto errors = r.errors;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], 17);
    // the block's prologue is still emitted: the object is the smallest one
    EXPECT_EQ(r.pgm, smallest);

    // a sign at the end of input: 35, then the constant's closing test (6),
    // the declaration's ";" (14) and its recovery (6), BEGIN (17), the empty
    // statement's closing test (14), END (13), the block's closing test (6)
    // and the final "." (20)
    r = compileEnter("PROGRAM P; CONST K = -");
    EXPECT_EQ(r.errors, (std::vector<int>{35, 6, 14, 6, 17, 14, 13, 6, 20}));
}

namespace {

// Keeps what had reached standard output at each key read and line read,
// and counts the writes and the dots written; progressDue() answers true
// at every `dueEvery`th dot (never for 0), and at the dot after it notes
// how many dots had been written by then.
class WatchingConsole : public ScriptConsole {
public:
    WatchingConsole(std::string keys, long every) : ScriptConsole(std::move(keys)), dueEvery(every) {}
    bool progressDue() override {
        ++progressCalls;
        if (dueEvery > 0 && progressCalls > 1 && progressCalls % dueEvery == 1)
            dotsAfterDue.push_back({progressCalls, dotsOut});
        return dueEvery > 0 && progressCalls % dueEvery == 0;
    }
    void out(const char* text, size_t n) override {
        ++outCalls;
        dotsOut += std::count(text, text + n, '.');
        ScriptConsole::out(text, n);
    }
    int readKey() override {
        atKeys.push_back(stdoutText);
        return ScriptConsole::readKey();
    }
    bool readLine(char* buf, int max) override {
        atLine = stdoutText;
        return ScriptConsole::readLine(buf, max);
    }
    long dueEvery;
    long progressCalls = 0, outCalls = 0, dotsOut = 0;
    std::vector<std::pair<long, long>> dotsAfterDue;   // the dot's number, the dots written
    std::vector<std::string> atKeys;
    std::string atLine;
};

// 70005 lines, whose progress line is longer than the console's block; an
// undeclared Y on the last line but one.
std::string manyLinesThenAnError() {
    std::string s = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n";
    for (int i = 0; i < 70000; ++i) s += "{ c }\n";
    return s + "X := Y\nEND.\n";
}

} // namespace

// Standard output goes to the console in large blocks, but the pause's
// prompt and everything before it have reached the console when the key is
// read, and the program-name prompt before the name is read.
TEST(dialogue, outputReachesTheConsoleBeforeEveryRead) {
    const std::string source = manyLinesThenAnError();
    MemFiles fs{{"T.src", source}};
    WatchingConsole con("T\n\r", 0);
    EXPECT_EQ(runCompiler({}, con, fs), 0);
    EXPECT_EQ(con.atLine, "Enter program name: ");
    ASSERT_EQ(con.atKeys.size(), 1u);
    const std::string& atKey = con.atKeys[0];
    ASSERT_GE(atKey.size(), prompt.size());
    EXPECT_EQ(atKey.substr(atKey.size() - prompt.size()), prompt);
    EXPECT_NE(atKey.find("\n 70004 : X := Y\n******* "), std::string::npos);
    EXPECT_NE(atKey.find("^Undeclared identifier\n" + prompt), std::string::npos);
    EXPECT_EQ(con.stdoutText.substr(0, atKey.size()), atKey);
    EXPECT_EQ(con.stdoutText.substr(atKey.size()), "\n.\n (EOF)\n");
    // about 90 KB in a handful of writes, not one per dot
    EXPECT_GT(con.stdoutText.size(), 80000u);
    EXPECT_LE(con.outCalls, 6);
    EXPECT_EQ(con.progressCalls, 70005);   // asked at each dot, never due
}

// A console that asks for the dots gathered so far (a terminal, every few
// tens of milliseconds) gets them at once, the dot just gathered among
// them, in one write; the text is the same as in a few large blocks.
TEST(dialogue, progressDotsWhenDue) {
    const std::string source = manyLinesThenAnError();
    MemFiles blockFiles{{"T.src", source}};
    WatchingConsole blocks("\r", 0);
    ASSERT_EQ(runCompiler({"T"}, blocks, blockFiles), 0);
    MemFiles fs{{"T.src", source}};
    WatchingConsole con("\r", 1000);
    EXPECT_EQ(runCompiler({"T"}, con, fs), 0);
    EXPECT_EQ(con.stdoutText, blocks.stdoutText);
    EXPECT_EQ(con.progressCalls, 70005);
    // 70 times due; then every dot up to the due one has been written (and
    // the one of "Compiling T.src"), the dot gathered since not yet
    ASSERT_EQ(con.dotsAfterDue.size(), 70u);
    for (const auto& [dot, written] : con.dotsAfterDue) EXPECT_EQ(written, dot) << dot;
    EXPECT_LE(con.outCalls, 70 + 8);
}
