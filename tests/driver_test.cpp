// The driver: command line, file names, the prompt, the heading, the final
// "." and the fatal stops around the files.
#include "tests/harness.h"

#include "driver/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pgmc;
using namespace pgmc::test;

namespace {

const std::string prompt = "Press ENTER to continue, ESC to quit";
const Bytes smallest{3, 0, 0, 112, 8, 0, 0, 0, 0};
const std::string smallSource = "PROGRAM P; BEGIN END.\n";

// Shows the screen control in the console text, so its order can be checked.
class MarkingConsole : public ScriptConsole {
public:
    using ScriptConsole::ScriptConsole;
    void clearScreen() override { stdoutText += "<clear>"; }
    void moveTo(int col, int row) override {
        stdoutText += "<at " + std::to_string(col) + "," + std::to_string(row) + ">";
    }
};

struct RunResult {
    int status;
    std::string out, err;
    long keyReads;
    std::vector<int> errors;
};

RunResult run(MemFiles& fs, std::vector<std::string> args, const std::string& keys = "") {
    MarkingConsole con(keys);
    ErrorLog log;
    int status = runCompiler(args, con, fs);
    return RunResult{status, con.stdoutText, con.stderrText, con.keyReads, log.numbers};
}

} // namespace

TEST(driver, fileNames) {
    const std::string name79(79, 'N'), name77(77, 'N'), name71(71, 'e');
    struct Case {
        std::vector<std::string> args;
        std::string source, object, listing;   // listing "" when none
    } cases[] = {
        {{"DEMO"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO", "list"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO", "LIST"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO", "List"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO", "listing"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO", "LISTX"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO", "LIST", "more"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO", "LIS"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO", "XLIST"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO", "LST"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO", ""}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO", "no", "LIST"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO.XYZ"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO.SRC"}, "DEMO.src", "DEMO.pgm", ""},
        {{"DEMO.src", "LIST"}, "DEMO.src", "DEMO.pgm", "DEMO.lst"},
        {{"DEMO.tar.gz"}, "DEMO.tar.src", "DEMO.tar.pgm", ""},
        {{"sub/DEMO", "LIST"}, "sub/DEMO.src", "DEMO.pgm", "sub/DEMO.lst"},
        {{"a/b/DEMO.x", "list"}, "a/b/DEMO.src", "DEMO.pgm", "a/b/DEMO.lst"},
        {{"dir.x/DEMO"}, "dir.x/DEMO.src", "DEMO.pgm", ""},
        {{"dir.x/DEMO", "LIST"}, "dir.x/DEMO.src", "DEMO.pgm", "dir.x/DEMO.lst"},
        {{"/abs/DEMO"}, "/abs/DEMO.src", "DEMO.pgm", ""},
        // the first word may hold 79 characters; the names formed from it
        // are longer and are used whole
        {{name79, "LIST"}, name79 + ".src", name79 + ".pgm", name79 + ".lst"},
        {{"d/" + name77}, "d/" + name77 + ".src", name77 + ".pgm", ""},
        {{"sub/" + name71 + ".xyz", "LIST"}, "sub/" + name71 + ".src", name71 + ".pgm",
         "sub/" + name71 + ".lst"},
    };
    for (const Case& c : cases) {
        std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        MemFiles fs{{c.source, smallSource}};
        RunResult r = run(fs, c.args);
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_EQ(fs.opened, (std::vector<std::string>{c.source})) << what;
        EXPECT_EQ(fs.bytes(c.object), smallest) << what;
        size_t expectedFiles = 2 + (c.listing.empty() ? 0 : 1);
        EXPECT_EQ(fs.files.size(), expectedFiles) << what;
        if (!c.listing.empty()) {
            EXPECT_EQ(fs.text(c.listing).rfind("     0  PROGRAM P; BEGIN END.\n", 0), 0u) << what;
        }
        EXPECT_EQ(r.out, "<clear><clear>Compiling " + c.source + "\n     1  .\n (EOF)\n") << what;
    }
}

TEST(driver, promptForTheName) {
    MemFiles fs{{"DEMO.src", smallSource}};
    RunResult r = run(fs, {}, "DEMO\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<clear><at 10,10>Enter program name: <clear>Compiling DEMO.src\n     1  .\n (EOF)\n");
    EXPECT_EQ(fs.bytes("DEMO.pgm"), smallest);
    EXPECT_FALSE(fs.exists("DEMO.lst"));

    // a directory and an extension may be typed
    MemFiles sub{{"sub/DEMO.src", smallSource}};
    r = run(sub, {}, "sub/DEMO.x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sub.bytes("DEMO.pgm"), smallest);

    // the keys for the pauses follow the line in the same input
    MemFiles errs{{"DEMO.src", ";BEGIN END.\n"}};
    r = run(errs, {}, "DEMO\n\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.keyReads, 1);
    EXPECT_EQ(r.errors, (std::vector<int>{3}));

    // a typed LIST is part of the name: no listing from the prompt
    MemFiles typed{{"DEMO.src", smallSource}};
    r = run(typed, {}, "DEMO LIST\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "<clear><at 10,10>Enter program name: File DEMO LIST.src not found\n");
}

TEST(driver, promptAnswers) {
    // an empty line, or no line at all, gives the source path ".src"
    for (const char* keys : {"\n", ""}) {
        MemFiles fs{{"DEMO.src", smallSource}};
        RunResult r = run(fs, {}, keys);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "<clear><at 10,10>Enter program name: File .src not found\n");
        EXPECT_EQ(fs.files.size(), 1u);
    }
    // a line without a line end loses its last character
    MemFiles fs{{"DEM.src", smallSource}};
    RunResult r = run(fs, {}, "DEMO");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs.bytes("DEM.pgm"), smallest);

    // of a longer line 79 characters are read and the 79th is dropped; the
    // rest stays for the key reads of the pauses, where it is ignored
    const std::string name78(78, 'A');
    MemFiles longer{{name78 + ".src", ";BEGIN END.\n"}};
    r = run(longer, {}, std::string(85, 'A') + "\n\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(longer.opened, (std::vector<std::string>{name78 + ".src"}));
    EXPECT_EQ(r.keyReads, 8);   // six letters, the line feed, ENTER
    EXPECT_EQ(longer.bytes(name78 + ".pgm"), smallest);
}

TEST(driver, sourceNotFound) {
    MemFiles fs{{"NOPE.pgm", "old object"}};
    RunResult r = run(fs, {"NOPE", "LIST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "<clear>File NOPE.src not found\n");
    EXPECT_EQ(fs.text("NOPE.pgm"), "old object");   // left untouched
    EXPECT_TRUE(fs.exists("NOPE.lst"));               // created before, stays empty
    EXPECT_EQ(fs.text("NOPE.lst"), "");

    // a directory is a source that cannot be opened
    MemFiles dir{{"D.src", ""}};
    dir.directories.insert("D.src");
    r = run(dir, {"D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "<clear>File D.src not found\n");
    EXPECT_FALSE(dir.exists("D.pgm"));
}

TEST(driver, listFileCannotBeOpened) {
    MemFiles fs{{"T.src", smallSource}};
    fs.unwritable.insert("T.lst");
    RunResult r = run(fs, {"T", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<clear>Could not open list file T.lst\n<clear>Compiling T.src\n     1  .\n (EOF)\n");
    EXPECT_EQ(fs.bytes("T.pgm"), smallest);
    EXPECT_FALSE(fs.exists("T.lst"));
}

TEST(driver, objectFileCannotBeCreated) {
    MemFiles fs{{"T.src", smallSource}};
    fs.unwritable.insert("T.pgm");
    RunResult r = run(fs, {"T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "<clear>Could not open T.pgm.\n");
    EXPECT_FALSE(fs.exists("T.pgm"));
}

// A name on the command line may be as long as a path the system opens:
// the source path, NAME.src, takes at most 4095 characters. A longer name
// is refused before any file is touched. The object file and the console
// text of a long name are those of a short one.
TEST(driver, longProgramNames) {
    for (size_t length : {80u, 300u, 4091u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'N');
        MemFiles fs{{name + ".src", smallSource}};
        RunResult r = run(fs, {name, "LIST"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "<clear><clear>Compiling " + name + ".src\n     1  .\n (EOF)\n");
        EXPECT_EQ(fs.bytes(name + ".pgm"), smallest);
        EXPECT_EQ(fs.text(name + ".lst").rfind("     0  PROGRAM P; BEGIN END.\n", 0), 0u);
    }
    const std::string tooLong(4092, 'N');
    MemFiles fs{{tooLong + ".src", smallSource}};
    RunResult r = run(fs, {tooLong, "LIST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "<clear>Program name too long\n");
    EXPECT_TRUE(fs.opened.empty());
    EXPECT_EQ(fs.files.size(), 1u);
}

TEST(driver, helpAndVersion) {
    for (const char* option : {"--help", "-h", "--version"}) {
        MemFiles fs{{"T.src", smallSource}};
        RunResult r = run(fs, {option, "T"});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_TRUE(fs.opened.empty()) << option;
        EXPECT_EQ(fs.files.size(), 1u) << option;
        EXPECT_EQ(r.out.find("<clear>"), std::string::npos) << option;
        ASSERT_FALSE(r.out.empty()) << option;
        EXPECT_EQ(r.out.back(), '\n') << option;
        if (std::string(option) == "--version")
            EXPECT_EQ(r.out.rfind("pgmc ", 0), 0u) << r.out;
        else
            EXPECT_NE(r.out.find("LIST"), std::string::npos) << r.out;
    }
}

TEST(driver, programHeading) {
    struct Case {
        const char* source;
        std::vector<int> errors;
    } cases[] = {
        {"PROGRAM P; BEGIN END.", {}},
        {"PROGRAM P(INPUT, OUTPUT); BEGIN END.\n", {}},
        {"program p (input , output) ;\nbegin\nend\n.\n", {}},
        // everything up to the first ";" is passed over unchecked
        {"PROGRAM P 1 'x' BEGIN END. := ; BEGIN END.\n", {}},
        {";BEGIN END.\n", {3}},
        {"PROGRAM ; BEGIN END.\n", {2}},
        {"PROGRAM 5; BEGIN END.\n", {2, 14}},
        // no final "."
        {"PROGRAM P; BEGIN END\n", {6, 20}},
        {"PROGRAM P; BEGIN END;\n", {6, 20}},
    };
    for (const Case& c : cases) {
        auto r = compile(c.source, std::string(10, '\r'));
        EXPECT_EQ(r.status, 0) << c.source;
        EXPECT_EQ(r.errors, c.errors) << c.source;
        EXPECT_EQ(r.pgm, smallest) << c.source;
    }
    // the skip to ";" ends at the end of input
    auto r = compile("PROGRAM P (INPUT", std::string(10, '\r'));
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.pgm.empty());
    EXPECT_EQ(r.pgm.back(), 0);
}

TEST(driver, consoleOfACleanRun) {
    auto r = compile("PROGRAM P(INPUT, OUTPUT);\nBEGIN\nEND.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling T.src\n     1  ...\n (EOF)\n");
    EXPECT_TRUE(r.err.empty());
    EXPECT_EQ(r.keyReads, 0);
}

// One process compiles many programs: every run starts afresh.
TEST(driver, runsAreIndependent) {
    auto bad = compile("PROGRAM P; VAR X, X: INTEGER; BEGIN END.\n", "\r", {"T", "LIST"});
    EXPECT_EQ(bad.errors, (std::vector<int>{30}));
    auto first = compile(smallSource, "", {"T", "LIST"});
    auto second = compile(smallSource, "", {"T", "LIST"});
    EXPECT_EQ(first.pgm, smallest);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.lst, second.lst);
    EXPECT_EQ(first.out, "Compiling T.src\n     1  .\n (EOF)\n");
}
