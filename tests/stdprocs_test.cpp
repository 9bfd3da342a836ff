// Standard procedures: READ/WRITE and their file head, the file and string
// procedures, and every procedure compiled against its argument pattern.
#include "tests/harness.h"
#include "tests/contract.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace pgmc::test;

namespace {

// I 8, L 10, R 14, C 18, B 19, S 20, F 26, A 30, E 36, T 37, SA 47
const std::string ioDecl = "TYPE COLOR = (RED, GREEN, BLUE);\n"
                           "VAR I: INTEGER; L: LONG; R: REAL; C: CHAR; B: BOOLEAN;\n"
                           "  S: STRING[5]; F: FILE; A: ARRAY[1..3] OF INTEGER; E: COLOR;\n"
                           "  T: STRING[9]; SA: ARRAY[1..2] OF STRING[5];";

} // namespace

TEST(stdprocs, readItems) {
    expectStatements(ioDecl, {
        {"READ", {}, {}},
        {"READLN", {12}, {}},
        {"READ()", {6}, {2}},
        {"READLN()", {6, 12}, {2}},
        {"READ(I)", {6, 79, 8, 0, 8, 1}, {}},
        {"READ(F, I, A[2])",
         {97, 26, 0, 7, 79, 8, 0, 8, 1, 79, 30, 0, 116, 2, 69, 1, 0, 2, 0, 8, 1}, {}},
        {"READLN(L, R, C, S)",
         {6, 79, 10, 0, 8, 11, 79, 14, 0, 8, 2, 79, 18, 0, 8, 4, 79, 20, 0, 8, 5, 12}, {}},
        {"READ(S[1])", {6, 79, 20, 0, 116, 1, 69, 0, 0, 1, 0, 8, 4}, {}},
        {"READ(SA[2])", {6, 79, 47, 0, 116, 2, 69, 1, 0, 6, 0, 8, 5}, {}},
        // an item is required after the file
        {"READ(F)", {97, 26, 0, 7}, {2}},
        {"READLN(F)", {97, 26, 0, 7, 12}, {2}},
        // types that cannot be read: the address stays, no 8
        {"READ(B)", {6, 79, 19, 0}, {41}},
        {"READ(E)", {6, 79, 36, 0}, {41}},
        {"READ(A)", {6, 79, 30, 0}, {41}},
        {"READ(F, F)", {97, 26, 0, 7, 79, 26, 0}, {41}},
        // looked up once by the file head and once as the item
        {"READ(X)", {6}, {33, 33}},
        {"READ(1)", {6}, {2, 6}},
        {"READ(I J)", {6, 79, 8, 0, 8, 1}, {6}},
        {"READ(I,, L)", {6, 79, 8, 0, 8, 1, 79, 10, 0, 8, 11}, {2}},
        {"READ(I", {6, 79, 8, 0, 8, 1}, {6, 4}},
        // a type identifier is no file: FILE is an item, and not a variable
        {"READ(FILE)", {6, 78, 4, 0}, {54, 41}},
    });
}

TEST(stdprocs, writeItemsAndWidths) {
    expectStatements(ioDecl, {
        {"WRITE", {}, {}},
        {"WRITELN", {13}, {}},
        {"WRITE(I)", {6, 91, 8, 0, 9, 1}, {}},
        {"WRITE(I, L:I, R:I:2)",
         {6, 91, 8, 0, 9, 1, 97, 10, 0, 91, 8, 0, 10, 11, 103, 14, 0, 91, 8, 0, 116, 2, 11, 2},
         {}},
        {"WRITE('AB', 'C':3)", {6, 3, 2, 65, 66, 9, 6, 52, 67, 116, 3, 10, 4}, {}},
        {"WRITE(B, C, S, T)", {6, 85, 19, 0, 9, 3, 85, 18, 0, 9, 4, 79, 20, 0, 9, 5, 79, 37, 0, 9, 5},
         {}},
        {"WRITE(S:I + 1)", {6, 79, 20, 0, 91, 8, 0, 116, 1, 36, 10, 5}, {}},
        {"WRITELN(F, I)", {97, 26, 0, 7, 91, 8, 0, 9, 1, 13}, {}},
        {"WRITELN(F, 'X':2)", {97, 26, 0, 7, 52, 88, 116, 2, 10, 4, 13}, {}},
        // an item is required after the file: the missing operand has type 0
        {"WRITELN(F)", {97, 26, 0, 7, 9, 0, 13}, {29}},
        {"WRITE()", {6, 9, 0}, {29}},
        {"WRITE(Z)", {6, 9, 0}, {33, 33}},   // the file head looks it up too
        // values that cannot be written keep their type byte
        {"WRITE(E)", {6, 85, 36, 0, 9, 9}, {41}},
        {"WRITE(A)", {6, 79, 30, 0, 9, 7}, {41}},
        {"WRITE(F, F)", {97, 26, 0, 7, 97, 26, 0, 9, 10}, {41}},
        // decimals only for a REAL, but compiled all the same
        {"WRITE(I:5:2)", {6, 91, 8, 0, 116, 5, 116, 2, 11, 1}, {4}},
        {"WRITE(L:5:2)", {6, 97, 10, 0, 116, 5, 116, 2, 11, 11}, {4}},
        {"WRITE(R:5:2)", {6, 103, 14, 0, 116, 5, 116, 2, 11, 2}, {}},
        // widths and decimals must be INTEGER
        {"WRITE(R:L)", {6, 103, 14, 0, 97, 10, 0, 10, 2}, {19}},
        {"WRITE(R:R)", {6, 103, 14, 0, 103, 14, 0, 10, 2}, {19}},
        {"WRITE(R:5:L)", {6, 103, 14, 0, 116, 5, 97, 10, 0, 11, 2}, {19}},
        {"WRITE(I", {6, 91, 8, 0, 9, 1}, {4}},
        // a type identifier is no file: FILE is a value, and not one at all
        {"WRITE(FILE, 1)", {6, 9, 0, 116, 1, 9, 1}, {32}},
    });
}

TEST(stdprocs, fileHeadOfEveryStorage) {
    // EXTERN: the name list holds G, main at 5
    StatementRun ext = compileProgram("PROGRAM P;\nEXTERN G: FILE;\nVAR I: INTEGER;\n"
                      "BEGIN WRITE(G, 1); READ(G, I) END.\n");
    EXPECT_TRUE(ext.errors.empty());
    EXPECT_OBJECT(ext.pgm, Bytes{5, 0, 'G', 0, 0, 112, 8, 0, 2, 0,
                                      100, 0, 0, 7, 116, 1, 9, 1,
                                      100, 0, 0, 7, 79, 8, 0, 8, 1, 0});
    // parameters: the VAR slot holds the address of the file, the value one the file
    StatementRun par = compileProgram("PROGRAM P;\n"
                      "PROCEDURE Q(VAR H: FILE; K: FILE); BEGIN WRITE(H, 1); WRITE(K, 2) END;\n"
                      "BEGIN END.\n");
    EXPECT_TRUE(par.errors.empty());
    EXPECT_OBJECT(par.pgm, Bytes{30, 0, 0, 0, 113, 16, 0, 0, 0,
                                      98, 0, 0, 73, 7, 116, 1, 9, 1,
                                      98, 4, 0, 7, 116, 2, 9, 1,
                                      110, 0, 8, 0, 112, 8, 0, 0, 0, 0});
}

TEST(stdprocs, fileAndStringProcedures) {
    expectStatements(ioDecl, {
        {"OPEN(F, S, I)", {79, 26, 0, 79, 20, 0, 79, 8, 0, 68, 5}, {}},
        {"OPEN(F, T, I)", {79, 26, 0, 79, 37, 0, 79, 8, 0, 68, 5}, {}},   // any length
        // nothing is skipped: every later argument fails on the literal
        {"OPEN(F, 'NAME', I)", {79, 26, 0, 68, 5}, {2, 19, 2, 4, 14}},
        {"OPEN(F, S)", {79, 26, 0, 79, 20, 0, 68, 5}, {19, 2}},
        {"CLOSE", {68, 6}, {}},
        {"CLOSE(F)", {79, 26, 0, 68, 6}, {}},
        {"CLOSE(F, G)", {79, 26, 0, 68, 6}, {4, 14}},
        {"CLOSE(I)", {79, 8, 0, 68, 6}, {32}},
        {"CLOSE(TRUE)", {78, 1, 0, 68, 6}, {54, 32}},
        {"CONCAT(S, T)", {79, 20, 0, 79, 37, 0, 68, 40}, {}},
        {"CONCAT(S, 'AB')", {79, 20, 0, 68, 40}, {2, 4, 14}},
        {"INSERT(S, T, L)", {79, 20, 0, 79, 37, 0, 97, 10, 0, 68, 41}, {}},
        {"INSERT(S, T, R)", {79, 20, 0, 79, 37, 0, 103, 14, 0, 68, 41}, {7}},
        {"DELETE(S, 1, 2)", {79, 20, 0, 116, 1, 116, 2, 68, 42}, {}},
        {"DELETE(SA[2], I, 2)", {79, 47, 0, 116, 2, 69, 1, 0, 6, 0, 91, 8, 0, 116, 2, 68, 42}, {}},
        {"SEEK(F, I, L)", {79, 26, 0, 91, 8, 0, 97, 10, 0, 68, 46}, {}},
        {"TELL(F, L)", {79, 26, 0, 79, 10, 0, 68, 55}, {}},
        {"TELL(F, I)", {79, 26, 0, 79, 8, 0, 68, 55}, {32}},
        {"UNLINK(S)", {79, 20, 0, 68, 52}, {}},
        {"UNLINK(S[1])", {79, 20, 0, 116, 1, 69, 0, 0, 1, 0, 68, 52}, {32}},
        {"UNLINK(X)", {68, 52}, {33}},
    });
}

namespace {


// I 8, J 10, L 12, C 16, S 17, A 23, F 29, RC 33, R 35, AC 39
const std::string mediaDecl = "TYPE REC = RECORD X: INTEGER END;\n"
                              "VAR I, J: INTEGER; L: LONG; C: CHAR; S: STRING[5];\n"
                              "  A: ARRAY[1..3] OF INTEGER; F: FILE; RC: REC; R: REAL;\n"
                              "  AC: ARRAY[1..4] OF CHAR;";

struct Argument {
    std::string text;
    Bytes code;
    Bytes conversion;   // after the value's code
    int error = 0;
};

bool isValue(ArgKind k) { return k == vInt || k == vReal || k == vChar; }

// A fitting argument; value arguments carry their position k, so that their
// order shows in the code.
Argument good(ArgKind k, int pos) {
    uint8_t n = static_cast<uint8_t>(pos);
    switch (k) {
    case vInt: return {std::to_string(pos), {116, n}, {}};
    case vReal: return {std::to_string(pos), {116, n}, {4}};
    case vChar: return {std::string("'") + char('A' + pos - 1) + "'", {52, uint8_t('A' + pos - 1)}, {}};
    case rInt: return {"I", {79, 8, 0}, {}};
    case rLong: return {"L", {79, 12, 0}, {}};
    case rChar: return {"C", {79, 16, 0}, {}};
    case rString: return {"S", {79, 17, 0}, {}};
    case rArray: return {"A", {79, 23, 0}, {}};
    case rFile: return {"F", {79, 29, 0}, {}};
    case rAny: return {"RC", {79, 33, 0}, {}};
    }
    return {};
}

// Another fitting argument of the same kind.
Argument alternative(ArgKind k) {
    switch (k) {
    case vInt: return {"L", {97, 12, 0}, {}};              // LONG: no conversion
    case vReal: return {"R", {103, 35, 0}, {}};
    case vChar: return {"C", {85, 16, 0}, {}};
    case rInt: return {"A[2]", {79, 23, 0, 116, 2, 69, 1, 0, 2, 0}, {}};
    case rLong: return {"L", {79, 12, 0}, {}};
    case rChar: return {"S[1]", {79, 17, 0, 116, 1, 69, 0, 0, 1, 0}, {}};
    case rString: return {"S", {79, 17, 0}, {}};
    case rArray: return {"AC", {79, 39, 0}, {}};           // any array type
    case rFile: return {"F", {79, 29, 0}, {}};
    case rAny: return {"I", {79, 8, 0}, {}};
    }
    return {};
}

// An argument that does not fit, with its error.
Argument wrong(ArgKind k) {
    switch (k) {
    case vInt: return {"R", {103, 35, 0}, {}, 7};
    case vReal: return {"C", {85, 16, 0}, {}, 7};
    case vChar: return {"1", {116, 1}, {}, 7};
    case rInt: return {"L", {79, 12, 0}, {}, 32};
    case rLong: return {"I", {79, 8, 0}, {}, 32};
    case rChar: return {"I", {79, 8, 0}, {}, 32};
    case rString: return {"C", {79, 16, 0}, {}, 32};
    case rArray: return {"I", {79, 8, 0}, {}, 32};
    case rFile: return {"L", {79, 12, 0}, {}, 32};
    case rAny: return {"TRUE", {78, 1, 0}, {}, 54};   // the constant's own entry fields
    }
    return {};
}

struct Call {
    std::string text;
    Bytes code;
    std::vector<int> errors;
};

Call callOf(const StandardName& p, const std::vector<Argument>& args) {
    Call c{p.name, {}, {}};
    if (!args.empty()) {
        c.text += "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0) c.text += ", ";
            c.text += args[i].text;
            c.code = c.code + args[i].code + args[i].conversion;
            if (args[i].error != 0) c.errors.push_back(args[i].error);
        }
        c.text += ")";
    }
    c.code = c.code + Bytes{68, static_cast<uint8_t>(p.address)};
    return c;
}

void checkCall(const Call& c) {
    expectStatement(mediaDecl, {c.text, c.code, c.errors});
}

std::vector<Argument> goodArguments(const StandardName& p) {
    std::vector<Argument> args;
    for (size_t i = 0; i < p.args.size(); ++i) args.push_back(good(p.args[i], int(i) + 1));
    return args;
}

} // namespace

TEST(stdprocs, patternTableNamesEveryProcedureNumber) {
    std::set<int> numbers;
    for (const StandardName& p : patternProcedures()) EXPECT_TRUE(numbers.insert(p.address).second) << p.name;
    for (int n = 5; n <= 81; ++n) EXPECT_EQ(numbers.count(n), n == 76 || n == 77 ? 0u : 1u) << n;
}

TEST(stdprocs, everyProcedureCompilesItsArgumentsThenSproc) {
    for (const StandardName& p : patternProcedures()) {
        checkCall(callOf(p, goodArguments(p)));
        std::vector<Argument> other;
        for (ArgKind k : p.args) other.push_back(alternative(k));
        checkCall(callOf(p, other));
    }
}

TEST(stdprocs, everyArgumentOfTheWrongKindIsReported) {
    for (const StandardName& p : patternProcedures()) {
        for (size_t i = 0; i < p.args.size(); ++i) {
            std::vector<Argument> args = goodArguments(p);
            args[i] = wrong(p.args[i]);
            checkCall(callOf(p, args));
        }
    }
}

TEST(stdprocs, withoutParenthesesNoArgumentIsRead) {
    for (const StandardName& p : patternProcedures()) checkCall({p.name, {68, uint8_t(p.address)}, {}});
    checkCall({"CLEAR()", {68, 7}, {}});
    checkCall({"PUSHSCR()", {68, 60}, {}});
}

TEST(stdprocs, tooFewArguments) {
    // the comma rule reports 19 after the last argument given, then the
    // missing argument fails on ")"
    for (const StandardName& p : patternProcedures()) {
        if (p.args.empty()) continue;
        std::vector<Argument> args = goodArguments(p);
        args.pop_back();
        Call c{std::string(p.name) + "(", {}, {}};
        for (size_t i = 0; i < args.size(); ++i) {
            c.text += (i > 0 ? ", " : "") + args[i].text;
            c.code = c.code + args[i].code + args[i].conversion;
        }
        c.text += ")";
        c.code = c.code + Bytes{68, uint8_t(p.address)};
        if (!args.empty()) c.errors.push_back(19);
        if (isValue(p.args.back()))
            c.errors.insert(c.errors.end(), {29, 7});   // no operand, so no fitting type
        else
            c.errors.push_back(2);
        checkCall(c);
    }
}

TEST(stdprocs, tooManyArguments) {
    for (const StandardName& p : patternProcedures()) {
        std::vector<Argument> args = goodArguments(p);
        Call c{std::string(p.name) + "(", {}, {}};
        for (size_t i = 0; i < args.size(); ++i) {
            c.text += (i > 0 ? ", " : "") + args[i].text;
            if (i + 1 < args.size()) c.code = c.code + args[i].code + args[i].conversion;
        }
        if (args.empty()) {
            // no argument is read: ")" is missing, the statement ends in error
            c.text += "1)";
            c.errors = {4, 14};
        } else if (!isValue(p.args.back())) {
            // the comma is no longer in the argument set: ")" is missing at it
            c.code = c.code + args.back().code;
            c.text += ", I)";
            c.errors = {4, 14};
        } else {
            // the expression skips the comma and takes the next value in place
            Argument extra = good(p.args.back(), 9);
            c.code = c.code + args.back().code + extra.code + args.back().conversion;
            c.text += ", " + extra.text + ")";
            c.errors = {6};
        }
        c.code = c.code + Bytes{68, uint8_t(p.address)};
        checkCall(c);
    }
}

TEST(stdprocs, graphicsAndSystemCalls) {
    expectStatements(mediaDecl, {
        {"BOX(I, J, 3, L)", {91, 8, 0, 91, 10, 0, 116, 3, 97, 12, 0, 68, 28}, {}},
        {"GETPIX(I, J, J)", {91, 8, 0, 91, 10, 0, 79, 10, 0, 68, 79}, {}},
        {"ELLIPSE(I, 2)", {91, 8, 0, 116, 2, 4, 68, 34}, {}},
        {"ELLIPSE(L, L)", {97, 12, 0, 97, 12, 0, 4, 68, 34}, {}},
        {"ELLIPSE(1, 2.5)", {116, 1, 55, 0, 0, 0x20, 0x40, 68, 34}, {}},
        {"ARC(I, 1, 2)", {91, 8, 0, 116, 1, 4, 116, 2, 4, 68, 35}, {}},
        {"POKE(I, J, 65)", {91, 8, 0, 91, 10, 0, 116, 65, 68, 48}, {7}},
        {"POKE(I, J, 'A')", {91, 8, 0, 91, 10, 0, 52, 65, 68, 48}, {}},
        {"ADDRESS(I, J, RC)", {79, 8, 0, 79, 10, 0, 79, 33, 0, 68, 53}, {}},
        {"INT86(33, A, AC)", {116, 33, 79, 23, 0, 79, 39, 0, 68, 54}, {}},
        {"INT86(33, I, AC)", {116, 33, 79, 8, 0, 79, 39, 0, 68, 54}, {32}},
        {"GETFRM(I)", {79, 8, 0, 68, 38}, {32}},
        {"GETFRM(L)", {79, 12, 0, 68, 38}, {}},
        {"NOTE(I, 'A')", {91, 8, 0, 52, 65, 68, 26}, {7}},
        {"NOTE(I + 1, J * 2)", {91, 8, 0, 116, 1, 36, 91, 10, 0, 116, 2, 41, 68, 26}, {}},
        {"BOX(1, 2, 3)", {116, 1, 116, 2, 116, 3, 68, 28}, {19, 29, 7}},
        {"BOX(1, 2, 3, 4, 5)", {116, 1, 116, 2, 116, 3, 116, 4, 116, 5, 68, 28}, {6}},
        // a missing comma: reported, nothing skipped
        {"INQGCUR(I J)", {79, 8, 0, 79, 10, 0, 68, 80}, {19}},
        {"SETCLR(1 2)", {116, 1, 116, 2, 68, 10}, {6, 19, 29, 7}},
        // the comma stays in the argument set while arguments follow
        {"SETCLR(I ], 2)", {91, 8, 0, 116, 2, 68, 10}, {6}},
        {"DATE(I, 5, J)", {79, 8, 0, 68, 36}, {2, 19, 2, 4, 14}},
        {"DATE(I, Z, J)", {79, 8, 0, 79, 10, 0, 68, 36}, {33}},
        {"UDATA(S, I, J, I, J, I, J)",
         {79, 17, 0, 79, 8, 0, 79, 10, 0, 79, 8, 0, 79, 10, 0, 79, 8, 0, 79, 10, 0, 68, 67}, {}},
    });
}
