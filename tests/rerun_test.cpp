// A run leaves nothing behind: a compilation stopped anywhere is followed by
// one whose object file, listing and console text are those of a fresh
// process.
#include "tests/harness.h"

#include "driver/compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pgmc;
using namespace pgmc::test;
namespace fs = std::filesystem;

namespace {

// Touches what the stopped runs leave half done: its first identifier is a
// procedure called before its statement part begins (a stale patch of the
// same entry would land in B's code), the enumeration's constants go to the
// block that declares the type (not the one a stale record depth points
// to), and the string array type would be refused in an EXTERN section.
const char* const cleanProgram =
    "PROGRAM C;\n"
    "PROCEDURE A;\n"
    "  TYPE COLOR = (RED, GREEN);\n"
    "    T = ARRAY [1..2] OF STRING[80];\n"
    "  VAR K: COLOR; S: T;\n"
    "  PROCEDURE B;\n"
    "  BEGIN K := RED; A END;\n"
    "BEGIN K := GREEN; B END;\n"
    "BEGIN A END.\n";

} // namespace

TEST(rerun, aStoppedRunLeavesNothingBehind) {
    // the fresh process
    char work[] = "/tmp/pgmc-rerun-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const fs::path dir = work;
    std::ofstream(dir / "C.src", std::ios::binary) << cleanProgram;
    BinaryRun fresh = runBinary(dir, {"C", "LIST"});
    ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
    const std::string freshObject = readFile(dir / "C.pgm"), freshListing = readFile(dir / "C.lst");
    // and with the name from the prompt
    BinaryRun prompted = runBinary(dir, {}, "C\n");
    ASSERT_EQ(prompted.status, 0) << prompted.out << prompted.err;
    ASSERT_EQ(readFile(dir / "C.pgm"), freshObject);
    fs::remove_all(dir);
    ASSERT_FALSE(freshObject.empty());
    ASSERT_NE(freshListing.find("RED"), std::string::npos);

    std::string arrays;
    for (int i = 0; i < 101; ++i) arrays += "A" + std::to_string(i) + " = ARRAY [1..2] OF INTEGER;\n";
    struct Stop {
        const char* what;
        std::string source, include;
        int status;
    } stops[] = {
        {"ESC in an EXTERN section", "PROGRAM P;\nEXTERN X: INTEGER; Y: ZZZ;\nBEGIN END.\n", "", 1},
        {"ESC in a RECORD", "PROGRAM P;\nTYPE R = RECORD A: INTEGER; B: ZZZ END;\nBEGIN END.\n", "", 1},
        {"ESC in an include file", "PROGRAM P;\n{$I INC.INC}\nBEGIN END.\n",
         "VAR X: ZZZ;\nVAR Y: INTEGER;\nVAR Z: CHAR;\n", 1},
        {"ESC after a call waiting for its patch",
         "PROGRAM P;\nPROCEDURE A;\n  PROCEDURE B;\n  BEGIN A; X END;\nBEGIN END;\nBEGIN END.\n",
         "", 1},
        {"a full table", "PROGRAM P;\nTYPE\n" + arrays + "BEGIN END.\n", "", 1},
        {"errors acknowledged", "PROGRAM P;\nVAR X: ZZZ;\nBEGIN X := Y END.\n", "", 0},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        {
            MemFiles files{{"P.src", s.source}, {"INC.INC", s.include}};
            ScriptConsole con(s.status == 1 ? "\x1b" : std::string(10, '\r'));
            ASSERT_EQ(runCompiler({"P", "LIST"}, con, files), s.status) << con.stdoutText;
        }
        MemFiles files{{"C.src", cleanProgram}};
        ScriptConsole con;
        EXPECT_EQ(runCompiler({"C", "LIST"}, con, files), 0);
        EXPECT_EQ(con.stdoutText, fresh.out);
        EXPECT_EQ(con.stderrText, fresh.err);
        EXPECT_EQ(files.text("C.lst"), freshListing);
        const std::string object = files.text("C.pgm");
        EXPECT_OBJECT(Bytes(object.begin(), object.end()), Bytes(freshObject.begin(), freshObject.end()));
        // a name from the prompt: nothing of the stopped run's names stays
        MemFiles again{{"C.src", cleanProgram}};
        ScriptConsole asked("C\n");
        EXPECT_EQ(runCompiler({}, asked, again), 0);
        EXPECT_EQ(asked.stdoutText, prompted.out);
        EXPECT_EQ(again.text("C.pgm"), freshObject);
    }
}
