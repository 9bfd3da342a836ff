// Calls of declared procedures and functions, and the standard functions.
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace pgmc::test;

namespace {

// (line, error number) of every report, in order.
std::vector<std::pair<int, int>> errorLines(const std::string& console) {
    std::vector<std::pair<int, int>> result;
    std::vector<int> numbers = dialogueErrorNumbers(console);
    static const std::string prompt = "Press ENTER to continue, ESC to quit";
    static const std::regex header("\n +([0-9]+) : ");
    size_t pos = 0;
    int line = 0;
    size_t scanned = 0;
    for (int n : numbers) {
        pos = console.find(prompt, pos);
        std::string before = console.substr(scanned, pos - scanned);
        for (std::sregex_iterator it(before.begin(), before.end(), header), end; it != end; ++it)
            line = std::stoi((*it)[1]);
        scanned = pos;
        pos += prompt.size();
        result.emplace_back(line, n);
    }
    return result;
}

// A procedure Q declared first in the main program lies at address 4: the
// entry word, the main block's 0 byte and Q's own 0 byte come before it.
const Bytes callQ{70, 4, 0};

// Main program variables, at these offsets:
// I 8, L 10, R 14, C 18, B 19, S 20, S2 26, A 32, A2 38, RC 44, E 48, F 49.
const std::string fixture =
    "TYPE T5 = STRING[5]; T6 = STRING[5];\n"
    "  ARR = ARRAY[1..3] OF INTEGER; ARR2 = ARRAY[1..3] OF INTEGER;\n"
    "  REC = RECORD X, Y: INTEGER END;\n"
    "  COLOR = (RED, GREEN, BLUE); SHADE = (DARK, LIGHT);\n"
    "VAR I: INTEGER; L: LONG; R: REAL; C: CHAR; B: BOOLEAN;\n"
    "  S: T5; S2: T6; A: ARR; A2: ARR2; RC: REC; E: COLOR; F: FILE;\n";

struct ArgumentCase {
    const char* parameterType;
    const char* argument;
    Bytes code;               // the argument's code before the call
    std::vector<int> errors;
};

void checkArgument(const ArgumentCase& c, bool reference) {
    std::string decl = fixture + "PROCEDURE Q(" + (reference ? "VAR " : "") + "X: " +
                       c.parameterType + "); BEGIN END;";
    SCOPED_TRACE(std::string(reference ? "VAR " : "") + c.parameterType + " <- " + c.argument);
    expectStatement(decl, {std::string("Q(") + c.argument + ")", c.code + callQ, c.errors});
}

} // namespace

TEST(calls, integerFunctionCallPushesResultSlotAndIsLong) {
    // F: 0 at 3, enter at 4 (paramSize 4 + 2 + 8), ret 110 4 6 0; main at 13.
    StatementRun r = compileProgram("PROGRAM P;\nVAR L: LONG;\n"
                "FUNCTION F(X: INTEGER): INTEGER; BEGIN END;\n"
                "BEGIN L := F(3); WRITE(F(3)) END.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.errors.empty());
    Bytes call{55, 0, 0, 0, 0, 116, 3, 117, 70, 4, 0};
    Bytes expected = Bytes{13, 0, 0, 0, 113, 14, 0, 0, 0, 110, 4, 6, 0, 112, 8, 0, 4, 0} +
                     Bytes{79, 8, 0} + call + Bytes{77} +   // LONG store
                     Bytes{6} + call + Bytes{9, 11} +       // written as a LONG
                     Bytes{0};
    EXPECT_OBJECT(r.pgm, expected);
}

TEST(calls, valueArguments) {
    const ArgumentCase cases[] = {
        {"INTEGER", "I", {91, 8, 0, 117}, {}},
        {"INTEGER", "3", {116, 3, 117}, {}},
        {"INTEGER", "300", {53, 44, 1, 117}, {}},
        {"INTEGER", "A[2]", {79, 32, 0, 116, 2, 69, 1, 0, 2, 0, 72, 117}, {}},
        {"INTEGER", "L", {97, 10, 0}, {43}},
        {"INTEGER", "R", {103, 14, 0}, {43}},
        {"INTEGER", "C", {85, 18, 0}, {43}},
        {"INTEGER", "Z", {}, {33}},   // already reported: no further error
        {"LONG", "I", {91, 8, 0}, {}},
        {"LONG", "L", {97, 10, 0}, {}},
        {"LONG", "70000", {54, 0x70, 0x11, 1, 0}, {}},
        {"LONG", "R", {103, 14, 0}, {43}},
        {"REAL", "I", {91, 8, 0, 4}, {}},
        {"REAL", "L", {97, 10, 0, 4}, {}},
        {"REAL", "R", {103, 14, 0}, {}},
        {"REAL", "1.0", {55, 0, 0, 0x80, 0x3F}, {}},
        {"REAL", "C", {85, 18, 0}, {43}},
        {"CHAR", "C", {85, 18, 0}, {}},
        {"CHAR", "'A'", {52, 65}, {}},
        {"CHAR", "S[1]", {79, 20, 0, 116, 1, 69, 0, 0, 1, 0, 71}, {}},
        {"CHAR", "I", {91, 8, 0}, {43}},
        {"BOOLEAN", "B", {85, 19, 0}, {}},
        {"BOOLEAN", "I < 2", {91, 8, 0, 116, 2, 25}, {}},
        {"BOOLEAN", "C", {85, 18, 0}, {43}},
        {"T5", "S", {79, 20, 0, 115, 6, 0}, {}},
        {"T5", "S2", {79, 26, 0}, {43}},        // an equal but other string type
        {"T5", "'AB'", {3, 2, 65, 66}, {43}},
        {"ARR", "A", {79, 32, 0, 115, 6, 0}, {}},
        {"ARR", "A2", {79, 38, 0}, {43}},       // an identical but other array type
        {"REC", "RC", {79, 44, 0, 115, 4, 0}, {}},
        {"COLOR", "E", {85, 48, 0}, {}},
        {"COLOR", "BLUE", {52, 2}, {}},
        {"COLOR", "SUCC(E)", {85, 48, 0, 67, 8}, {}},
        {"COLOR", "PRED(BLUE)", {52, 2, 67, 10}, {}},
        {"COLOR", "DARK", {52, 0}, {43}},       // another enumeration
        {"FILE", "F", {97, 49, 0}, {}},
    };
    for (const ArgumentCase& c : cases) checkArgument(c, false);
}

TEST(calls, varArgumentsPassAddresses) {
    const ArgumentCase cases[] = {
        {"INTEGER", "I", {79, 8, 0}, {}},
        {"INTEGER", "A[2]", {79, 32, 0, 116, 2, 69, 1, 0, 2, 0}, {}},
        {"INTEGER", "A[I]", {79, 32, 0, 91, 8, 0, 69, 1, 0, 2, 0}, {}},
        {"CHAR", "S[1]", {79, 20, 0, 116, 1, 69, 0, 0, 1, 0}, {}},
        {"LONG", "L", {79, 10, 0}, {}},
        {"REAL", "R", {79, 14, 0}, {}},
        {"T5", "S", {79, 20, 0}, {}},
        {"ARR", "A", {79, 32, 0}, {}},
        {"REC", "RC", {79, 44, 0}, {}},
        {"COLOR", "E", {79, 48, 0}, {}},
        {"FILE", "F", {79, 49, 0}, {}},
        // no conversion of any kind, and the typeRef must agree
        {"INTEGER", "L", {79, 10, 0}, {43}},
        {"LONG", "I", {79, 8, 0}, {43}},
        {"REAL", "I", {79, 8, 0}, {43}},
        {"INTEGER", "A", {79, 32, 0}, {43}},
        {"T5", "S2", {79, 26, 0}, {43}},
        {"ARR", "A2", {79, 38, 0}, {43}},
        // not a variable: the entry's own fields are used as they stand
        {"BOOLEAN", "TRUE", {78, 1, 0}, {54}},
        // not an identifier: nothing emitted, the rest skipped to ")"
        {"INTEGER", "3", {}, {2, 6}},
        // Q((I)): the skip ends at the inner ")", the outer one is left to the statement
        {"INTEGER", "(I)", {}, {2, 6, 14}},
        {"INTEGER", "Z", {}, {33}},
    };
    for (const ArgumentCase& c : cases) checkArgument(c, true);
}

TEST(calls, varArgumentsOfEveryStorage) {
    // The name list holds G (EXTERN number 0); R(VAR Y) at 6 (enter 113 12 0 0 0,
    // ret 110 0 4 0); Q at 16 with its VAR parameter X at offset 0 and its value
    // parameter V at 4; main at 37.
    StatementRun r = compileProgram("PROGRAM P;\nEXTERN G: INTEGER;\n"
                "PROCEDURE R(VAR Y: INTEGER); BEGIN END;\n"
                "PROCEDURE Q(VAR X: INTEGER; V: INTEGER); BEGIN R(X); R(V) END;\n"
                "BEGIN R(G) END.\n");
    EXPECT_TRUE(r.errors.empty());
    Bytes expected{37, 0, 'G', 0, 0,
                   0, 113, 12, 0, 0, 0, 110, 0, 4, 0,
                   0, 113, 14, 0, 0, 0, 98, 0, 0, 70, 6, 0, 80, 4, 0, 70, 6, 0, 110, 0, 6, 0,
                   112, 8, 0, 0, 0, 82, 0, 0, 70, 6, 0,
                   0};
    EXPECT_OBJECT(r.pgm, expected);
}

TEST(calls, argumentsInOrderOfParameters) {
    // the first argument lies lowest; each parameter chooses its own code
    StatementRun r = compileProgram(program(fixture + "PROCEDURE Q(X: INTEGER; VAR Y: T5; Z: REAL; W: ARR); BEGIN END;",
                        "Q(1, S, 2, A)"));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(hex(r.code), hex(Bytes{116, 1, 117, 79, 20, 0, 116, 2, 4, 79, 32, 0, 115, 6, 0} +
                               callQ));
}

TEST(calls, argumentCount) {
    const std::string decl =
        "PROCEDURE Q; BEGIN END;\nPROCEDURE Q2(A, B: INTEGER); BEGIN END;\n";
    // Q at 4 (enter and ret: 9 bytes), Q2 behind its own 0 byte at 14
    expectStatements(decl, {
        {"Q", {70, 4, 0}, {}},
        {"Q(1)", {70, 4, 0}, {42, 6}},   // the 1 is skipped
        {"Q(1, 2)", {70, 4, 0}, {42, 6, 42, 6}},
        {"Q()", {70, 4, 0}, {42}},
        {"Q2(1, 2)", {116, 1, 117, 116, 2, 117, 70, 14, 0}, {}},
        {"Q2(1)", {116, 1, 117, 70, 14, 0}, {42}},
        {"Q2", {70, 14, 0}, {42}},
        {"Q2()", {70, 14, 0}, {29, 42}},
        {"Q2(1, 2, 3)", {116, 1, 117, 116, 2, 117, 70, 14, 0}, {42, 6}},
        {"Q2(1, 2", {116, 1, 117, 116, 2, 117, 70, 14, 0}, {6, 4}},
        // a factor directly after a factor is compiled over it
        {"Q2(1 2)", {116, 1, 116, 2, 117, 70, 14, 0}, {6, 42}},
    });
}

TEST(calls, surplusArgumentsReportedAtEachOneTooFewOnceAtTheEnd) {
    StatementRun r = compileProgram("PROGRAM P;\n"
                "PROCEDURE Q(A: INTEGER); BEGIN END;\n"
                "PROCEDURE Q3(A, B, C: INTEGER); BEGIN END;\n"
                "BEGIN\n"
                "Q(1,\n"
                "2,\n"
                "3);\n"
                "Q3(1);\n"
                "Q3\n"
                "END.\n");
    std::vector<std::pair<int, int>> expected{{6, 42}, {6, 6}, {7, 42}, {7, 6}, {8, 42}, {10, 42}};
    EXPECT_EQ(errorLines(r.console), expected);
}

TEST(calls, recursionUsesTheOwnEntryAddress) {
    StatementRun r = compileProgram("PROGRAM P;\nPROCEDURE A; BEGIN A END;\nBEGIN A END.\n");
    EXPECT_OBJECT(r.pgm, Bytes{16, 0, 0, 0, 113, 8, 0, 0, 0, 70, 4, 0, 110, 0, 0, 0,
                                    112, 8, 0, 0, 0, 70, 4, 0, 0});
}

TEST(calls, callOfAnEnclosingRoutineIsPatchedWithItsEntry) {
    // B, nested in A, calls A twice before A's statement part exists.
    StatementRun r = compileProgram("PROGRAM P;\n"
                "PROCEDURE A;\n"
                "  PROCEDURE B; BEGIN A; A END;\n"
                "BEGIN B END;\n"
                "BEGIN A END.\n");
    EXPECT_TRUE(r.errors.empty());
    Bytes expected{32, 0, 0, 0, 0,
                   114, 8, 0, 0, 0, 70, 20, 0, 70, 20, 0, 111, 0, 0, 0,   // B at 5
                   113, 8, 0, 0, 0, 70, 5, 0, 110, 0, 0, 0,               // A at 20
                   112, 8, 0, 0, 0, 70, 20, 0,                            // main at 32
                   0};
    EXPECT_OBJECT(r.pgm, expected);
}

TEST(calls, functionCalledFromItsNestedFunction) {
    StatementRun r = compileProgram("PROGRAM P;\nVAR L: LONG;\n"
                "FUNCTION F(N: INTEGER): INTEGER;\n"
                "  FUNCTION G: INTEGER; BEGIN G := F(1) END;\n"
                "BEGIN F := G END;\n"
                "BEGIN L := F(2) END.\n");
    EXPECT_TRUE(r.errors.empty());
    Bytes slot{55, 0, 0, 0, 0};
    Bytes expected = Bytes{50, 0, 0, 0, 0} +
                     // G at 5: its result slot is offset 0 of the level-3 frame
                     Bytes{114, 12, 0, 0, 0, 81, 0, 0} + slot + Bytes{116, 1, 117, 70, 29, 0, 77} +
                     Bytes{111, 4, 4, 0} +
                     // F at 29
                     Bytes{113, 14, 0, 0, 0, 80, 0, 0} + slot + Bytes{70, 5, 0, 77} +
                     Bytes{110, 4, 6, 0} +
                     // main at 50
                     Bytes{112, 8, 0, 4, 0, 79, 8, 0} + slot + Bytes{116, 2, 117, 70, 29, 0, 77} +
                     Bytes{0};
    EXPECT_OBJECT(r.pgm, expected);
}

TEST(calls, functionResultKeepsItsEnumeration) {
    // G: 0 at 3, enter at 4 (paramSize 12), ret 110 1 4 0; main at 13
    const std::string decl = "TYPE COLOR = (RED, GREEN, BLUE); SHADE = (DARK, LIGHT);\n"
                             "VAR B: BOOLEAN;\n"
                             "FUNCTION G: COLOR; BEGIN END;";
    StatementRun same = compileProgram(program(decl, "B := G = BLUE"));
    EXPECT_TRUE(same.errors.empty());
    EXPECT_EQ(hex(same.code), hex(Bytes{79, 8, 0, 55, 0, 0, 0, 0, 70, 4, 0, 52, 2, 29, 75}));
    EXPECT_EQ(hex(Bytes(same.pgm.begin() + 4, same.pgm.begin() + 13)),
              hex(Bytes{113, 12, 0, 0, 0, 110, 1, 4, 0}));

    StatementRun other = compileProgram(program(decl, "B := G = DARK"));
    EXPECT_EQ(other.errors, std::vector<int>{44});
}

TEST(calls, succAndPredKeepTheArgumentsEnumeration) {
    const std::string decl =
        "TYPE COLOR = (RED, GREEN, BLUE); SHADE = (DARK, LIGHT);\nVAR E: COLOR; B: BOOLEAN;";
    StatementRun succ = compileProgram(program(decl, "B := SUCC(E) = BLUE"));
    EXPECT_TRUE(succ.errors.empty());
    EXPECT_EQ(hex(succ.code), hex(Bytes{79, 9, 0, 85, 8, 0, 67, 8, 52, 2, 29, 75}));
    StatementRun pred = compileProgram(program(decl, "B := BLUE <> PRED(E)"));
    EXPECT_TRUE(pred.errors.empty());
    EXPECT_EQ(hex(pred.code), hex(Bytes{79, 9, 0, 52, 2, 85, 8, 0, 67, 10, 30, 75}));
    StatementRun other = compileProgram(program(decl, "B := SUCC(E) = LIGHT"));
    EXPECT_EQ(other.errors, std::vector<int>{44});

    // a refused SUCC is ty_none with nothing of its argument: it compares
    // with an undeclared name's nothing without a further error (23: both
    // operands count as integer)
    StatementRun refused = compileProgram(program("TYPE R = RECORD A: INTEGER END;\nVAR X: R; B: BOOLEAN;",
                                  "B := SUCC(X) = Y"));
    EXPECT_EQ(refused.errors, (std::vector<int>{41, 33}));
    EXPECT_EQ(hex(refused.code), hex(Bytes{79, 10, 0, 79, 8, 0, 23, 75}));
}

TEST(calls, standardFunctions) {
    // Each is written with WRITE, whose type byte shows the result type.
    // I 8, L 10, R 14, C 18, B 19, E 20, F 21, S 25
    const std::string decl = "TYPE COLOR = (RED, GREEN, BLUE);\n"
                             "VAR I: INTEGER; L: LONG; R: REAL; C: CHAR; B: BOOLEAN; E: COLOR;\n"
                             "  F: FILE; S: STRING[5];";
    struct Case {
        const char* call;
        Bytes code;
        uint8_t type;
        std::vector<int> errors;
    };
    const Bytes i{91, 8, 0}, l{97, 10, 0}, r{103, 14, 0}, c{85, 18, 0}, b{85, 19, 0},
        e{85, 20, 0}, f{97, 21, 0}, s{79, 25, 0};
    const Case cases[] = {
        {"ABS(I)", i + Bytes{67, 0}, 1, {}},
        {"ABS(L)", l + Bytes{67, 0}, 11, {}},
        {"ABS(R)", r + Bytes{67, 1}, 2, {}},
        {"ABS(I + L)", i + l + Bytes{36, 67, 0}, 11, {}},
        {"ABS(C)", c, 0, {41}},
        {"SQR(I)", i + Bytes{67, 2}, 1, {}},
        {"SQR(L)", l + Bytes{67, 2}, 11, {}},
        {"SQR(R)", r + Bytes{67, 3}, 2, {}},
        {"SQR(B)", b, 0, {41}},
        {"ODD(I)", i + Bytes{67, 4}, 3, {}},
        {"ODD(L)", l + Bytes{67, 4}, 3, {}},
        {"ODD(R)", r, 0, {41}},
        {"CHR(I)", i + Bytes{67, 5}, 4, {}},
        {"CHR(65)", Bytes{116, 65, 67, 5}, 4, {}},
        {"CHR(C)", c, 0, {41}},
        {"ORD(C)", c + Bytes{67, 6}, 1, {}},
        {"ORD(B)", b + Bytes{67, 6}, 1, {}},
        {"ORD(E)", e + Bytes{67, 6}, 1, {}},
        {"ORD(TRUE)", Bytes{52, 1, 67, 6}, 1, {}},
        {"ORD(BLUE)", Bytes{52, 2, 67, 6}, 1, {}},
        {"ORD(5)", Bytes{116, 5}, 0, {41}},
        {"ORD(I)", i, 0, {41}},
        {"SUCC(I)", i + Bytes{67, 7}, 1, {}},
        {"SUCC(L)", l + Bytes{67, 7}, 11, {}},
        {"SUCC(C)", c + Bytes{67, 8}, 4, {}},
        {"SUCC(R)", r, 0, {41}},
        {"PRED(I)", i + Bytes{67, 9}, 1, {}},
        {"PRED(C)", c + Bytes{67, 10}, 4, {}},
        {"PRED(B)", b, 0, {41}},
        {"ROUND(R)", r + Bytes{67, 11}, 1, {}},
        {"ROUND(I)", i + Bytes{4, 67, 11}, 1, {}},
        {"ROUND(L)", l + Bytes{4, 67, 11}, 1, {}},
        {"ROUND(C)", c, 0, {41}},
        {"TRUNC(R)", r + Bytes{67, 12}, 1, {}},
        {"TRUNC(3)", Bytes{116, 3, 4, 67, 12}, 1, {}},
        {"SIN(I)", i + Bytes{4, 67, 13}, 2, {}},
        {"COS(R)", r + Bytes{67, 14}, 2, {}},
        {"ATAN(L)", l + Bytes{4, 67, 15}, 2, {}},
        {"EXP(R)", r + Bytes{67, 16}, 2, {}},
        {"LN(R)", r + Bytes{67, 17}, 2, {}},
        {"SQRT(2)", Bytes{116, 2, 4, 67, 18}, 2, {}},
        {"SQRT(B)", b, 0, {41}},
        {"RANDOM(R)", r + Bytes{67, 19}, 2, {}},
        {"RANDOM(10)", Bytes{116, 10}, 0, {41}},   // no conversion for RANDOM
        {"RANDOM(I)", i, 0, {41}},
        {"EOF(F)", f + Bytes{67, 20}, 3, {}},
        {"EOF(I)", i, 0, {41}},
        {"PKIMG(S)", s + Bytes{67, 21}, 1, {}},
        {"UPIMG(S)", s + Bytes{67, 22}, 1, {}},
        {"PKIMG('AB')", Bytes{3, 2, 65, 66}, 0, {41}},
        {"UPIMG(C)", c, 0, {41}},
        // an argument already in error is accepted by every function
        {"ABS(Z)", Bytes{67, 0}, 0, {33}},
        {"SUCC(Z)", Bytes{67, 7}, 0, {33}},
        {"ORD(Z)", Bytes{67, 6}, 1, {33}},
        {"ROUND(Z)", Bytes{67, 11}, 1, {33}},
        {"SQRT(Z)", Bytes{67, 18}, 2, {33}},
        {"EOF(Z)", Bytes{67, 20}, 3, {33}},
        {"PKIMG(Z)", Bytes{67, 21}, 1, {33}},
    };
    for (const Case& k : cases)
        expectStatement(decl, {std::string("WRITE(") + k.call + ")", Bytes{6} + k.code + Bytes{9, k.type}, k.errors});
}

TEST(calls, standardFunctionParentheses) {
    expectStatements("VAR I: INTEGER; R: REAL;", {
        {"I := ABS I", {79, 8, 0, 91, 8, 0, 67, 0, 76}, {9, 4}},
        {"I := ABS(I", {79, 8, 0, 91, 8, 0, 67, 0, 76}, {4}},
        {"I := ABS(I) + 1", {79, 8, 0, 91, 8, 0, 67, 0, 116, 1, 36, 76}, {}},
        {"I := ORD(R)", {79, 8, 0, 103, 10, 0}, {41}},   // the refused result is ty_none
    });
}
