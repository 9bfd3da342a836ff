// The table dumps at the end of the listing: array table, btbl, idtbl and
// string table, in their exact formats.
#include "tests/harness.h"
#include "tests/contract.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace pgmc::test;

namespace {

// "idtbl\n" and the standard entries: entry 0 carries the last searched
// name, entry 107 the main program's block 1 and its entry address.
std::string standardDump(const std::string& searched, int mainEntry) {
    // The two callers that compare whole listings rely on this text byte for byte, so widths here
    // must match the dump. Entries 0 to 106 come from standardNames; entry 107 is written by hand
    // because its name is blank and its address changes with the program.
    std::string s = "idtbl\n";
    char line[80];
    for (int i = 0; i < 107; ++i) {
        const StandardName& e = standardNames[i];
        // The fourth column links an entry to the one before it, i - 1, so entry 0 shows -1. Names
        // are padded and cut to nine characters.
        snprintf(line, sizeof line, "%3d %-9.9s %3d %2d %3d %2d %d %d %5d\n", i,
                 i == 0 ? searched.c_str() : e.name, i - 1, e.kind, e.type, 0, 1, 0, e.address);
        s += line;
    }
    snprintf(line, sizeof line, "107           106  4   0  1 1 0 %5d\n", mainEntry);
    return s + line;
}

const std::string arrayHeading =
    "array table\n #   idx type   el type   el ref   low   high   el size   total size\n";

// The LIST word is what makes the run produce r.lst. A source with errors needs keys for its
// pauses.
CompileResult compileListed(const std::string& source, const std::string& keys = "") {
    return compile(source, keys, {"T", "LIST"});
}

} // namespace

TEST(dump, standardEntriesLineByLine) {
    // a few lines written out, to pin the columns down independently
    CompileResult r = compileListed("PROGRAM P;\nCONST A = 5;\nBEGIN END.\n");
    // Entry 0 shows A because the declaration of A was the last name searched for. The newlines
    // inside the pattern fix where lines begin and end, so a shifted column fails.
    EXPECT_NE(r.lst.find("idtbl\n  0 A          -1  2   0  0 1 0     0\n  1 FALSE       0  0   3  0 1 0     0\n"),
              std::string::npos);
    EXPECT_NE(r.lst.find("\n  8 LONG        7  3  11  0 1 0     4\n"), std::string::npos);
    EXPECT_NE(r.lst.find("\n 92 SWITCHSCR  91  4   0  0 1 0    65\n"), std::string::npos);
    // A is the first name of its block, so its link is 0 and not 107; its last column holds the
    // constant's value, 5.
    EXPECT_NE(r.lst.find("\n106 CHGFLT    105  4   0  0 1 0    81\n"
                         "107           106  4   0  1 1 0     3\n"
                         "108 A           0  1   1  0 0 1     5\n"
                         "string table\n"),
              std::string::npos);
}

TEST(dump, smallestProgram) {
    CompileResult r = compileListed("PROGRAM P; BEGIN END.\n");
    EXPECT_EQ(r.status, 0);
    // nothing was ever searched for: the sentinel keeps its empty name
    std::string expected = "     0  PROGRAM P; BEGIN END.\n" + arrayHeading +
                           "btbl\n"
                           " 0  107    1   0   0\n"
                           " 1    0  107   8   0\n" +
                           standardDump("", 3) + "string table\n";
    EXPECT_EQ(r.lst, expected);
}

TEST(dump, wholeListing) {
    CompileResult r = compileListed(
        "PROGRAM P;\n"
        "TYPE COLOR = (RED, GREEN, BLUE);\n"
        "  T = ARRAY [1..2, COLOR] OF STRING[3];\n"
        "VAR A: T; C: COLOR;\n"
        "BEGIN\n"
        "END.\n");
    EXPECT_EQ(r.status, 0);
    // The 25 is the size of the variables: 24 bytes for A and 1 for C.
    EXPECT_EQ(r.pgm, (Bytes{3, 0, 0, 112, 8, 0, 25, 0, 0}));
    // The number before a source line is the code address when that line was read. The two-index
    // array takes two rows, the outer one referring to row 1: STRING[3] needs 4 bytes, three
    // colours make 12, two of those 24. A starts at 8, so C follows at 32.
    std::string expected =
        "     0  PROGRAM P;\n"
        "     2  TYPE COLOR = (RED, GREEN, BLUE);\n"
        "     3    T = ARRAY [1..2, COLOR] OF STRING[3];\n"
        "     3  VAR A: T; C: COLOR;\n"
        "     3  BEGIN\n"
        "     3  END.\n" +
        arrayHeading +
        " 0   1   7   1    1    2  12  24\n"
        " 1   9   5   0    0    2   4  12\n"
        "btbl\n"
        " 0  107    1   0   0\n"
        " 1  114  107   8  25\n" +
        standardDump("COLOR", 3) +
        "108 COLOR       0  3   9 111 0 1     1\n"
        "109 RED       108  0   9 111 0 1     0\n"
        "110 GREEN     109  0   9 111 0 1     1\n"
        "111 BLUE      110  0   9 111 0 1     2\n"
        "112 T         111  3   7  0 0 1    24\n"
        "113 A         112  2   7  0 1 1     8\n"
        "114 C         113  2   9 111 1 1    32\n"
        "string table\n"
        " 0   1    4\n";
    EXPECT_EQ(r.lst, expected);
}

TEST(dump, sixteenBitFieldsAreSigned) {
    // The two ENTER keys answer the pauses of the two errors, so the run still reaches its dumps.
    CompileResult r = compileListed(
        "PROGRAM P;\n"
        "TYPE T = ARRAY [1..20000] OF INTEGER; U = ARRAY [10..1] OF INTEGER;\n"
        "  R = RECORD X: LONG END;\n"
        "VAR A: T;\n"
        "PROCEDURE Q(VAR B: T); BEGIN END;\n"
        "BEGIN\n"
        "END.\n",
        "\r\r");
    EXPECT_EQ(r.status, 0);
    // 20000 elements of 2 bytes pass the largest size, 32767: error 58,
    // and the wrapped size is kept as it is
    EXPECT_EQ(r.errors, (std::vector<int>{58, 31}));
    // varSize 40000 in the prologue
    EXPECT_EQ(r.pgm, (Bytes{13, 0, 0, 0, 113, 12, 0, 0, 0, 110, 0, 4, 0, 112, 8, 0, 0x40, 0x9C, 0}));
    // 20000 * 2 = 40000, which as a signed 16-bit number is 40000 - 65536 = -25536. U has 1 - 10 +
    // 1 = -8 elements of 2 bytes, hence -16. The object file holds the same 40000 as the bytes
    // 0x40, 0x9C.
    EXPECT_NE(r.lst.find(arrayHeading +
                         " 0   1   1   0    1  20000   2  -25536\n"
                         " 1   1   1   0   10    1   2  -16\n"
                         "btbl\n"
                         " 0  107    1   0   0\n"
                         " 1  113  107   8  -25536\n"
                         " 2  111    0   0   4\n"
                         " 3  114  114  12   0\n"
                         "idtbl\n"),
              std::string::npos)
        << r.lst;
    // X starts a chain of its own for the record, with link 0, so A links past it to R at 110. B
    // likewise starts the chain of Q's block.
    EXPECT_NE(r.lst.find("\n107           106  4   0  1 1 0    13\n"
                         "108 T           0  3   7  0 0 1 -25536\n"
                         "109 U         108  3   7  1 0 1   -16\n"
                         "110 R         109  3   8  2 0 1     4\n"
                         "111 X           0  2  11  0 1 2     0\n"
                         "112 A         110  2   7  0 1 1     8\n"
                         "113 Q         112  4   0  3 1 1     4\n"
                         "114 B           0  2   7  0 0 2     0\n"
                         "string table\n"),
              std::string::npos)
        << r.lst;
    // With no string type declared, nothing follows the last heading, which is 13 characters long
    // with its line end.
    EXPECT_EQ(r.lst.substr(r.lst.size() - 13), "string table\n");
}

TEST(dump, lastLineWithoutLineEndIsContinued) {
    // reading past the final "." lists an empty entry with the code address
    // of that moment, and the first heading goes on on that line
    CompileResult r = compileListed("PROGRAM P; BEGIN END.");
    EXPECT_EQ(r.status, 0);
    // Address 8 is the 3 bytes before the main block plus the 5 of its prologue; the object's last
    // byte, at 8, is not yet written.
    std::string start = "     0  PROGRAM P; BEGIN END.     8  " + arrayHeading + "btbl\n";
    EXPECT_EQ(r.lst.substr(0, start.size()), start);
}

TEST(dump, stringTableEntries) {
    CompileResult r = compileListed(
        "PROGRAM P;\nTYPE E = (X, Y); S = STRING[80]; U = STRING[E]; V = STRING[255];\nBEGIN END.\n");
    EXPECT_EQ(r.status, 0);
    // The last column is the highest index plus one: 80 gives 81, 255 gives 256, and E, whose Y
    // has ordinal 1, gives 2.
    std::string tail = "string table\n 0   1   81\n 1   9    2\n 2   1  256\n";
    // Stops the test on a short listing, where the unsigned subtraction below would wrap.
    ASSERT_GE(r.lst.size(), tail.size());
    EXPECT_EQ(r.lst.substr(r.lst.size() - tail.size()), tail);
}

TEST(dump, noDumpsAfterAStop) {
    // ESC at an error, and a full table: the run ends before the dumps
    CompileResult r = compileListed("PROGRAM P;\nCONST A = ;\nBEGIN END.\n", "\x1b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lst.find("array table"), std::string::npos);
    std::string deep = "PROGRAM P;\n";
    // Seven headings open before a body comes, so the procedures nest. Reusing the name Q is no
    // duplicate, as every heading opens a new block.
    for (int i = 0; i < 7; ++i) deep += "PROCEDURE Q;\n";
    for (int i = 0; i < 7; ++i) deep += "BEGIN END;\n";
    // The ten ENTER keys are there so that a pause cannot end the run for want of input; the stop
    // must come from the nesting.
    r = compileListed(deep + "BEGIN END.\n", std::string(10, '\r'));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lst.find("array table"), std::string::npos);
    EXPECT_NE(r.lst.find("     2  PROCEDURE Q;\n"), std::string::npos);
}
