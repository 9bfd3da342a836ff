// Variable access: loads, addresses and stores by type, storage and level;
// index selectors on arrays and strings, and their errors.
#include "tests/harness.h"

#include <gtest/gtest.h>

using namespace pgmc::test;

namespace {

const std::string enterKeys(40, '\r');

// Where a statement is compiled: the main program (level 1), a procedure Q
// declared in it (level 2), or a procedure Q3 declared in Q (level 3).
struct Frame {
    int level = 1;
    std::string outer;          // main program declarations (types, variables)
    uint16_t outerVars = 0;     // the main program's varSize when level > 1
    std::string middleParams;   // level 3: Q's parameter list and its bytes
    uint16_t middleParamBytes = 0;
    std::string middle;         // level 3: Q's declarations and their bytes
    uint16_t middleVars = 0;
    std::string params;         // the innermost routine's parameter list
    uint16_t paramBytes = 0;
    std::string decls;          // the innermost block's declarations
    uint16_t vars = 0;          // the innermost block's varSize
};

std::string source(const Frame& f, const std::string& statement) {
    std::string inner = f.decls + "\nBEGIN\n" + statement + "\nEND";
    switch (f.level) {
    case 1: return "PROGRAM P;\n" + f.outer + "\n" + inner + ".\n";
    case 2:
        return "PROGRAM P;\n" + f.outer + "\nPROCEDURE Q" + f.params + ";\n" + inner +
               ";\nBEGIN\nEND.\n";
    default:
        return "PROGRAM P;\n" + f.outer + "\nPROCEDURE Q" + f.middleParams + ";\n" + f.middle +
               "\nPROCEDURE Q3" + f.params + ";\n" + inner + ";\nBEGIN\nEND;\nBEGIN\nEND.\n";
    }
}

// The whole object file for a statement part `body` in the frame: the entry
// word, one 0 byte per block, the innermost prologue, the body, the return
// sequences and prologues of the enclosing blocks, the final halt.
Bytes objectFile(const Frame& f, const Bytes& body) {
    uint16_t ps = static_cast<uint16_t>(f.paramBytes + 8);
    switch (f.level) {
    case 1: return cat({{3, 0, 0, 112}, word(8), word(f.vars), body, {0}});
    case 2: {
        Bytes tail = cat({{110, 0}, word(f.paramBytes), {112}, word(8), word(f.outerVars), {0}});
        uint16_t entry = static_cast<uint16_t>(4 + 5 + body.size() + 4);
        return cat({word(entry), {0, 0, 113}, word(ps), word(f.vars), body, tail});
    }
    default: {
        uint16_t mps = static_cast<uint16_t>(f.middleParamBytes + 8);
        Bytes tail = cat({{111, 0}, word(f.paramBytes), {113}, word(mps), word(f.middleVars),
                          {110, 0}, word(f.middleParamBytes), {112}, word(8), word(f.outerVars),
                          {0}});
        uint16_t entry = static_cast<uint16_t>(5 + 5 + body.size() + 4 + 5 + 4);
        return cat({word(entry), {0, 0, 0, 114}, word(ps), word(f.vars), body, tail});
    }
    }
}

Frame at(int level, const std::string& outer = "") {
    Frame f;
    f.level = level;
    f.outer = outer;
    return f;
}

void expectCode(const Frame& f, const std::string& statement, const Bytes& body,
                const std::vector<int>& errors = {}) {
    SCOPED_TRACE("level " + std::to_string(f.level) + ": " + statement);
    CompileResult r = compile(source(f, statement), enterKeys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, errors);
    EXPECT_OBJECT(r.pgm, objectFile(f, body));
}

const std::string types =
    "TYPE TS = STRING[10]; TA = ARRAY[1..3] OF INTEGER; TR = RECORD X: INTEGER; Y: REAL END;\n"
    "  TC = (RED, GREEN);";

// Offsets from 8: VB 8, VC 9, VE 10, VI 11, VL 13, VF 17, VR 21, VS 25 (11 bytes),
// VA 36 (6 bytes), VRC 42 (6 bytes); 40 bytes in all.
const std::string locals =
    "VAR VB: BOOLEAN; VC: CHAR; VE: TC; VI: INTEGER; VL: LONG; VF: FILE; VR: REAL;\n"
    "  VS: TS; VA: TA; VRC: TR;";
const std::string selfAssignLocals =
    "VB := VB; VC := VC; VE := VE; VI := VI; VL := VL; VF := VF; VR := VR; VS := VS;\n"
    "VA := VA; VRC := VRC";

// VAR parameters, 4 bytes each from offset 0: PB 0, PC 4, PE 8, PI 12, PL 16,
// PF 20, PR 24, PS 28, PA 32, PRC 36.
const std::string referenceParams =
    "(VAR PB: BOOLEAN; VAR PC: CHAR; VAR PE: TC; VAR PI: INTEGER; VAR PL: LONG;\n"
    "  VAR PF: FILE; VAR PR: REAL; VAR PS: TS; VAR PA: TA; VAR PRC: TR)";
const std::string selfAssignParams =
    "PB := PB; PC := PC; PE := PE; PI := PI; PL := PL; PF := PF; PR := PR; PS := PS;\n"
    "PA := PA; PRC := PRC";

} // namespace

// Each variable assigned to itself: its address (78 + L, by storage), its
// value (the load family of its type) and the store of its type.
TEST(variables, directVariablesAtEachLevel) {
    Frame f1 = at(1, types);
    f1.decls = locals;
    f1.vars = 40;
    expectCode(f1, selfAssignLocals,
               cat({op(79, 8), op(85, 8), {75}, op(79, 9), op(85, 9), {75},
                    op(79, 10), op(85, 10), {75}, op(79, 11), op(91, 11), {76},
                    op(79, 13), op(97, 13), {77}, op(79, 17), op(97, 17), {77},
                    op(79, 21), op(103, 21), {78}, op(79, 25), op(79, 25), {46},
                    op(79, 36), op(79, 36), {115, 6, 0}, op(79, 42), op(79, 42), {115, 6, 0}}));

    Frame f2 = at(2, types);
    f2.decls = locals;
    f2.vars = 40;
    expectCode(f2, selfAssignLocals,
               cat({op(80, 8), op(86, 8), {75}, op(80, 9), op(86, 9), {75},
                    op(80, 10), op(86, 10), {75}, op(80, 11), op(92, 11), {76},
                    op(80, 13), op(98, 13), {77}, op(80, 17), op(98, 17), {77},
                    op(80, 21), op(104, 21), {78}, op(80, 25), op(80, 25), {46},
                    op(80, 36), op(80, 36), {115, 6, 0}, op(80, 42), op(80, 42), {115, 6, 0}}));

    Frame f3 = at(3, types);
    f3.decls = locals;
    f3.vars = 40;
    expectCode(f3, selfAssignLocals,
               cat({op(81, 8), op(87, 8), {75}, op(81, 9), op(87, 9), {75},
                    op(81, 10), op(87, 10), {75}, op(81, 11), op(93, 11), {76},
                    op(81, 13), op(99, 13), {77}, op(81, 17), op(99, 17), {77},
                    op(81, 21), op(105, 21), {78}, op(81, 25), op(81, 25), {46},
                    op(81, 36), op(81, 36), {115, 6, 0}, op(81, 42), op(81, 42), {115, 6, 0}}));
}

// A VAR parameter's slot holds an address: 96 + L loads it, then 71..74 load
// the value through it; structured values stay as that address.
TEST(variables, referenceParametersAtLevelsTwoAndThree) {
    Frame f2 = at(2, types);
    f2.params = referenceParams;
    f2.paramBytes = 40;
    expectCode(f2, selfAssignParams,
               cat({op(98, 0), op(98, 0), {71, 75}, op(98, 4), op(98, 4), {71, 75},
                    op(98, 8), op(98, 8), {71, 75}, op(98, 12), op(98, 12), {72, 76},
                    op(98, 16), op(98, 16), {73, 77}, op(98, 20), op(98, 20), {73, 77},
                    op(98, 24), op(98, 24), {74, 78}, op(98, 28), op(98, 28), {46},
                    op(98, 32), op(98, 32), {115, 6, 0}, op(98, 36), op(98, 36), {115, 6, 0}}));

    Frame f3 = at(3, types);
    f3.params = referenceParams;
    f3.paramBytes = 40;
    expectCode(f3, selfAssignParams,
               cat({op(99, 0), op(99, 0), {71, 75}, op(99, 4), op(99, 4), {71, 75},
                    op(99, 8), op(99, 8), {71, 75}, op(99, 12), op(99, 12), {72, 76},
                    op(99, 16), op(99, 16), {73, 77}, op(99, 20), op(99, 20), {73, 77},
                    op(99, 24), op(99, 24), {74, 78}, op(99, 28), op(99, 28), {46},
                    op(99, 32), op(99, 32), {115, 6, 0}, op(99, 36), op(99, 36), {115, 6, 0}}));
}

// Value parameters are frame variables like locals; offsets from 0.
TEST(variables, valueParametersOfALevelTwoRoutine) {
    Frame f = at(2, types);
    f.params = "(A: INTEGER; C: CHAR; R: REAL; S: TS)";
    f.paramBytes = 18;
    expectCode(f, "A := A; C := C; R := R; S := S",
               cat({op(80, 0), op(92, 0), {76}, op(80, 2), op(86, 2), {75}, op(80, 3),
                    op(104, 3), {78}, op(80, 7), op(80, 7), {46}}));

    // B := A through a VAR parameter: the address in B's slot, A, flt, stf;
    // the procedure ends with 110 0 6 0.
    Frame g = at(2);
    g.params = "(A: INTEGER; VAR B: REAL)";
    g.paramBytes = 6;
    expectCode(g, "B := A", cat({op(98, 2), op(92, 0), {4, 78}}));
}

// A variable is reached with its own level, not the level of the block using it.
TEST(variables, outerVariablesFromADeeperBlock) {
    Frame f = at(3, "VAR M: INTEGER; MR: REAL;");
    f.outerVars = 6;
    f.middleParams = "(VAR QP: REAL)";
    f.middleParamBytes = 4;
    f.middle = "VAR N: INTEGER;";
    f.middleVars = 2;
    f.decls = "VAR O: INTEGER;";
    f.vars = 2;
    expectCode(f, "M := N; N := M; O := M + N; QP := MR; MR := QP",
               cat({op(79, 8), op(92, 12), {76}, op(80, 12), op(91, 8), {76},
                    op(81, 8), op(91, 8), op(92, 12), {36, 76},
                    op(98, 0), op(103, 10), {78}, op(79, 10), op(98, 0), {74, 78}}));
}

// EXTERN variables: 82 for the address, 88/94/100/106 for values, numbered
// in declaration order; their names lead the object file.
TEST(variables, externVariables) {
    std::string src =
        "PROGRAM P;\n"
        "EXTERN XB: BOOLEAN; XC: CHAR; XI: INTEGER; XL: LONG; XF: FILE; XR: REAL;\n"
        "  XS: STRING[10]; XA: ARRAY[1..3] OF INTEGER;\n"
        "BEGIN\n"
        "XB := XB; XC := XC; XI := XI; XL := XL; XF := XF; XR := XR; XS := XS; XA := XA;\n"
        "XI := XA[2]; XA[1] := XI\n"
        "END.\n";
    CompileResult r = compile(src, enterKeys);
    EXPECT_EQ(r.errors, std::vector<int>{});
    Bytes names;
    for (const char* n : {"XB", "XC", "XI", "XL", "XF", "XR", "XS", "XA"})
        names.insert(names.end(), {static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]), 0});
    Bytes body = cat({op(82, 0), op(88, 0), {75}, op(82, 1), op(88, 1), {75},
                      op(82, 2), op(94, 2), {76}, op(82, 3), op(100, 3), {77},
                      op(82, 4), op(100, 4), {77}, op(82, 5), op(106, 5), {78},
                      op(82, 6), op(82, 6), {46}, op(82, 7), op(82, 7), {115, 6, 0},
                      op(82, 2), op(82, 7), {116, 2, 69, 1, 0, 2, 0, 72, 76},
                      op(82, 7), {116, 1, 69, 1, 0, 2, 0}, op(94, 2), {76}});
    // entry word, 24 name bytes at 2..25, the block's 0 at 26, enter at 27
    EXPECT_OBJECT(r.pgm, cat({{27, 0}, names, {0, 112, 8, 0, 0, 0}, body, {0}}));
}

namespace {

struct SelectorCase {
    const char* decls;
    const char* statement;
    Bytes code;
    std::vector<int> errors;
};

// A[1..10] OF CHAR at 8, I at 18, C at 20, S: STRING[10] at 21, L: LONG at 32,
// R: a RECORD at 36, M: ARRAY[1..3, 1..4] OF INTEGER at 38, J at 62, K at 64.
const char* selectorDecls =
    "TYPE RT = RECORD F: INTEGER END;\n"
    "VAR A: ARRAY[1..10] OF CHAR; I: INTEGER; C: CHAR; S: STRING[10]; L: LONG; R: RT;\n"
    "  M: ARRAY[1..3, 1..4] OF INTEGER; J, K: INTEGER;";

} // namespace

TEST(variables, indexSelectors) {
    const SelectorCase cases[] = {
        // address of A, I, index low 1 size 1, C, stb
        {selectorDecls, "A[I] := C", cat({op(79, 8), op(91, 18), {69, 1, 0, 1, 0}, op(85, 20), {75}}), {}},
        {selectorDecls, "C := A[I]", cat({op(79, 20), op(79, 8), op(91, 18), {69, 1, 0, 1, 0, 71, 75}}), {}},
        // a string element: index 0 is the length byte
        {selectorDecls, "C := S[0]", cat({op(79, 20), op(79, 21), {116, 0, 69, 0, 0, 1, 0, 71, 75}}), {}},
        {selectorDecls, "S[I] := 'X'", cat({op(79, 21), op(91, 18), {69, 0, 0, 1, 0, 52, 88, 75}}), {}},
        // both index forms of a two-dimensional array give the same code
        {selectorDecls, "K := M[I, J]",
         cat({op(79, 64), op(79, 38), op(91, 18), {69, 1, 0, 8, 0}, op(91, 62), {69, 1, 0, 2, 0, 72, 76}}), {}},
        {selectorDecls, "K := M[I][J]",
         cat({op(79, 64), op(79, 38), op(91, 18), {69, 1, 0, 8, 0}, op(91, 62), {69, 1, 0, 2, 0, 72, 76}}), {}},
        {selectorDecls, "M[3, 4] := M[1][2]",
         cat({op(79, 38), {116, 3, 69, 1, 0, 8, 0, 116, 4, 69, 1, 0, 2, 0}, op(79, 38),
              {116, 1, 69, 1, 0, 8, 0, 116, 2, 69, 1, 0, 2, 0, 72, 76}}), {}},
        // a row of M is an array: copied whole, its address is its value
        {selectorDecls, "M[1] := M[2]",
         cat({op(79, 38), {116, 1, 69, 1, 0, 8, 0}, op(79, 38), {116, 2, 69, 1, 0, 8, 0, 115, 8, 0}}), {}},
        // ( and . are read as [ after error 11
        {selectorDecls, "C := A(1]", cat({op(79, 20), op(79, 8), {116, 1, 69, 1, 0, 1, 0, 71, 75}}), {11}},
        {selectorDecls, "C := A.2]", cat({op(79, 20), op(79, 8), {116, 2, 69, 1, 0, 1, 0, 71, 75}}), {11}},
        // R.F: the field name is an undeclared index of a non-array
        {selectorDecls, "I := R.F", cat({op(79, 18), op(79, 36)}), {11, 33, 47, 12, 44}},
        {selectorDecls, "C := A[1", cat({op(79, 20), op(79, 8), {116, 1, 69, 1, 0, 1, 0, 71, 75}}), {12}},
        // an index on an INTEGER: error 47, the item stays INTEGER
        {selectorDecls, "I := I[1]", cat({op(79, 18), op(91, 18), {116, 1, 72, 76}}), {47}},
        // wrong index types: no 69, the element type all the same
        {selectorDecls, "C := A['X']", cat({op(79, 20), op(79, 8), {52, 88, 71, 75}}), {48}},
        {selectorDecls, "C := A[L]", cat({op(79, 20), op(79, 8), op(97, 32), {71, 75}}), {48}},
        {selectorDecls, "C := S[C]", cat({op(79, 20), op(79, 21), op(85, 20), {71, 75}}), {48}},
        {selectorDecls, "K := M[I, C]",
         cat({op(79, 64), op(79, 38), op(91, 18), {69, 1, 0, 8, 0}, op(85, 20), {72, 76}}), {48}},
        // CHAR, enumeration and negative bounds
        {"VAR B: ARRAY['A'..'Z'] OF BOOLEAN;", "B['C'] := TRUE", cat({op(79, 8), {52, 67, 69, 65, 0, 1, 0, 52, 1, 75}}), {}},
        {"TYPE COLOR = (RED, GREEN, BLUE); VAR E: ARRAY[COLOR] OF INTEGER;", "E[BLUE] := 5",
         cat({op(79, 8), {52, 2, 69, 0, 0, 2, 0, 116, 5, 76}}), {}},
        {"VAR N: ARRAY[-2..2] OF INTEGER;", "N[0] := 1", cat({op(79, 8), {116, 0, 69, 254, 255, 2, 0, 116, 1, 76}}), {}},
        // element loads by type: REAL 74, LONG 73, a STRING element stays an address
        {"VAR A: ARRAY[1..10] OF REAL; X: REAL;", "X := A[2]",
         cat({op(79, 48), op(79, 8), {116, 2, 69, 1, 0, 4, 0, 74, 78}}), {}},
        {"VAR A: ARRAY[1..2] OF LONG; X: LONG;", "X := A[2]",
         cat({op(79, 16), op(79, 8), {116, 2, 69, 1, 0, 4, 0, 73, 77}}), {}},
        {"VAR A: ARRAY[1..2] OF STRING[5]; T: STRING[5];", "T := A[1]",
         cat({op(79, 20), op(79, 8), {116, 1, 69, 1, 0, 6, 0, 46}}), {}},
        {"VAR A: ARRAY[1..2] OF STRING[5];", "A[2][1] := 'Q'",
         cat({op(79, 8), {116, 2, 69, 1, 0, 6, 0, 116, 1, 69, 0, 0, 1, 0, 52, 81, 75}}), {}},
        // a variable whose type failed: error 32 at its load, no later cascade
        {"VAR I: INTEGER; U: NOSUCH;", "I := U", op(79, 8), {33, 32}},
        {"VAR I: INTEGER; U: NOSUCH;", "U := I", cat({op(79, 10), op(91, 8)}), {33}},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(std::string(c.decls) + " / " + c.statement);
        CompileResult r = compile(program(c.decls, c.statement), enterKeys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(hex(statementPart(r.pgm)), hex(c.code));
    }
}

// Selected elements of VAR parameters start from the address in the slot.
TEST(variables, selectorsOnReferenceParameters) {
    Frame f = at(2, types);
    f.params = "(VAR PA: TA; VAR PS: TS)";
    f.paramBytes = 8;
    expectCode(f, "PA[2] := 7; PS[1] := 'A'; PA[1] := PA[3]",
               cat({op(98, 0), {116, 2, 69, 1, 0, 2, 0, 116, 7, 76},
                    op(98, 4), {116, 1, 69, 0, 0, 1, 0, 52, 65, 75},
                    op(98, 0), {116, 1, 69, 1, 0, 2, 0}, op(98, 0), {116, 3, 69, 1, 0, 2, 0, 72, 76}}));
}
