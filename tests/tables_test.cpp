// The symbol tables: the standard identifiers, enter and lookup through the
// display, and the limits of every fixed table.
#include "tests/harness.h"

#include "driver/compiler.h"

#include "codegen/code.h"
#include "driver/console.h"
#include "driver/errors.h"
#include "driver/reader.h"
#include "lexer/scanner.h"
#include "lexer/symsets.h"
#include "symtab/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pgmc;
using namespace pgmc::test;

namespace {

struct Standard {
    const char* name;
    uint8_t kind;
    uint8_t type;
    uint16_t address;
};

// Entries 0 to 107 as the language defines them.
const Standard standardTable[108] = {
    {"", ik_variable, ty_none, 0},
    {"FALSE", ik_constant, ty_boolean, 0},
    {"TRUE", ik_constant, ty_boolean, 1},
    {"FILE", ik_type, ty_file, 4},
    {"REAL", ik_type, ty_real, 4},
    {"CHAR", ik_type, ty_char, 1},
    {"BOOLEAN", ik_type, ty_boolean, 1},
    {"INTEGER", ik_type, ty_integer, 2},
    {"LONG", ik_type, ty_long, 4},
    {"ABS", ik_function, ty_integer, 0},
    {"SQR", ik_function, ty_integer, 2},
    {"ODD", ik_function, ty_boolean, 4},
    {"CHR", ik_function, ty_char, 5},
    {"ORD", ik_function, ty_integer, 6},
    {"SUCC", ik_function, ty_integer, 7},
    {"PRED", ik_function, ty_integer, 9},
    {"ROUND", ik_function, ty_integer, 11},
    {"TRUNC", ik_function, ty_integer, 12},
    {"SIN", ik_function, ty_real, 13},
    {"COS", ik_function, ty_real, 14},
    {"ATAN", ik_function, ty_real, 15},
    {"EXP", ik_function, ty_real, 16},
    {"LN", ik_function, ty_real, 17},
    {"SQRT", ik_function, ty_real, 18},
    {"RANDOM", ik_function, ty_real, 19},
    {"EOF", ik_function, ty_boolean, 20},
    {"PKIMG", ik_function, ty_integer, 21},
    {"UPIMG", ik_function, ty_integer, 22},
    {"READ", ik_procedure, ty_none, 1},
    {"WRITE", ik_procedure, ty_none, 2},
    {"READLN", ik_procedure, ty_none, 3},
    {"WRITELN", ik_procedure, ty_none, 4},
    {"OPEN", ik_procedure, ty_none, 5},
    {"CLOSE", ik_procedure, ty_none, 6},
    {"CLEAR", ik_procedure, ty_none, 7},
    {"FILL", ik_procedure, ty_none, 8},
    {"CIRCLE", ik_procedure, ty_none, 9},
    {"SETCLR", ik_procedure, ty_none, 10},
    {"SETFNT", ik_procedure, ty_none, 11},
    {"WAIT", ik_procedure, ty_none, 12},
    {"CURSOR", ik_procedure, ty_none, 13},
    {"PLAY", ik_procedure, ty_none, 14},
    {"FIND", ik_procedure, ty_none, 15},
    {"VIDEO", ik_procedure, ty_none, 16},
    {"VCMND", ik_procedure, ty_none, 17},
    {"MOVGABS", ik_procedure, ty_none, 18},
    {"MOVGREL", ik_procedure, ty_none, 19},
    {"MOVTABS", ik_procedure, ty_none, 20},
    {"MOVTREL", ik_procedure, ty_none, 21},
    {"LNABS", ik_procedure, ty_none, 22},
    {"LNREL", ik_procedure, ty_none, 23},
    {"SETPAL", ik_procedure, ty_none, 24},
    {"SETSP", ik_procedure, ty_none, 25},
    {"NOTE", ik_procedure, ty_none, 26},
    {"AUDIO", ik_procedure, ty_none, 27},
    {"BOX", ik_procedure, ty_none, 28},
    {"SETTXT", ik_procedure, ty_none, 29},
    {"SHAPE", ik_procedure, ty_none, 30},
    {"PUTIMAGE", ik_procedure, ty_none, 31},
    {"BAR", ik_procedure, ty_none, 32},
    {"GETIMAGE", ik_procedure, ty_none, 33},
    {"ELLIPSE", ik_procedure, ty_none, 34},
    {"ARC", ik_procedure, ty_none, 35},
    {"DATE", ik_procedure, ty_none, 36},
    {"TIME", ik_procedure, ty_none, 37},
    {"GETFRM", ik_procedure, ty_none, 38},
    {"TOUCH", ik_procedure, ty_none, 39},
    {"CONCAT", ik_procedure, ty_none, 40},
    {"INSERT", ik_procedure, ty_none, 41},
    {"DELETE", ik_procedure, ty_none, 42},
    {"PORTIO", ik_procedure, ty_none, 43},
    {"FORK", ik_procedure, ty_none, 44},
    {"SYSTEM", ik_procedure, ty_none, 45},
    {"SEEK", ik_procedure, ty_none, 46},
    {"PEEK", ik_procedure, ty_none, 47},
    {"POKE", ik_procedure, ty_none, 48},
    {"ALLOC", ik_procedure, ty_none, 49},
    {"FREE", ik_procedure, ty_none, 50},
    {"XYDEV", ik_procedure, ty_none, 51},
    {"UNLINK", ik_procedure, ty_none, 52},
    {"ADDRESS", ik_procedure, ty_none, 53},
    {"LOADIMAGE", ik_procedure, ty_none, 56},
    {"SAVEIMAGE", ik_procedure, ty_none, 57},
    {"INT86", ik_procedure, ty_none, 54},
    {"TELL", ik_procedure, ty_none, 55},
    {"PUTIMAGEX", ik_procedure, ty_none, 58},
    {"DSPKLIP", ik_procedure, ty_none, 59},
    {"PUSHSCR", ik_procedure, ty_none, 60},
    {"POPSCR", ik_procedure, ty_none, 61},
    {"DISSOLVE", ik_procedure, ty_none, 62},
    {"SHAPEX", ik_procedure, ty_none, 63},
    {"FILLRGB", ik_procedure, ty_none, 64},
    {"SWITCHSCR", ik_procedure, ty_none, 65},
    {"SETMODE", ik_procedure, ty_none, 66},
    {"UDATA", ik_procedure, ty_none, 67},
    {"SETRGB", ik_procedure, ty_none, 68},
    {"FILLPAT", ik_procedure, ty_none, 69},
    {"SETADPTR", ik_procedure, ty_none, 70},
    {"VEXTRA", ik_procedure, ty_none, 71},
    {"INT86X", ik_procedure, ty_none, 72},
    {"DEFMCURS", ik_procedure, ty_none, 73},
    {"MCURSOR", ik_procedure, ty_none, 74},
    {"POSMCURS", ik_procedure, ty_none, 75},
    {"GETPIX", ik_procedure, ty_none, 79},
    {"PUTPIX", ik_procedure, ty_none, 78},
    {"INQGCUR", ik_procedure, ty_none, 80},
    {"CHGFLT", ik_procedure, ty_none, 81},
    {"", ik_procedure, ty_none, 0},
};

// The tables with only the standard identifiers, and a console for the
// reports of enterId and lookupId.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        bindPlatform(&con, &fs);
        initCompiler();
    }
    void TearDown() override {
        closeCompiler();
    }
    // the main program's block at level 1, as the block compiler makes it
    int openBlock(int level) {
        enterBlock();
        display[level] = static_cast<int16_t>(blockCount - 1);
        return blockCount - 1;
    }
    int fatalStatus(void (*action)()) {
        try {
            action();
        } catch (const FatalStop& stop) {
            return stop.status;
        }
        return -1;
    }
    MemFiles fs;
    ScriptConsole con{std::string(50, '\r')};
};

std::string source(const std::string& declarations, const std::string& body = "") {
    return "PROGRAM P;\n" + declarations + "\nBEGIN\n" + body + "\nEND.\n";
}

} // namespace

TEST_F(Tables, standardIdentifiers) {
    EXPECT_EQ(idTop, 107);
    for (int i = 0; i < 108; ++i) {
        const IdEntry& e = idtbl[i];
        const Standard& s = standardTable[i];
        EXPECT_STREQ(e.name, s.name) << i;
        EXPECT_EQ(e.kind, s.kind) << i;
        EXPECT_EQ(e.type, s.type) << i;
        EXPECT_EQ(e.address, s.address) << i;
        EXPECT_EQ(e.typeRef, 0) << i;
        EXPECT_EQ(e.storage, st_direct) << i;
        EXPECT_EQ(e.level, 0) << i;
        EXPECT_EQ(e.prev, i - 1) << i;
    }
    EXPECT_EQ(btbl[0].lastId, 107);
    EXPECT_EQ(btbl[0].lastParam, 1);
    EXPECT_EQ(btbl[0].paramSize, 0);
    EXPECT_EQ(btbl[0].varSize, 0);
    EXPECT_EQ(blockCount, 1);
    EXPECT_EQ(display[0], 0);
    const uint16_t sizes[12] = {0, 2, 4, 1, 1, 0, 0, 0, 0, 1, 4, 4};
    for (int t = 0; t < 12; ++t) EXPECT_EQ(typeSize[t], sizes[t]) << t;
}

// Every standard name is found from any level through the display.
TEST_F(Tables, lookupOfStandardNames) {
    for (int i = 1; i < 107; ++i)
        for (int level = 0; level <= 7; ++level)
            EXPECT_EQ(lookupId(standardTable[i].name, level), i) << standardTable[i].name;
    EXPECT_EQ(lookupId("LN", 3), 22);
    EXPECT_TRUE(errorNumbers(con.stdoutText).empty());
}

TEST_F(Tables, enterAndLookup) {
    openBlock(1);
    int x = enterId("X", ik_variable, 1);
    EXPECT_EQ(x, 108);   // the first name of a program
    EXPECT_EQ(idTop, 108);
    EXPECT_STREQ(idtbl[x].name, "X");
    EXPECT_EQ(idtbl[x].prev, 0);
    EXPECT_EQ(idtbl[x].kind, ik_variable);
    EXPECT_EQ(idtbl[x].type, ty_none);
    EXPECT_EQ(idtbl[x].level, 1);
    EXPECT_EQ(idtbl[x].address, 0);
    EXPECT_EQ(btbl[1].lastId, 108);
    int y = enterId("Y", ik_type, 1);
    EXPECT_EQ(idtbl[y].prev, x);
    EXPECT_EQ(codePos, 0);   // nothing emitted outside an EXTERN section

    // a duplicate in the same block: error 30, no entry
    EXPECT_EQ(enterId("X", ik_constant, 1), 0);
    EXPECT_EQ(idTop, 109);
    EXPECT_EQ(btbl[1].lastId, 109);
    EXPECT_EQ(errorNumbers(con.stdoutText), (std::vector<int>{30}));

    // a name of the standard block may be hidden
    int w = enterId("WRITE", ik_variable, 1);
    EXPECT_NE(w, 0);
    EXPECT_EQ(lookupId("WRITE", 1), w);
    EXPECT_EQ(lookupId("WRITE", 0), 29);

    // a nested block: the inner X hides the outer one from level 2 up
    openBlock(2);
    int inner = enterId("X", ik_variable, 2);
    EXPECT_NE(inner, 0);
    EXPECT_EQ(idtbl[inner].prev, 0);
    EXPECT_EQ(lookupId("X", 2), inner);
    EXPECT_EQ(lookupId("X", 1), x);
    EXPECT_EQ(lookupId("Y", 2), y);
    EXPECT_EQ(lookupId("WRITE", 2), w);

    // undeclared: error 33 once per lookup, and the sentinel holds the name
    con.stdoutText.clear();
    EXPECT_EQ(lookupId("NOPE", 2), 0);
    EXPECT_EQ(errorNumbers(con.stdoutText), (std::vector<int>{33}));
    EXPECT_STREQ(idtbl[0].name, "NOPE");
    EXPECT_EQ(lookupId("X", 0), 0);   // not visible at level 0
}

// Two blocks whose entries alternate: a walk follows the links, never the
// entry just below when the link leads elsewhere, and names that agree in
// their first 8 characters differ by the 9th; stored names are NUL to the
// end of their 16 bytes.
TEST_F(Tables, interleavedChains) {
    openBlock(1);
    int alpha = enterId("ALPHA", ik_variable, 1);
    openBlock(2);
    int beta = enterId("BETA", ik_variable, 2);
    int nine = enterId("ABCDEFGHI", ik_variable, 1);
    int other = enterId("ABCDEFGHJ", ik_variable, 2);
    int gamma = enterId("GAMMA", ik_variable, 1);
    EXPECT_EQ(idtbl[gamma].prev, nine);
    EXPECT_EQ(idtbl[nine].prev, alpha);
    EXPECT_EQ(idtbl[other].prev, beta);

    EXPECT_EQ(lookupId("ABCDEFGHJ", 2), other);
    EXPECT_EQ(lookupId("ABCDEFGHI", 2), nine);
    EXPECT_EQ(lookupId("ALPHA", 2), alpha);
    EXPECT_EQ(lookupId("GAMMA", 1), gamma);
    EXPECT_TRUE(errorNumbers(con.stdoutText).empty());
    // entry other lies just below gamma but is not on block 1's chain
    EXPECT_EQ(lookupId("ABCDEFGHJ", 1), 0);
    EXPECT_EQ(lookupId("BETA", 1), 0);
    EXPECT_EQ(errorNumbers(con.stdoutText), (std::vector<int>{33, 33}));

    // 9 significant characters: a longer name is the 9-character one
    con.stdoutText.clear();
    EXPECT_EQ(enterId("ABCDEFGHIZZ", ik_variable, 1), 0);
    EXPECT_EQ(errorNumbers(con.stdoutText), (std::vector<int>{30}));
    EXPECT_EQ(lookupId("ABCDEFGHIQ", 1), nine);
    int again = enterId("ABCDEFGHJ", ik_variable, 1);   // only block 2 had it
    EXPECT_EQ(idtbl[again].prev, gamma);
    EXPECT_EQ(lookupId("ABCDEFGHJ", 2), other);
    EXPECT_EQ(lookupId("ABCDEFGHJ", 1), again);

    for (int e : {alpha, beta, nine, other, gamma, 0}) {
        const char* name = idtbl[e].name;
        for (size_t k = strlen(name); k < sizeof idtbl[e].name; ++k)
            EXPECT_EQ(name[k], '\0') << e << " byte " << k;
    }
}

TEST_F(Tables, externModeEmitsNames) {
    openBlock(1);
    externMode = true;
    enterId("EXT", ik_variable, 1);
    enterId("B", ik_variable, 1);
    enterId("EXT", ik_variable, 1);   // duplicate: nothing emitted
    externMode = false;
    enterId("C", ik_variable, 1);
    EXPECT_EQ(codePos, 6);
    EXPECT_EQ((Bytes(codeBuffer, codeBuffer + 6)), (Bytes{'E', 'X', 'T', 0, 'B', 0}));
}

TEST_F(Tables, arrayAndStringEntries) {
    EXPECT_EQ(enterArray(ty_integer, 1, 10), 0);
    EXPECT_EQ(arrayTable[0].indexType, ty_integer);
    EXPECT_EQ(arrayTable[0].low, 1);
    EXPECT_EQ(arrayTable[0].high, 10);
    EXPECT_EQ(enterArray(ty_char, 5, 4), 1);   // error 31, made as given
    EXPECT_EQ(arrayTable[1].low, 5);
    EXPECT_EQ(arrayTable[1].high, 4);
    EXPECT_EQ(enterArray(ty_integer, -3, -3), 2);
    EXPECT_EQ(arrayCount, 3);
    EXPECT_EQ(enterString(ty_integer, 80), 0);
    EXPECT_EQ(stringTable[0].size, 81);
    EXPECT_EQ(enterString(ty_enum, 255), 1);
    EXPECT_EQ(stringTable[1].size, 256);
    EXPECT_EQ(stringTable[1].indexType, ty_enum);
    EXPECT_EQ(enterString(ty_integer, 0), 2);     // error 31
    EXPECT_EQ(enterString(ty_integer, 256), 3);   // error 31
    EXPECT_EQ(enterString(ty_integer, 1), 4);
    EXPECT_EQ(stringCount, 5);
    EXPECT_EQ(errorNumbers(con.stdoutText), (std::vector<int>{31, 31, 31}));

    int b = blockCount;
    enterBlock();
    EXPECT_EQ(blockCount, b + 1);
    EXPECT_EQ(btbl[b].lastId, 0);
    EXPECT_EQ(btbl[b].lastParam, 0);
}

TEST_F(Tables, directLimits) {
    for (int i = 0; i < 100; ++i) enterArray(ty_integer, 0, 1);
    EXPECT_EQ(fatalStatus([] { enterArray(ty_integer, 0, 1); }), 1);
    EXPECT_EQ(con.stdoutText, "Arrays table is too small.\n");
    EXPECT_EQ(arrayCount, 100);

    con.stdoutText.clear();
    for (int i = 0; i < 100; ++i) enterString(ty_integer, 5);
    EXPECT_EQ(fatalStatus([] { enterString(ty_integer, 5); }), 1);
    EXPECT_EQ(con.stdoutText, "Arrays table is too small.\n");

    con.stdoutText.clear();
    while (blockCount < 200) enterBlock();
    EXPECT_EQ(fatalStatus([] { enterBlock(); }), 1);
    EXPECT_EQ(con.stdoutText, "Procedures table is too small.\n");

    con.stdoutText.clear();
    display[1] = 1;
    for (int i = 0; idTop < 750; ++i) {
        std::string name = "N" + std::to_string(i);
        ASSERT_NE(enterId(name.c_str(), ik_variable, 1), 0);
    }
    EXPECT_EQ(fatalStatus([] { enterId("LAST", ik_variable, 1); }), 1);
    EXPECT_EQ(con.stdoutText, "Identifier table is too small.\n");
    EXPECT_EQ(idTop, 750);
}

// After the smallest program: the main block and its nameless entry 107.
TEST(tables, mainBlockAfterCompilation) {
    auto r = compile("PROGRAM P; BEGIN END.\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(idTop, 107);
    EXPECT_EQ(blockCount, 2);
    EXPECT_EQ(idtbl[107].kind, ik_procedure);
    EXPECT_EQ(idtbl[107].type, ty_none);
    EXPECT_EQ(idtbl[107].typeRef, 1);
    EXPECT_EQ(idtbl[107].address, 3);
    EXPECT_EQ(btbl[1].lastId, 0);
    EXPECT_EQ(btbl[1].lastParam, 107);
    EXPECT_EQ(btbl[1].paramSize, 8);
    EXPECT_EQ(btbl[1].varSize, 0);
    EXPECT_EQ(display[1], 1);
}

TEST(tables, namesInPrograms) {
    struct Case {
        std::string declarations, body;
        std::vector<int> errors;
    } cases[] = {
        // nine characters are significant
        {"VAR ABCDEFGHIX, ABCDEFGHIY: INTEGER;", "", {30}},
        {"VAR ABCDEFGH, ABCDEFGHI: INTEGER;", "", {}},
        {"VAR X: INTEGER; X: CHAR;", "", {30}},
        // a variable hides the standard name of the same spelling
        {"VAR TRUE: INTEGER;", "TRUE := 5", {}},
        {"VAR WRITE: INTEGER;", "WRITE := 1", {}},
        // nothing more of the statement is compiled: its end test reports 14
        {"", "NOPE := 1", {33, 14}},
        // a name in a procedure hides the main program's
        {"VAR X: BOOLEAN; PROCEDURE Q; VAR X: INTEGER; BEGIN X := 1 END;", "X := TRUE", {}},
    };
    for (const Case& c : cases) {
        auto r = compile(source(c.declarations, c.body), std::string(5, '\r'));
        EXPECT_EQ(r.status, 0) << c.declarations << " / " << c.body;
        EXPECT_EQ(errorNumbers(r.out), c.errors) << c.declarations << " / " << c.body;
    }
    // the first declared name is entry 108, in the main program's block
    auto r = compile(source("VAR X: INTEGER;"));
    EXPECT_STREQ(idtbl[108].name, "X");
    EXPECT_EQ(idtbl[108].prev, 0);
    EXPECT_EQ(idtbl[108].level, 1);
    EXPECT_EQ(btbl[1].lastId, 108);
}

namespace {

std::string varNames(int count) {
    std::string s = "VAR ";
    for (int i = 0; i < count; ++i) s += (i ? ", V" : "V") + std::to_string(i);
    return s + ": INTEGER;";
}

std::string procedures(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "PROCEDURE Q" + std::to_string(i) + "; BEGIN END;\n";
    return s;
}

std::string arrays(int count) {
    std::string s = "TYPE";
    for (int i = 0; i < count; ++i) s += " A" + std::to_string(i) + " = ARRAY[1..2] OF CHAR;\n";
    return s;
}

std::string strings(int count) {
    std::string s = "TYPE";
    for (int i = 0; i < count; ++i) s += " S" + std::to_string(i) + " = STRING[5];\n";
    return s;
}

std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "PROCEDURE Q" + std::to_string(i) + ";\n";
    for (int i = 0; i < depth; ++i) s += "BEGIN END;\n";
    return s;
}

std::string caseLabels(int count) {
    std::string s = "CASE X OF\n";
    for (int i = 0; i < count; ++i) s += std::to_string(i) + ": X := 0;\n";
    return s + "END";
}

} // namespace

// Each table at its limit compiles; one more ends the run with its report,
// exit status 1 and an empty object file.
TEST(tables, limitsInPrograms) {
    struct Case {
        std::string fits, full, message;
        std::vector<int> errors = {};   // of the program that fits
    } cases[] = {
        {source(varNames(643)), source(varNames(644)), "Identifier table is too small.\n"},
        {source(procedures(198)), source(procedures(199)), "Procedures table is too small.\n"},
        {source(arrays(100)), source(arrays(101)), "Arrays table is too small.\n"},
        {source(strings(100)), source(strings(101)), "Arrays table is too small.\n"},
        // blocks at levels 4 to 7 are reported with error 58 and compiled on
        {source(nested(6)), source(nested(7)), "Levels table is too small.\n", {58, 58, 58, 58}},
        {source("VAR X: INTEGER;", caseLabels(100)), source("VAR X: INTEGER;", caseLabels(101)),
         "Case label table is too small.\n"},
    };
    for (const Case& c : cases) {
        const std::string keys(c.errors.size(), '\r');
        auto ok = compile(c.fits, keys);
        EXPECT_EQ(ok.status, 0) << c.message;
        EXPECT_EQ(errorNumbers(ok.out), c.errors) << c.message << ok.out.substr(0, 400);
        EXPECT_EQ(ok.out.find("too small"), std::string::npos) << c.message;
        ASSERT_FALSE(ok.pgm.empty()) << c.message;

        auto full = compile(c.full, keys + "\r", {"T", "LIST"});
        EXPECT_EQ(full.status, 1) << c.message;
        ASSERT_GE(full.out.size(), c.message.size());
        EXPECT_EQ(full.out.substr(full.out.size() - c.message.size()), c.message);
        EXPECT_TRUE(full.pgmExists) << c.message;
        EXPECT_TRUE(full.pgm.empty()) << c.message;
        EXPECT_EQ(full.lst.find("idtbl"), std::string::npos) << c.message;   // no dumps
    }
}
