// Statements: code layouts with their jump addresses, CASE tables,
// assignments with conversions and copies, function results, and recovery.
//
// In the main program without constants the entry address is 3 and the
// statement part begins at 3 + 5 = 8: the byte at offset k of the statement
// part lies at address 8 + k, and every jump target below is counted that way.
#include "tests/harness.h"

#include <gtest/gtest.h>

using namespace pgmc::test;

namespace {

const std::string enterKeys(40, '\r');

// The jump targets of the cases are counted from entry address 3.
void expectCases(const std::string& declarations, const std::vector<StatementCase>& cases) {
    expectStatements(declarations, cases, 3);
}

void expectObject(const std::string& source, const Bytes& object,
                  const std::vector<int>& errors = {}) {
    CompileResult r = compile(source, enterKeys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, errors);
    EXPECT_OBJECT(r.pgm, object);
}

// I 8, J 10, B 12, C 13, R 14, L 18, E 22
const std::string decls =
    "TYPE COLOR = (RED, GREEN, BLUE);\n"
    "VAR I, J: INTEGER; B: BOOLEAN; C: CHAR; R: REAL; L: LONG; E: COLOR;";

const Bytes vI = op(91, 8), vJ = op(91, 10), vB = op(85, 12), vC = op(85, 13);
const Bytes setI1 = {79, 8, 0, 116, 1, 76}, setI2 = {79, 8, 0, 116, 2, 76};
const Bytes setJ1 = {79, 10, 0, 116, 1, 76}, setJ2 = {79, 10, 0, 116, 2, 76};
const Bytes setJI = {79, 10, 0, 91, 8, 0, 76};

} // namespace

TEST(statements, ifStatements) {
    expectCases(decls, {
        // condition; jpf past the THEN part
        {"IF B THEN I := 1", cat({vB, op(2, 20), setI1}), {}},
        // with ELSE the jpf goes past the THEN part's closing jump
        {"IF B THEN I := 1 ELSE I := 2", cat({vB, op(2, 23), setI1, op(1, 29), setI2}), {}},
        {"IF B THEN I := 1 ELSE", cat({vB, op(2, 23), setI1, op(1, 23)}), {}},
        {"IF B THEN ELSE I := 2", cat({vB, op(2, 17), op(1, 23), setI2}), {}},
        // ELSE belongs to the inner IF
        {"IF B THEN IF I < J THEN I := 1 ELSE I := 2",
         cat({vB, op(2, 39), vI, vJ, {25}, op(2, 33), setI1, op(1, 39), setI2}), {}},
        {"IF I THEN J := 1", cat({vI, op(2, 20), setJ1}), {46}},
        // DO for THEN is read past after error 23
        {"IF B DO I := 1", cat({vB, op(2, 20), setI1}), {23}},
        // := in the condition: error 60, and the condition counts as BOOLEAN
        {"IF I := J THEN J := 1", cat({vI, vJ, op(2, 23), setJ1}), {60}},
    });
}

TEST(statements, loops) {
    expectCases(decls, {
        // WHILE: condition at L0, jpf to the exit, body, jmp L0
        {"WHILE I < 10 DO I := I + 1",
         cat({vI, {116, 10, 25}, op(2, 30), {79, 8, 0}, vI, {116, 1, 36, 76}, op(1, 8)}), {}},
        {"I := 0; WHILE B DO", cat({{79, 8, 0, 116, 0, 76}, vB, op(2, 23), op(1, 14)}), {}},
        {"WHILE B BEGIN END", cat({vB, op(2, 17), op(1, 8)}), {25}},
        {"WHILE I DO", cat({vI, op(2, 17), op(1, 8)}), {46}},
        // REPEAT: body at L0, condition, jpf L0
        {"REPEAT I := I + 1; J := I UNTIL I = 10",
         cat({{79, 8, 0}, vI, {116, 1, 36, 76}, setJI, vI, {116, 10, 23}, op(2, 8)}), {}},
        {"REPEAT UNTIL B", cat({vB, op(2, 8)}), {}},
        {"I := 1; REPEAT I := I + 1 UNTIL B",
         cat({setI1, {79, 8, 0}, vI, {116, 1, 36, 76}, vB, op(2, 14)}), {}},
        {"REPEAT I := 1", setI1, {24}},
        {"REPEAT UNTIL I", cat({vI, op(2, 8)}), {46}},
        // a statement keyword where ";" was due
        {"REPEAT I := 1 IF B THEN J := 2 UNTIL B",
         cat({setI1, vB, op(2, 26), setJ2, vB, op(2, 8)}), {14}},
    });
}

TEST(statements, forStatements) {
    expectCases(decls, {
        // address, start, end, forup exit, body at B, nextup B
        {"FOR I := 1 TO 10 DO J := I", cat({{79, 8, 0, 116, 1, 116, 10}, op(63, 28), setJI, op(64, 18)}), {}},
        {"FOR I := 10 DOWNTO J DO J := I",
         cat({{79, 8, 0, 116, 10}, vJ, op(65, 29), setJI, op(66, 19)}), {}},
        {"FOR I := 1 TO 2 DO FOR J := I DOWNTO 1 DO",
         cat({{79, 8, 0, 116, 1, 116, 2}, op(63, 35), {79, 10, 0}, vI, {116, 1}, op(65, 32),
              op(66, 29), op(64, 18)}), {}},
        {"FOR C := 'A' TO 'Z' DO", cat({{79, 13, 0, 52, 65, 52, 90}, op(63, 21), op(64, 18)}), {}},
        // a bound is refused only when both its type and its typeRef differ
        {"FOR C := 1 TO 10 DO", cat({{79, 13, 0, 116, 1, 116, 10}, op(63, 21), op(64, 18)}), {}},
        {"FOR I := 1 TO L DO", cat({{79, 8, 0, 116, 1}, op(97, 18), op(63, 22), op(64, 19)}), {}},
        {"FOR E := RED TO BLUE DO", cat({{79, 22, 0, 52, 0, 52, 2}, op(63, 21), op(64, 18)}), {}},
        {"FOR B := FALSE TO TRUE DO", cat({{79, 12, 0, 52, 0, 52, 1}, op(63, 21), op(64, 18)}), {}},
        {"FOR E := 0 TO 2 DO", cat({{79, 22, 0, 116, 0, 116, 2}, op(63, 21), op(64, 18)}), {52, 52}},
        {"FOR I := E TO 2 DO", cat({{79, 8, 0}, op(85, 22), {116, 2}, op(63, 22), op(64, 19)}), {52}},
        // a bound of no ordinal type is refused for an ordinal control
        // variable; INTEGER, LONG, CHAR and BOOLEAN bounds mix
        {"FOR I := 1.5 TO R DO",
         cat({{79, 8, 0, 55, 0, 0, 0xC0, 0x3F}, op(103, 14), op(63, 25), op(64, 22)}), {52, 52}},
        {"FOR C := 'AB' TO 'Z' DO", cat({{79, 13, 0, 3, 2, 65, 66, 52, 90}, op(63, 23), op(64, 20)}),
         {52}},
        {"FOR B := 1 TO R DO", cat({{79, 12, 0, 116, 1}, op(103, 14), op(63, 22), op(64, 19)}), {52}},
        {"FOR E := RED TO R DO", cat({{79, 22, 0, 52, 0}, op(103, 14), op(63, 22), op(64, 19)}), {52}},
        {"FOR I := L TO C DO", cat({{79, 8, 0}, op(97, 18), vC, op(63, 23), op(64, 20)}), {}},
        // an undeclared or refused control variable keeps the type-and-typeRef test alone
        {"FOR Z := 1.5 TO 2 DO", cat({{55, 0, 0, 0xC0, 0x3F, 116, 2}, op(63, 21), op(64, 18)}), {33}},
        {"FOR L := 1.5 TO 2 DO",
         cat({{79, 18, 0, 55, 0, 0, 0xC0, 0x3F, 116, 2}, op(63, 24), op(64, 21)}), {50}},
        // LONG and REAL control variables are refused, the loop compiled all the same
        {"FOR L := 1 TO 10 DO", cat({{79, 18, 0, 116, 1, 116, 10}, op(63, 21), op(64, 18)}), {50}},
        {"FOR R := 1 TO 10 DO", cat({{79, 14, 0, 116, 1, 116, 10}, op(63, 21), op(64, 18)}), {50}},
        // recovery: no address without a variable, no start value without :=,
        // forup when neither TO nor DOWNTO follows
        {"FOR COLOR := 1 TO 2 DO", cat({{116, 1, 116, 2}, op(63, 18), op(64, 15)}), {54}},
        {"FOR Z := 1 TO 2 DO", cat({{116, 1, 116, 2}, op(63, 18), op(64, 15)}), {33}},
        {"FOR := 1 TO 10 DO J := 1", cat({{116, 1, 116, 10}, op(63, 24), setJ1, op(64, 15)}), {2}},
        {"FOR I 1 TO 10 DO J := I", cat({{79, 8, 0, 116, 10}, op(63, 26), setJI, op(64, 16)}), {22}},
        {"FOR I := 1 DO J := I", cat({{79, 8, 0, 116, 1}, op(63, 26), setJI, op(64, 16)}), {26}},
        {"FOR I := 1 TO 10 BEGIN END", cat({{79, 8, 0, 116, 1, 116, 10}, op(63, 21), op(64, 18)}), {25}},
    });
}

// Structured and string bounds of an INTEGER control variable, one error each.
TEST(statements, forBoundsOfStructuredTypes) {
    const std::string d =
        "TYPE RT = RECORD X: INTEGER END;\n"
        "VAR I: INTEGER; S: STRING[5]; A: ARRAY[1..2] OF INTEGER; Q: RT; F: FILE;";
    for (const char* bound : {"S", "A", "Q", "F", "'XY'"}) {
        SCOPED_TRACE(bound);
        std::string body = std::string("FOR I := ") + bound + " TO " + bound + " DO";
        CompileResult r = compile(program(d, body), enterKeys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, (std::vector<int>{52, 52}));
    }
}

// A FOR control variable may be a VAR parameter of a procedure.
TEST(statements, forOnAReferenceParameter) {
    // Q's prologue at 4, its statements from 9
    expectObject("PROGRAM P;\nPROCEDURE Q(VAR N: INTEGER);\nBEGIN FOR N := 1 TO 2 DO END;\nBEGIN END.\n",
                 cat({{26, 0, 0, 0, 113, 12, 0, 0, 0}, op(98, 0), {116, 1, 116, 2}, op(63, 22),
                      op(64, 19), {110, 0, 4, 0, 112, 8, 0, 0, 0, 0}}));
}

// Jump targets are absolute: a loop in a procedure starts at its own address.
TEST(statements, jumpsInAProcedureAndAfterConstants) {
    expectObject("PROGRAM P;\nPROCEDURE Q;\nVAR B: BOOLEAN;\nBEGIN WHILE B DO B := FALSE END;\nBEGIN END.\n",
                 cat({{28, 0, 0, 0, 113, 8, 0, 1, 0}, op(86, 8), op(2, 24), op(80, 8), {52, 0, 75},
                      op(1, 9), {110, 0, 0, 0, 112, 8, 0, 0, 0, 0}}));

    // K's two bytes at 3 and 4 move the statement part to 10
    CompileResult r = compile(program("CONST K = 1000;\n" + decls, "IF B THEN I := K"));
    EXPECT_EQ(r.status, 0);
    EXPECT_OBJECT(r.pgm, cat({{5, 0, 0, 232, 3, 112, 8, 0, 15, 0}, vB, op(2, 23),
                                   {79, 8, 0, 57, 3, 0, 76, 0}}));
}

TEST(statements, caseStatements) {
    expectCases(decls, {
        // selector, casei with the table address, each element ending in 62,
        // then the table: count, and value and element address per label
        {"CASE I OF 1: J := 1; 2, 3: J := 2 END",
         cat({vI, op(61, 28), setJ1, {62}, setJ2, {62}, word(3), word(1), word(14), word(2),
              word(21), word(3), word(21)}), {}},
        // byte-valued selectors use caseb
        {"CASE C OF 'A': I := 1; 'B': END",
         cat({vC, op(60, 22), setI1, {62, 62}, word(2), word(65), word(14), word(66), word(21)}), {}},
        {"CASE C OF 'A': I := 1; END",
         cat({vC, op(60, 21), setI1, {62}, word(1), word(65), word(14)}), {}},
        {"CASE E OF RED: I := 1; BLUE: I := 2 END",
         cat({op(85, 22), op(60, 28), setI1, {62}, setI2, {62}, word(2), word(0), word(14),
              word(2), word(21)}), {}},
        {"CASE B OF TRUE: I := 1; FALSE: I := 2 END",
         cat({vB, op(60, 28), setI1, {62}, setI2, {62}, word(2), word(1), word(14), word(0),
              word(21)}), {}},
        {"CASE I OF -1: J := 1 END", cat({vI, op(61, 21), setJ1, {62}, word(1), word(0xFFFF), word(14)}), {}},
        {"CASE I + 1 OF 2: END", cat({vI, {116, 1, 36}, op(61, 18), {62}, word(1), word(2), word(17)}), {}},
        // the next statement follows the table
        {"CASE I OF 1: END; J := 1", cat({vI, op(61, 15), {62}, word(1), word(1), word(14), setJ1}), {}},
        // a nested CASE has its own table, behind its own elements
        {"CASE I OF 1: CASE C OF 'A': J := 1 END; 2: J := 2 END",
         cat({vI, op(61, 41), vC, op(60, 27), setJ1, {62}, word(1), word(65), word(20), {62},
              setJ2, {62}, word(2), word(1), word(14), word(2), word(34)}), {}},
        // a repeated label is reported and kept
        {"CASE I OF 1: ; 2: ; 1: END",
         cat({vI, op(61, 17), {62, 62, 62}, word(3), word(1), word(14), word(2), word(15), word(1),
              word(16)}), {30}},
        // a label of another type is not entered
        {"CASE I OF 'A': J := 1; 2: J := 2 END",
         cat({vI, op(61, 28), setJ1, {62}, setJ2, {62}, word(1), word(2), word(21)}), {53}},
        // LONG and REAL selectors: error 51, and caseb
        {"CASE L OF 1: END", cat({op(97, 18), op(60, 15), {62}, word(0)}), {51, 53}},
        {"CASE R OF END", cat({op(103, 14), op(60, 14), word(0)}), {51}},
        {"CASE I ; 1: J := 1 END", cat({vI, op(61, 21), setJ1, {62}, word(1), word(1), word(14)}), {8}},
        {"CASE I OF 1 BEGIN END END", cat({vI, op(61, 15), {62}, word(1), word(1), word(14)}), {5}},
    });
}

// Constant identifiers as labels: a CONST-declared CHAR gives its stored byte.
TEST(statements, caseLabelsOfConstants) {
    // CA's byte at 3 puts the entry at 4 and the statement part at 9
    const std::string withConstants = "CONST CA = 'A'; TEN = 10;\n" + decls;
    CompileResult r = compile(program(withConstants, "CASE C OF CA: I := 1 END; CASE I OF TEN: END"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, std::vector<int>{});
    EXPECT_OBJECT(r.pgm, cat({{4, 0, 0, 65, 112, 8, 0, 15, 0}, vC, op(60, 22), setI1, {62},
                                   word(1), word(65), word(15), vI, op(61, 35), {62}, word(1),
                                   word(10), word(34), {0}}));
}

TEST(statements, compoundStatementsAndRecovery) {
    expectCases(decls, {
        {"BEGIN END", {}, {}},
        {"BEGIN ; ; END", {}, {}},
        {"BEGIN BEGIN END; END", {}, {}},
        // a missing ";" before a statement keyword is assumed
        {"BEGIN I := 1 IF B THEN I := 2 END", cat({setI1, vB, op(2, 26), setI2}), {14}},
        {"I := 1 IF B THEN I := 2", cat({setI1, vB, op(2, 26), setI2}), {14}},
        // before an identifier it is not: the expression reads on
        {"I := 1 J := 2", cat({{79, 8, 0, 116, 1}, vJ, {116, 2}}), {6, 60, 44}},
        // error 14 at the end of a statement skips to a follower
        {"BEGIN BEGIN END J := 2; I := 1 END", setI1, {14}},
        {"RED := 1; I := 2", setI2, {32, 14}},
        {"COLOR; I := 2", setI2, {32}},
        {"ABS := 1; I := 2", setI2, {32, 14}},
        {"Z := 1; I := 2", setI2, {33, 14}},
        // a compound statement without END, in front of a follower
        {"REPEAT BEGIN I := 1 UNTIL B", cat({setI1, vB, op(2, 8)}), {13}},
        {"IF B THEN BEGIN I := 1 ELSE I := 2", cat({vB, op(2, 23), setI1, op(1, 29), setI2}), {13}},
        {"I 1", setI1, {22}},
    });
}

TEST(statements, assignmentsOfArraysAndRecords) {
    // A1 8, A2 28, A3 48, A4 68, A5 88, R1 108, R2 116, R3 124, I 132
    const std::string copyDecls =
        "TYPE V = ARRAY[1..5] OF REAL; RT = RECORD X, Y: INTEGER; Z: REAL END;\n"
        "VAR A1, A2: ARRAY[1..5] OF REAL; A3: V; A4: V; A5: ARRAY[1..5] OF REAL;\n"
        "  R1, R2: RT; R3: RECORD X, Y: INTEGER; Z: REAL END; I: INTEGER;";
    expectCases(copyDecls, {
        // one declaration or one type identifier: the same type, copied
        {"A1 := A2", cat({op(79, 8), op(79, 28), op(115, 20)}), {}},
        {"A3 := A4", cat({op(79, 48), op(79, 68), op(115, 20)}), {}},
        {"R1 := R2", cat({op(79, 108), op(79, 116), op(115, 8)}), {}},
        // identical types written twice are different types
        {"A1 := A5", cat({op(79, 8), op(79, 88)}), {44}},
        {"A1 := A3", cat({op(79, 8), op(79, 48)}), {44}},
        {"R1 := R3", cat({op(79, 108), op(79, 124)}), {44}},
        {"A1 := R1", cat({op(79, 8), op(79, 108)}), {44}},
        {"R1 := I", cat({op(79, 108), op(91, 132)}), {44}},
        {"I := A1", cat({op(79, 132), op(79, 8)}), {44}},
    });
}

// F := value stores into slot 0 of F's own frame, one level deeper than F's
// name: 79 + F's level, operand 0.
TEST(statements, functionResults) {
    // an INTEGER function is a LONG function: the value is stored with stl
    expectObject("PROGRAM P;\nFUNCTION F: INTEGER;\nBEGIN F := 1 END;\nBEGIN END.\n",
                 {19, 0, 0, 0, 113, 12, 0, 0, 0, 80, 0, 0, 116, 1, 77, 110, 4, 4, 0,
                  112, 8, 0, 0, 0, 0});
    expectObject("PROGRAM P;\nFUNCTION G: REAL;\nBEGIN G := 2 END;\nBEGIN END.\n",
                 {20, 0, 0, 0, 113, 12, 0, 0, 0, 80, 0, 0, 116, 2, 4, 78, 110, 4, 4, 0,
                  112, 8, 0, 0, 0, 0});
    expectObject("PROGRAM P;\nFUNCTION H(X: INTEGER): BOOLEAN;\nBEGIN H := X > 0 END;\nBEGIN END.\n",
                 {23, 0, 0, 0, 113, 14, 0, 0, 0, 80, 0, 0, 92, 4, 0, 116, 0, 27, 75, 110, 1, 6, 0,
                  112, 8, 0, 0, 0, 0});
    expectObject("PROGRAM P;\nTYPE COLOR = (RED, GREEN);\nFUNCTION F: COLOR;\nBEGIN F := GREEN END;\n"
                 "BEGIN END.\n",
                 {19, 0, 0, 0, 113, 12, 0, 0, 0, 80, 0, 0, 52, 1, 75, 110, 1, 4, 0,
                  112, 8, 0, 0, 0, 0});
    // a function declared at level 2 stores with 81
    expectObject("PROGRAM P;\nPROCEDURE Q;\nFUNCTION F: CHAR;\nBEGIN F := 'A' END;\nBEGIN END;\n"
                 "BEGIN END.\n",
                 {29, 0, 0, 0, 0, 114, 12, 0, 0, 0, 81, 0, 0, 52, 65, 75, 111, 1, 4, 0,
                  113, 8, 0, 0, 0, 110, 0, 0, 0, 112, 8, 0, 0, 0, 0});
    // F without := in its own statement part is an assignment lacking :=
    expectObject("PROGRAM P;\nFUNCTION F: INTEGER;\nBEGIN F END;\nBEGIN END.\n",
                 {16, 0, 0, 0, 113, 12, 0, 0, 0, 80, 0, 0, 110, 4, 4, 0, 112, 8, 0, 0, 0, 0},
                 {22, 29});
}

TEST(statements, functionResultOutsideItsOwnStatementPart) {
    // in a procedure nested in F: error 32, the rest skipped by error 14
    expectObject("PROGRAM P;\nFUNCTION F: INTEGER;\nPROCEDURE Q;\nBEGIN F := 1 END;\n"
                 "BEGIN F := 2 END;\nBEGIN END.\n",
                 {29, 0, 0, 0, 0, 114, 8, 0, 0, 0, 111, 0, 0, 0, 113, 12, 0, 0, 0, 80, 0, 0, 116,
                  2, 77, 110, 4, 4, 0, 112, 8, 0, 0, 0, 0},
                 {32, 14});
    // in the main program
    expectObject("PROGRAM P;\nFUNCTION F: INTEGER;\nBEGIN END;\nBEGIN F := 1 END.\n",
                 {13, 0, 0, 0, 113, 12, 0, 0, 0, 110, 4, 4, 0, 112, 8, 0, 0, 0, 0}, {32, 14});
}
