// Expressions: literals, named constants, the operators with their type
// rules and conversions, relations by operand class, and the errors.
#include "tests/harness.h"

#include <gtest/gtest.h>

using namespace pgmc::test;

namespace {

const std::string enterKeys(40, '\r');

// I 8, J 10, L 12, M 16, R 20, X 24, B 28, D 29, C 30, K 31, S 32 and T 38
// (one STRING[5] type), U 44 (STRING[9]), E 54 (COLOR), H 55 (SHADE).
const std::string decls =
    "TYPE COLOR = (RED, GREEN, BLUE); SHADE = (DARK, LIGHT);\n"
    "VAR I, J: INTEGER; L, M: LONG; R, X: REAL; B, D: BOOLEAN; C, K: CHAR;\n"
    "  S, T: STRING[5]; U: STRING[9]; E: COLOR; H: SHADE;";

// targets (addresses) and values of the variables above
const Bytes aI = op(79, 8), aL = op(79, 12), aR = op(79, 20), aB = op(79, 28), aC = op(79, 30),
            aS = op(79, 32), aE = op(79, 54);
const Bytes vI = op(91, 8), vJ = op(91, 10), vL = op(97, 12), vR = op(103, 20),
            vX = op(103, 24), vB = op(85, 28), vD = op(85, 29), vC = op(85, 30), vK = op(85, 31),
            vS = op(79, 32), vT = op(79, 38), vU = op(79, 44), vE = op(85, 54), vH = op(85, 55);
const Bytes litAB = {3, 2, 65, 66};
const Bytes two = {55, 0, 0, 0, 64};   // pshf 2.0

} // namespace

// X := X + 1 with X the only variable: the complete object file.
TEST(expressions, incrementOfTheOnlyVariableIsTheWholeObjectFile) {
    CompileResult r = compile(program("VAR X: INTEGER;", "X := X + 1"));
    EXPECT_EQ(r.status, 0);
    EXPECT_OBJECT(r.pgm, {3, 0, 0, 112, 8, 0, 2, 0, 79, 8, 0, 91, 8, 0, 116, 1, 36, 76, 0});
}

TEST(expressions, literals) {
    expectStatements(decls, {
        {"I := 0", cat({aI, {116, 0, 76}}), {}},
        {"I := 255", cat({aI, {116, 255, 76}}), {}},
        {"I := 256", cat({aI, {53, 0, 1, 76}}), {}},
        {"I := 32767", cat({aI, {53, 255, 127, 76}}), {}},
        {"I := 0x10", cat({aI, {116, 16, 76}}), {}},
        // eight hexadecimal F digits are the INTEGER -1
        {"I := 0xFFFFFFFF", cat({aI, {53, 255, 255, 76}}), {}},
        {"L := 32768", cat({aL, {54, 0, 128, 0, 0, 77}}), {}},
        {"L := 70000", cat({aL, {54, 112, 17, 1, 0, 77}}), {}},
        // a negative literal is a literal and a negation
        {"I := -5", cat({aI, {116, 5, 15, 76}}), {}},
        {"I := -300", cat({aI, {53, 44, 1, 15, 76}}), {}},
        {"L := -32768", cat({aL, {54, 0, 128, 0, 0, 15, 77}}), {}},
        {"R := 1.0", cat({aR, {55, 0, 0, 128, 63, 78}}), {}},
        {"R := -2.5", cat({aR, {55, 0, 0, 32, 64, 16, 78}}), {}},
        {"R := 0.5E1", cat({aR, {55, 0, 0, 160, 64, 78}}), {}},
        {"C := 'A'", cat({aC, {52, 65, 75}}), {}},
        {"C := ''''", cat({aC, {52, 39, 75}}), {}},
        {"S := 'AB'", cat({aS, litAB, {47}}), {}},
        {"S := ''", cat({aS, {3, 0, 47}}), {}},
        {"S := '" + std::string(100, 'Q') + "'", cat({aS, {3, 100}, Bytes(100, 'Q'), {47}}), {}},
        {"B := TRUE", cat({aB, {52, 1, 75}}), {}},
        {"B := FALSE", cat({aB, {52, 0, 75}}), {}},
        {"E := BLUE", cat({aE, {52, 2, 75}}), {}},
    });
}

// Named constants: short INTEGERs in the entry, the rest loaded from the code.
TEST(expressions, namedConstants) {
    const std::string constDecls =
        "CONST K1 = 10; K2 = 1000; K3 = 100000; K4 = 1.5; K5 = 'Z'; K6 = TRUE; K8 = -1;\n"
        "  K9 = 255; K10 = 256;\n"
        "VAR I: INTEGER; L: LONG; R: REAL; C: CHAR; B: BOOLEAN;";
    // the stored values lie between the block's 0 byte and the prologue:
    // K2 at 3, K3 at 5, K4 at 9, K5 at 13, K6 at 14, K8 at 15, K10 at 17
    CompileResult layout = compile(program(constDecls, ""));
    EXPECT_OBJECT(layout.pgm, {19, 0, 0, 232, 3, 160, 134, 1, 0, 0, 0, 192, 63, 90, 1, 255, 255,
                                    0, 1, 112, 8, 0, 12, 0, 0});
    expectStatements(constDecls, {
        {"I := K1", {79, 8, 0, 116, 10, 76}, {}},
        {"I := K9", {79, 8, 0, 116, 255, 76}, {}},
        {"I := K10", {79, 8, 0, 57, 17, 0, 76}, {}},
        {"I := K2", {79, 8, 0, 57, 3, 0, 76}, {}},
        {"I := -K2", {79, 8, 0, 57, 3, 0, 15, 76}, {}},
        {"I := K8", {79, 8, 0, 57, 15, 0, 76}, {}},
        {"L := K3", {79, 10, 0, 58, 5, 0, 77}, {}},
        {"R := K4", {79, 14, 0, 59, 9, 0, 78}, {}},
        {"R := K1", {79, 14, 0, 116, 10, 4, 78}, {}},
        {"C := K5", {79, 18, 0, 56, 13, 0, 75}, {}},
        {"B := K6", {79, 19, 0, 56, 14, 0, 75}, {}},
        {"B := NOT K6", {79, 19, 0, 56, 14, 0, 14, 75}, {}},
        {"B := C = K5", {79, 19, 0, 85, 18, 0, 56, 13, 0, 29, 75}, {}},
    });
}

// A CONST-declared enumeration value is stored in a byte; the enumeration's
// own literals carry their ordinal. In procedure Q: the byte of KB at 4,
// Q's prologue at 5.
TEST(expressions, storedEnumerationConstant) {
    CompileResult r = compile(
        "PROGRAM P;\nTYPE COLOR = (RED, GREEN, BLUE);\n"
        "PROCEDURE Q;\nCONST KB = BLUE;\nVAR E: COLOR;\nBEGIN E := KB; E := GREEN END;\n"
        "BEGIN END.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_OBJECT(r.pgm, {27, 0, 0, 0, 2, 113, 8, 0, 1, 0, 80, 8, 0, 56, 4, 0, 75, 80, 8, 0,
                               52, 1, 75, 110, 0, 0, 0, 112, 8, 0, 0, 0, 0});
}

TEST(expressions, assignmentConversions) {
    expectStatements(decls, {
        {"R := 2", cat({aR, {116, 2, 4, 78}}), {}},
        {"R := L", cat({aR, vL, {4, 78}}), {}},
        {"I := L", cat({aI, vL, {76}}), {}},
        {"L := I", cat({aL, vI, {77}}), {}},
        {"I := R", cat({aI, vR}), {44}},
        {"S := T", cat({aS, vT, {46}}), {}},
        // STRING := STRING whatever the declared lengths
        {"S := U", cat({aS, vU, {46}}), {}},
        // a one-character literal is a CHAR, not a string
        {"S := 'A'", cat({aS, {52, 65}}), {44}},
        {"C := S", cat({aC, vS}), {44}},
        {"B := C", cat({aB, vC}), {44}},
        {"E := 1", cat({aE, {116, 1}}), {44}},
    });
}

TEST(expressions, arithmetic) {
    expectStatements(decls, {
        {"I := I + J", cat({aI, vI, vJ, {36, 76}}), {}},
        {"I := I - J", cat({aI, vI, vJ, {37, 76}}), {}},
        {"I := I * J", cat({aI, vI, vJ, {41, 76}}), {}},
        {"I := I DIV J", cat({aI, vI, vJ, {42, 76}}), {}},
        {"I := I MOD J", cat({aI, vI, vJ, {43, 76}}), {}},
        {"I := I % J", cat({aI, vI, vJ, {43, 76}}), {}},
        // / on two integers is the integer quotient, of type INTEGER
        {"I := I / J", cat({aI, vI, vJ, {42, 76}}), {}},
        {"R := I / J", cat({aR, vI, vJ, {42, 4, 78}}), {}},
        {"L := L / M", cat({aL, vL, op(97, 16), {42, 77}}), {}},
        // INTEGER and LONG mix without code; the result is LONG
        {"L := L * I", cat({aL, vL, vI, {41, 77}}), {}},
        {"L := I + L", cat({aL, vI, vL, {36, 77}}), {}},
        {"L := L DIV I", cat({aL, vL, vI, {42, 77}}), {}},
        {"L := I DIV L", cat({aL, vI, vL, {42, 77}}), {}},
        {"L := I MOD L", cat({aL, vI, vL, {43, 77}}), {}},
        {"I := L * I", cat({aI, vL, vI, {41, 76}}), {}},
        {"L := -L", cat({aL, vL, {15, 77}}), {}},
        {"R := R + X", cat({aR, vR, vX, {38, 78}}), {}},
        {"R := R - X", cat({aR, vR, vX, {39, 78}}), {}},
        {"R := R * X", cat({aR, vR, vX, {44, 78}}), {}},
        {"R := R / X", cat({aR, vR, vX, {45, 78}}), {}},
        {"R := -R", cat({aR, vR, {16, 78}}), {}},
        // an integer right operand is converted on top (4), a left one below it (5)
        {"R := I + R", cat({aR, vI, vR, {5, 38, 78}}), {}},
        {"R := R + I", cat({aR, vR, vI, {4, 38, 78}}), {}},
        {"R := L * R", cat({aR, vL, vR, {5, 44, 78}}), {}},
        {"R := R - L", cat({aR, vR, vL, {4, 39, 78}}), {}},
        {"R := 7 / 2.0", cat({aR, {116, 7}, two, {5, 45, 78}}), {}},
        {"R := 2.0 / 7", cat({aR, two, {116, 7, 4, 45, 78}}), {}},
        {"R := R / I", cat({aR, vR, vI, {4, 45, 78}}), {}},
        {"R := I / R", cat({aR, vI, vR, {5, 45, 78}}), {}},
        // the sign belongs to the first term
        {"R := -I * R", cat({aR, vI, vR, {5, 44, 16, 78}}), {}},
        {"I := -I * J", cat({aI, vI, vJ, {41, 15, 76}}), {}},
        {"I := -I + J", cat({aI, vI, {15}, vJ, {36, 76}}), {}},
        {"I := +I", cat({aI, vI, {76}}), {}},
        // precedence and left association
        {"I := I + J * 2", cat({aI, vI, vJ, {116, 2, 41, 36, 76}}), {}},
        {"I := (I + J) * 2", cat({aI, vI, vJ, {36, 116, 2, 41, 76}}), {}},
        {"I := I - J - 1", cat({aI, vI, vJ, {37, 116, 1, 37, 76}}), {}},
    });
}

TEST(expressions, booleanOperators) {
    expectStatements(decls, {
        {"B := B AND D", cat({aB, vB, vD, {40, 75}}), {}},
        {"B := B OR D", cat({aB, vB, vD, {35, 75}}), {}},
        {"B := NOT B", cat({aB, vB, {14, 75}}), {}},
        {"B := NOT B AND D", cat({aB, vB, {14}, vD, {40, 75}}), {}},
        {"B := B OR D AND B", cat({aB, vB, vD, vB, {40, 35, 75}}), {}},
        {"B := NOT (I < J)", cat({aB, vI, vJ, {25, 14, 75}}), {}},
        {"B := B AND I", cat({aB, vB, vI}), {46}},
        {"B := I OR B", cat({aB, vI, vB}), {46}},
        // NOT keeps the operand's type after its error
        {"I := NOT 5", cat({aI, {116, 5, 76}}), {46}},
    });
}

TEST(expressions, relationsByOperandClass) {
    expectStatements(decls, {
        // integer (LONG counts as INTEGER)
        {"B := I = J", cat({aB, vI, vJ, {23, 75}}), {}},
        {"B := I <> J", cat({aB, vI, vJ, {24, 75}}), {}},
        {"B := I < J", cat({aB, vI, vJ, {25, 75}}), {}},
        {"B := I <= J", cat({aB, vI, vJ, {26, 75}}), {}},
        {"B := I > J", cat({aB, vI, vJ, {27, 75}}), {}},
        {"B := I >= J", cat({aB, vI, vJ, {28, 75}}), {}},
        {"B := I < L", cat({aB, vI, vL, {25, 75}}), {}},
        {"B := L = 70000", cat({aB, vL, {54, 112, 17, 1, 0, 23, 75}}), {}},
        // byte-valued: BOOLEAN, CHAR, one enumeration type
        {"B := C = K", cat({aB, vC, vK, {29, 75}}), {}},
        {"B := C <> K", cat({aB, vC, vK, {30, 75}}), {}},
        {"B := C < K", cat({aB, vC, vK, {31, 75}}), {}},
        {"B := C <= K", cat({aB, vC, vK, {32, 75}}), {}},
        {"B := C > K", cat({aB, vC, vK, {33, 75}}), {}},
        {"B := C >= K", cat({aB, vC, vK, {34, 75}}), {}},
        {"B := C = 'A'", cat({aB, vC, {52, 65, 29, 75}}), {}},
        {"B := B < D", cat({aB, vB, vD, {31, 75}}), {}},
        {"B := E >= BLUE", cat({aB, vE, {52, 2, 34, 75}}), {}},
        // REAL, with integers converted
        {"B := R = X", cat({aB, vR, vX, {17, 75}}), {}},
        {"B := R <> X", cat({aB, vR, vX, {18, 75}}), {}},
        {"B := R < X", cat({aB, vR, vX, {19, 75}}), {}},
        {"B := R <= X", cat({aB, vR, vX, {20, 75}}), {}},
        {"B := R > X", cat({aB, vR, vX, {21, 75}}), {}},
        {"B := R >= X", cat({aB, vR, vX, {22, 75}}), {}},
        {"B := I < R", cat({aB, vI, vR, {5, 19, 75}}), {}},
        {"B := R < I", cat({aB, vR, vI, {4, 19, 75}}), {}},
        {"B := L >= R", cat({aB, vL, vR, {5, 22, 75}}), {}},
        {"B := R <> 1", cat({aB, vR, {116, 1, 4, 18, 75}}), {}},
        // strings: only = and <>
        {"B := S = T", cat({aB, vS, vT, {48, 75}}), {}},
        {"B := S <> U", cat({aB, vS, vU, {49, 75}}), {}},
        {"B := S < T", cat({aB, vS, vT, {75}}), {44}},
        {"B := S <= T", cat({aB, vS, vT, {75}}), {44}},
        {"B := S > T", cat({aB, vS, vT, {75}}), {44}},
        {"B := S >= T", cat({aB, vS, vT, {75}}), {44}},
        // a string and a literal, in either order
        {"B := S = 'AB'", cat({aB, vS, litAB, {50, 75}}), {}},
        {"B := 'AB' = S", cat({aB, litAB, vS, {50, 75}}), {}},
        {"B := S <> 'AB'", cat({aB, vS, litAB, {51, 75}}), {}},
        {"B := 'AB' <> S", cat({aB, litAB, vS, {51, 75}}), {}},
        {"B := S < 'AB'", cat({aB, vS, litAB, {75}}), {44}},
        {"B := 'AB' >= S", cat({aB, litAB, vS, {75}}), {44}},
        {"B := 'AB' = 'CD'", cat({aB, litAB, {3, 2, 67, 68, 75}}), {44}},
        {"B := S = 'A'", cat({aB, vS, {52, 65, 75}}), {44}},
        // enumerations of different types do not compare
        {"B := E = LIGHT", cat({aB, vE, {52, 1, 75}}), {44}},
        {"B := E = H", cat({aB, vE, vH, {75}}), {44}},
        // a relation is a plain BOOLEAN: it compares with TRUE and with other relations
        {"B := (E = RED) = TRUE", cat({aB, vE, {52, 0, 29, 52, 1, 29, 75}}), {}},
        {"B := (I < J) <> (C = K)", cat({aB, vI, vJ, {25}, vC, vK, {29, 30, 75}}), {}},
        {"B := B = (S = 'AB')", cat({aB, vB, vS, litAB, {50, 29, 75}}), {}},
        // a literal compiled over a factor before it has typeRef 0, not that factor's
        {"B := E 1 = 1", cat({aB, vE, {116, 1, 116, 1, 23, 75}}), {6}},
        {"B := E 'A' = C", cat({aB, vE, {52, 65}, vC, {29, 75}}), {6}},
    });
}

// := inside an expression is reported where the operands would compare;
// the result is BOOLEAN all the same.
TEST(expressions, assignmentOperatorInsideAnExpression) {
    expectStatements(decls, {
        {"B := I := J", cat({aB, vI, vJ, {75}}), {60}},
        {"B := C := K", cat({aB, vC, vK, {75}}), {60}},
        {"B := R := X", cat({aB, vR, vX, {75}}), {60}},
        {"B := I := R", cat({aB, vI, vR, {5, 75}}), {60}},
        {"B := S := T", cat({aB, vS, vT, {75}}), {44}},
        {"B := S := 'AB'", cat({aB, vS, litAB, {75}}), {44}},
        {"B := C := I", cat({aB, vC, vI, {4, 75}}), {44}},
    });
}

// Type errors: no code for the failed operator, and an operand already in
// error (ty_none) raises no further error in NOT, AND, OR, signs and arithmetic.
TEST(expressions, typeErrorsAndCascades) {
    expectStatements(decls, {
        {"I := I + C", cat({aI, vI, vC}), {45}},
        {"L := L + C", cat({aL, vL, vC}), {45}},
        {"I := C * 2", cat({aI, vC, {116, 2}}), {45}},
        {"I := S - 1", cat({aI, vS, {116, 1}}), {45}},
        {"I := 7 DIV 2.0", cat({aI, {116, 7}, two}), {45}},
        {"I := I MOD R", cat({aI, vI, vR}), {45}},
        {"R := R / C", cat({aR, vR, vC}), {45}},
        {"B := -B", cat({aB, vB, {75}}), {45}},
        {"B := -C = K", cat({aB, vC, vK, {29, 75}}), {45}},
        // two operands in error give no type at all
        {"I := (I + C) * (J + C)", cat({aI, vI, vC, vJ, vC}), {45, 45}},
        // an operand in error beside a number gives REAL
        {"R := (I + C) * J", cat({aR, vI, vC, vJ, {4, 44, 78}}), {45}},
        {"B := (B AND I) OR D", cat({aB, vB, vI, vD}), {46}},
        {"B := NOT (B AND I)", cat({aB, vB, vI}), {46}},
        // a relation between an operand in error and another type is error 44
        {"B := Z = 1", cat({aB, {116, 1, 4, 75}}), {33, 44}},
        {"B := Z = Y", cat({aB, {23, 75}}), {33, 33}},
    });
}

TEST(expressions, syntaxErrors) {
    const std::string withProcedure = decls + "\nPROCEDURE PQ; BEGIN END;";
    expectStatements(withProcedure, {
        // not a factor: skipped to a follower
        {"I := ]", aI, {29}},
        // a factor directly after a factor is compiled over it
        {"I := 1 2", cat({aI, {116, 1, 116, 2, 76}}), {6}},
        {"I := (1 + 2", cat({aI, {116, 1, 116, 2, 36, 76}}), {4}},
        {"I := COLOR", aI, {32}},
        {"I := PQ", aI, {32}},
    });
}
