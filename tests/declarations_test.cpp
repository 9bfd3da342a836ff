// Declarations: the table entries, frame offsets, stored constants, external
// names and return sequences that CONST, TYPE, VAR, EXTERN, PROCEDURE and
// FUNCTION sections leave behind. The tables keep their contents after
// runCompiler returns, so each case inspects them directly.
#include "tests/harness.h"

#include "parser/parser.h"
#include "symtab/tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace pgmc::test;

namespace {

// Given to compile as its key input, the same argument that supplies the "x" a full code buffer
// waits for in the buffer tests. A case whose program makes the compiler wait for keys then finds
// them ready.
const std::string enterKeys(300, '\r');

// Entry k of a case is idtbl[108 + k]. The prev, lastId and enumeration typeRef values in the
// cases are absolute indexes counted from here, so one more standard identifier would shift them
// all. Entry 107, just below, is the program's own.
const int firstProgramId = 108;   // the standard identifiers take 0 .. 107

// Expected copy of one identifier entry. The meaning of address depends on the kind: the value of
// a short constant, the code offset of a stored one, the ordinal of an enumeration literal, the
// size of a type, the offset of a variable or field, the number of an external, the prologue's
// offset of a procedure. typeRef likewise indexes arrayTable, stringTable, btbl (records,
// procedures) or, for enumerations, idtbl.
struct Entry {
    std::string name;
    // prev links a name to the one before it in the same scope, and 0 ends the chain. It need not
    // be the entry just below: a variable declared after a procedure links past the procedure's
    // own names.
    int prev, kind, type, typeRef, storage, level, address;
};

// Expected copy of one btbl entry, used for procedure blocks and for records. A record keeps
// lastParam and paramSize at 0 and has its size in varSize.
struct Block {
    // lastParam is the block's own idtbl entry when there are no parameters. paramSize is where
    // the locals begin: result, parameters and 8 more bytes, so a single INTEGER parameter gives 2
    // + 8 = 10. varSize counts the bytes of the locals alone.
    int lastId, lastParam, paramSize, varSize;
};

// Expected copy of one array entry. totalSize is (high - low + 1) * elSize kept in 16 bits; elRef
// refers to the table that belongs to elType and is 0 for simple elements.
struct Range {
    int indexType, elType, elRef, low, high, elSize, totalSize;
};

// Expected copy of one string entry. size is the maximum length plus one byte, so STRING[80] has
// 81.
struct Str {
    int indexType, size;
};

// One program: its declarations, every idtbl entry from 108 on, every btbl
// entry from the main block (1) on, the array and string tables, the code
// from offset 2 up to the main block's prologue, and the errors reported.
struct DeclCase {
    // The text of the declaration part alone; checkCase wraps it into a program with an empty
    // statement part.
    std::string decls;
    // Listed in the order the entries are made, not by scope: the fields of a record and the names
    // inside a procedure stand between the outer names around them.
    std::vector<Entry> entries;
    // blocks[0] is the main block, so blocks[k] is btbl[k + 1]. Records and procedures share the
    // numbering, in the order they are met in the text.
    std::vector<Block> blocks;
    // In order: external names, the main block's 0 byte, stored constants, then the code of the
    // procedures. The first byte lies at offset 2 of the object, so the first constant of a
    // program without externals has address 3.
    Bytes body;
    // Error numbers in the order reported. This and the next two members have defaults, so a case
    // can end its list early when they are empty.
    std::vector<int> errors = {};
    std::vector<Range> arrays = {};
    std::vector<Str> strings = {};
};

// Entries are compared as text, so a mismatch prints all fields of both sides at once. The fixed
// words take 50 of the 119 usable characters; the rest must hold the name and seven numbers, and
// anything longer would be cut off and escape the comparison.
std::string describe(const Entry& e) {
    char t[120];
    snprintf(t, sizeof t, "'%s' prev %d kind %d type %d ref %d storage %d level %d address %d",
             e.name.c_str(), e.prev, e.kind, e.type, e.typeRef, e.storage, e.level, e.address);
    return t;
}

// Copies the live entry into an Entry, so that actual and expected values pass through the same
// formatter and differ in the text only where the values differ.
std::string describeId(int i) {
    const pgmc::IdEntry& e = pgmc::idtbl[i];
    return describe(Entry{e.name, e.prev, e.kind, e.type, e.typeRef, e.storage, e.level, e.address});
}

std::string describe(const Block& b) {
    char t[80];
    snprintf(t, sizeof t, "lastId %d lastParam %d paramSize %d varSize %d", b.lastId, b.lastParam,
             b.paramSize, b.varSize);
    return t;
}

// Takes the btbl index, which is one more than the position in a case's block list.
std::string describeBlock(int i) {
    const pgmc::BlockEntry& b = pgmc::btbl[i];
    return describe(Block{b.lastId, b.lastParam, b.paramSize, b.varSize});
}

std::string describe(const Range& a) {
    char t[100];
    snprintf(t, sizeof t, "idx %d el %d ref %d low %d high %d elSize %d total %d", a.indexType,
             a.elType, a.elRef, a.low, a.high, a.elSize, a.totalSize);
    return t;
}

std::string describeArray(int i) {
    const pgmc::ArrayEntry& a = pgmc::arrayTable[i];
    return describe(Range{a.indexType, a.elType, a.elRef, a.low, a.high, a.elSize, a.totalSize});
}

// The object file of a program with an empty statement part.
Bytes objectOf(const DeclCase& c) {
    // The main block's variables are the one part of the prologue that differs between cases.
    int varSize = c.blocks.empty() ? 0 : c.blocks[0].varSize;
    // The object starts with a two-byte entry word that points at the main prologue, directly
    // behind the body. With a body of one byte the entry is 3.
    int entry = 2 + static_cast<int>(c.body.size());
    // Body {0} and no variables give 3, 0, 0, 112, 8, 0, 0, 0, 0, the nine bytes of the smallest
    // program. The words after 112 are the main block's paramSize, which is 8, and its varSize;
    // the closing 0 follows the empty statement part.
    return cat({word(entry), c.body, {112, 8, 0}, word(varSize), {0}});
}

// Compiles one program and compares whatever it left in the global tables, so the checks must run
// before the next compile. They are EXPECTs, not ASSERTs: one wrong table does not hide the state
// of the others.
void checkCase(const DeclCase& c) {
    // All cases of a test fail at the same source lines; the trace adds the declarations to tell
    // which one it was.
    SCOPED_TRACE(c.decls);
    CompileResult r = compile(program(c.decls, ""), enterKeys);
    // Holds for the cases with errors as well: a reported declaration error does not change the
    // exit status.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, c.errors);

    // idTop is the index of the last entry, not a count. A program that declares nothing leaves it
    // at 107.
    EXPECT_EQ(pgmc::idTop, firstProgramId - 1 + static_cast<int>(c.entries.size()));
    for (size_t k = 0; k < c.entries.size(); ++k) {
        int i = firstProgramId + static_cast<int>(k);
        // With fewer entries than expected the count check above has already failed; stopping here
        // keeps the loop from reading slots beyond the live table.
        if (i > pgmc::idTop) break;
        EXPECT_EQ(describeId(i), describe(c.entries[k])) << "idtbl entry " << i;
    }
    // blockCount includes btbl[0], which the cases do not list, hence the extra 1 here and in the
    // loop's bound.
    EXPECT_EQ(pgmc::blockCount, 1 + static_cast<int>(c.blocks.size()));
    for (size_t k = 0; k < c.blocks.size() && 1 + static_cast<int>(k) < pgmc::blockCount; ++k)
        EXPECT_EQ(describeBlock(1 + static_cast<int>(k)), describe(c.blocks[k])) << "btbl entry " << k + 1;
    // Arrays, and strings below, are numbered from 0. A typeRef of 0 can therefore mean the first
    // array or string as well as no reference; the type field tells which.
    EXPECT_EQ(pgmc::arrayCount, static_cast<int>(c.arrays.size()));
    for (size_t k = 0; k < c.arrays.size() && static_cast<int>(k) < pgmc::arrayCount; ++k)
        EXPECT_EQ(describeArray(static_cast<int>(k)), describe(c.arrays[k])) << "array entry " << k;
    EXPECT_EQ(pgmc::stringCount, static_cast<int>(c.strings.size()));
    for (size_t k = 0; k < c.strings.size() && static_cast<int>(k) < pgmc::stringCount; ++k) {
        EXPECT_EQ(pgmc::stringTable[k].indexType, c.strings[k].indexType) << "string entry " << k;
        EXPECT_EQ(pgmc::stringTable[k].size, c.strings[k].size) << "string entry " << k;
    }
    // Compares the whole file, so the stored constants, the return sequences and the entry word
    // are checked at their exact offsets. Addresses in the expected entries have to agree with
    // these bytes.
    EXPECT_OBJECT(r.pgm, objectOf(c));
    // nothing of a section's state leaks out of it
    EXPECT_EQ(pgmc::recordDepth, 0);
    // Both are globals that outlive the compilation, and they must be back at rest even after a
    // section that ended in errors, such as a record without END or an EXTERN in the wrong place.
    EXPECT_FALSE(pgmc::externMode);
}

void checkCases(const std::vector<DeclCase>& cases) {
    for (const DeclCase& c : cases) checkCase(c);
}

// The main block of a program that enters no names: the chain is empty, lastParam is the program's
// own entry 107, and variables would begin at offset 8.
const Block mainNone{0, 107, 8, 0};

// lastId is the newest name of the main block itself, which is not always the highest index. After
// a procedure with parameters, for instance, it is still the procedure's entry.
Block mainBlock(int lastId, int varSize = 0) { return Block{lastId, 107, 8, varSize}; }

// kinds, types and storage classes by their numbers, as the tables hold them
enum { kCon = 0, kShort = 1, kVar = 2, kType = 3, kProc = 4, kFunc = 5 };
// Unscoped enums convert to the int fields of the expected structs without casts. tNone is what a
// declaration receives when its type or value could not be used.
enum { tNone = 0, tInt = 1, tReal = 2, tBool = 3, tChar = 4, tStr = 5, tArr = 7, tRec = 8, tEnum = 9,
       tFile = 10, tLong = 11 };
// sRef marks a VAR parameter, sDir a value parameter, frame variable, field or procedure, sExt an
// external. Constants and types hold 0 too, so storage tells something only together with the
// kind.
enum { sRef = 0, sDir = 1, sExt = 2 };

} // namespace

// An INTEGER outside 0 to 255 takes two bytes. C = 256 goes to offset 3, behind the block's 0
// byte, D to 5 and M to 7; -32767 is 0x8001, stored as 1, 128. The hexadecimal 0xFFFFFFFF counts
// as INTEGER -1, not as a LONG. In the last case -A leaves the short range and must be stored
// (0xF6, 0xFF), while E = C emits its own copy of 256 instead of sharing C's address.
TEST(declarations, integerConstants) {
    checkCases({
        // 0 to 255 live in the entry, nothing is emitted
        {"CONST A = 10; B = 255; Z = 0;",
         {{"A", 0, kShort, tInt, 0, 0, 1, 10},
          {"B", 108, kShort, tInt, 0, 0, 1, 255},
          {"Z", 109, kShort, tInt, 0, 0, 1, 0}},
         {mainBlock(110)}, {0}, {}},
        // other values are stored, low byte first, at the entry's address
        {"CONST C = 256; D = -1; M = -32767;",
         {{"C", 0, kCon, tInt, 0, 0, 1, 3},
          {"D", 108, kCon, tInt, 0, 0, 1, 5},
          {"M", 109, kCon, tInt, 0, 0, 1, 7}},
         {mainBlock(110)}, {0, 0, 1, 255, 255, 1, 128}, {}},
        {"CONST H = 0xFFFFFFFF;", {{"H", 0, kCon, tInt, 0, 0, 1, 3}}, {mainBlock(108)},
         {0, 255, 255}, {}},
        // a signed constant identifier, short or stored
        {"CONST A = 10; G = -A; B = A; C = 256; N = -C; E = C;",
         {{"A", 0, kShort, tInt, 0, 0, 1, 10},
          {"G", 108, kCon, tInt, 0, 0, 1, 3},
          {"B", 109, kShort, tInt, 0, 0, 1, 10},
          {"C", 110, kCon, tInt, 0, 0, 1, 5},
          {"N", 111, kCon, tInt, 0, 0, 1, 7},
          {"E", 112, kCon, tInt, 0, 0, 1, 9}},
         {mainBlock(113)}, {0, 0xF6, 0xFF, 0, 1, 0, 0xFF, 0, 1}, {}},
    });
}

// LONG and REAL take four bytes, low byte first: -100000 is 0xFFFE7960 and 1.5 is 0x3FC00000. The
// INTEGER range ends at -32767, so -32768 is already a LONG. CHAR and BOOLEAN constants are stored
// in one byte although their values would fit in the entry, which is why their kind is kCon and
// not kShort.
TEST(declarations, longRealCharBooleanConstants) {
    checkCases({
        {"CONST L = 32768; N = -100000; H = 0x7FFFFFFF; Q = -32768;",
         {{"L", 0, kCon, tLong, 0, 0, 1, 3},
          {"N", 108, kCon, tLong, 0, 0, 1, 7},
          {"H", 109, kCon, tLong, 0, 0, 1, 11},
          {"Q", 110, kCon, tLong, 0, 0, 1, 15}},
         {mainBlock(111)},
         {0, 0, 0x80, 0, 0, 0x60, 0x79, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0x80, 0xFF, 0xFF},
         {}},
        {"CONST R = 1.5; S = -2.0; U = 2E3;",
         {{"R", 0, kCon, tReal, 0, 0, 1, 3},
          {"S", 108, kCon, tReal, 0, 0, 1, 7},
          {"U", 109, kCon, tReal, 0, 0, 1, 11}},
         {mainBlock(110)}, {0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0xFA, 0x44}, {}},
        {"CONST E = 'X'; F = TRUE; G = FALSE; H = +TRUE;",
         {{"E", 0, kCon, tChar, 0, 0, 1, 3},
          {"F", 108, kCon, tBool, 0, 0, 1, 4},
          {"G", 109, kCon, tBool, 0, 0, 1, 5},
          {"H", 110, kCon, tBool, 0, 0, 1, 6}},
         {mainBlock(111)}, {0, 'X', 1, 0, 1}, {}},
        // a minus before a LONG or REAL identifier is reported, the value negated all the same
        {"CONST L = 100000; M = -L; R = 1.5; S = -R;",
         {{"L", 0, kCon, tLong, 0, 0, 1, 3},
          {"M", 108, kCon, tLong, 0, 0, 1, 7},
          {"R", 109, kCon, tReal, 0, 0, 1, 11},
          {"S", 110, kCon, tReal, 0, 0, 1, 15}},
         {mainBlock(111)},
         {0, 0xA0, 0x86, 1, 0, 0x60, 0x79, 0xFE, 0xFF, 0, 0, 0xC0, 0x3F, 0, 0, 0xC0, 0xBF},
         {21, 21}},
        // ... before TRUE it is reported and the value stays
        {"CONST I = -TRUE;", {{"I", 0, kCon, tBool, 0, 0, 1, 3}}, {mainBlock(108)}, {0, 1}, {21}},
    });
}

// For a stored constant the address is where the value lies, not the value. X = BLUE puts the byte
// 2 at offset 3, so Y = X must emit 2; taking the address would emit 3. For the literal GREEN the
// address 1 is the ordinal itself. Likewise the low bound X in the array must become 65, not 3.
// Constants made this way keep the type tEnum but have a typeRef of 0.
TEST(declarations, constantsDeclaredFromStoredOnes) {
    // a CHAR, BOOLEAN or enumeration constant of a CONST section is read from
    // its stored byte; FALSE, TRUE and enumeration literals are their own value
    checkCases({
        {"CONST C = 'A'; D = C; B = TRUE; E = B; F = -C;",
         {{"C", 0, kCon, tChar, 0, 0, 1, 3},
          {"D", 108, kCon, tChar, 0, 0, 1, 4},
          {"B", 109, kCon, tBool, 0, 0, 1, 5},
          {"E", 110, kCon, tBool, 0, 0, 1, 6},
          {"F", 111, kCon, tChar, 0, 0, 1, 7}},
         {mainBlock(112)}, {0, 65, 65, 1, 1, 65}, {21}},
        // the CONST section after the TYPE section comes in the loop's next turn
        {"TYPE COLOR = (RED, GREEN, BLUE); CONST X = BLUE; Y = X; Z = GREEN;",
         {{"COLOR", 0, kType, tEnum, 111, 0, 1, 1},
          {"RED", 108, kCon, tEnum, 111, 0, 1, 0},
          {"GREEN", 109, kCon, tEnum, 111, 0, 1, 1},
          {"BLUE", 110, kCon, tEnum, 111, 0, 1, 2},
          {"X", 111, kCon, tEnum, 0, 0, 1, 3},
          {"Y", 112, kCon, tEnum, 0, 0, 1, 4},
          {"Z", 113, kCon, tEnum, 0, 0, 1, 5}},
         {mainBlock(114)}, {0, 2, 2, 1}, {17}},
        // array bounds take the stored byte too
        {"CONST X = 'A'; TYPE T = ARRAY [X..'C'] OF CHAR;",
         {{"X", 0, kCon, tChar, 0, 0, 1, 3}, {"T", 108, kType, tArr, 0, 0, 1, 3}},
         {mainBlock(109)}, {0, 65}, {}, {{tChar, tChar, 0, 65, 67, 1, 3}}},
    });
}

// A constant whose value cannot be used still gets an entry of type tNone and one 0 byte, so that
// later names and addresses stay in step: X is at 3 and W at 4. The duplicate A = 300 leaves the
// first A untouched, yet its bytes 0x2C, 1 remain in the code.
TEST(declarations, constantErrors) {
    checkCases({
        // a string literal is no constant: skipped, one byte 0
        {"CONST J = 'AB';", {{"J", 0, kCon, tNone, 0, 0, 1, 3}}, {mainBlock(108)}, {0, 0}, {21}},
        // a sign before neither identifier nor number
        {"CONST K = - 'a';", {{"K", 0, kCon, tNone, 0, 0, 1, 3}}, {mainBlock(108)}, {0, 0}, {35}},
        {"CONST X = Y; W = INTEGER;",
         {{"X", 0, kCon, tNone, 0, 0, 1, 3}, {"W", 108, kCon, tNone, 0, 0, 1, 4}},
         {mainBlock(109)}, {0, 0, 0}, {33, 21}},
        // "=" missing; a "," standing for ";"
        {"CONST A 5; B = 1, C = 2;",
         {{"A", 0, kShort, tInt, 0, 0, 1, 5},
          {"B", 108, kShort, tInt, 0, 0, 1, 1},
          {"C", 109, kShort, tInt, 0, 0, 1, 2}},
         {mainBlock(110)}, {0}, {16, 14}},
        // a duplicate makes no entry but its value is still emitted
        {"CONST A = 1; A = 300;", {{"A", 0, kShort, tInt, 0, 0, 1, 1}}, {mainBlock(108)},
         {0, 0x2C, 1}, {30}},
        {"CONST A = 5 6;", {{"A", 0, kShort, tInt, 0, 0, 1, 5}}, {mainBlock(108)}, {0}, {6}},
        // no identifier after CONST: skipped up to BEGIN
        {"CONST = 5;", {}, {mainNone}, {0}, {2}},
    });
}

// The address of a type is its size, and an array's is the totalSize of its table entry. The outer
// dimension takes its table slot before the inner one: for M, slot 1 has 3 * 2 = 6 bytes, which
// becomes the elSize of slot 0, with 2 * 6 = 12 in total. U has 11 elements from -5 to 5, each a
// STRING[9] of 10 bytes, so 110.
TEST(declarations, typeIdentifiersAndArrays) {
    checkCases({
        {"TYPE T = INTEGER; U = T; V = CHAR; W = FILE;",
         {{"T", 0, kType, tInt, 0, 0, 1, 2},
          {"U", 108, kType, tInt, 0, 0, 1, 2},
          {"V", 109, kType, tChar, 0, 0, 1, 1},
          {"W", 110, kType, tFile, 0, 0, 1, 4}},
         {mainBlock(111)}, {0}, {}},
        {"TYPE COLOR = (RED, GREEN, BLUE); A = ARRAY [COLOR] OF INTEGER; "
         "B = ARRAY [RED..BLUE] OF CHAR; C = ARRAY [FALSE..TRUE] OF INTEGER;",
         {{"COLOR", 0, kType, tEnum, 111, 0, 1, 1},
          {"RED", 108, kCon, tEnum, 111, 0, 1, 0},
          {"GREEN", 109, kCon, tEnum, 111, 0, 1, 1},
          {"BLUE", 110, kCon, tEnum, 111, 0, 1, 2},
          {"A", 111, kType, tArr, 0, 0, 1, 6},
          {"B", 112, kType, tArr, 1, 0, 1, 3},
          {"C", 113, kType, tArr, 2, 0, 1, 4}},
         {mainBlock(114)}, {0}, {},
         {{tEnum, tInt, 0, 0, 2, 2, 6}, {tEnum, tChar, 0, 0, 2, 1, 3}, {tBool, tInt, 0, 0, 1, 2, 4}}},
        {"TYPE A = ARRAY [1..10] OF REAL; B = ARRAY [1:10] OF REAL; C = ARRAY ['A'..'Z'] OF BOOLEAN;",
         {{"A", 0, kType, tArr, 0, 0, 1, 40},
          {"B", 108, kType, tArr, 1, 0, 1, 40},
          {"C", 109, kType, tArr, 2, 0, 1, 26}},
         {mainBlock(110)}, {0}, {},
         {{tInt, tReal, 0, 1, 10, 4, 40}, {tInt, tReal, 0, 1, 10, 4, 40}, {tChar, tBool, 0, 65, 90, 1, 26}}},
        // several index ranges, and an array of arrays, make the same entries
        {"TYPE M = ARRAY [1..2, 1..3] OF INTEGER; N = ARRAY [1..2] OF ARRAY [1..3] OF INTEGER;",
         {{"M", 0, kType, tArr, 0, 0, 1, 12}, {"N", 108, kType, tArr, 2, 0, 1, 12}},
         {mainBlock(109)}, {0}, {},
         {{tInt, tArr, 1, 1, 2, 6, 12}, {tInt, tInt, 0, 1, 3, 2, 6},
          {tInt, tArr, 3, 1, 2, 6, 12}, {tInt, tInt, 0, 1, 3, 2, 6}}},
        {"CONST N = 300; TYPE T = ARRAY [FALSE..TRUE, 1..N] OF CHAR; U = ARRAY [-5..5] OF STRING[9];",
         {{"N", 0, kCon, tInt, 0, 0, 1, 3},
          {"T", 108, kType, tArr, 0, 0, 1, 600},
          {"U", 109, kType, tArr, 2, 0, 1, 110}},
         {mainBlock(110)}, {0, 0x2C, 1}, {},
         {{tBool, tArr, 1, 0, 1, 300, 600}, {tInt, tChar, 0, 1, 300, 1, 300}, {tInt, tStr, 0, -5, 5, 10, 110}},
         {{tInt, 10}}},
    });
}

// A faulty array still gets its table entry, so later typeRefs keep their numbers. In the reversed
// range the size is -16, which reads as 65520 in 16 bits. T is already entered, with no type yet,
// while its own element type is read; the error is therefore 10, as for any name that is no type,
// and not 33 as for an undeclared one, and the element size is 0.
TEST(declarations, arrayErrors) {
    checkCases({
        // a REAL low bound becomes INTEGER 0; a high bound of another type becomes the low one
        {"TYPE A = ARRAY [1.5..3] OF CHAR; B = ARRAY [1..'Z'] OF CHAR;",
         {{"A", 0, kType, tArr, 0, 0, 1, 4}, {"B", 108, kType, tArr, 1, 0, 1, 1}},
         {mainBlock(109)}, {0}, {38, 38},
         {{tInt, tChar, 0, 0, 3, 1, 4}, {tInt, tChar, 0, 1, 1, 1, 1}}},
        // the entry is made as given: (1 - 10 + 1) * 2 as 16 bits
        {"TYPE A = ARRAY [10..1] OF INTEGER;", {{"A", 0, kType, tArr, 0, 0, 1, 65520}},
         {mainBlock(108)}, {0}, {31}, {{tInt, tInt, 0, 10, 1, 2, 65520}}},
        {"TYPE A = ARRAY 1..3] OF INTEGER; B = ARRAY [1..3 OF INTEGER; C = ARRAY [1..3] INTEGER;",
         {{"A", 0, kType, tArr, 0, 0, 1, 6},
          {"B", 108, kType, tArr, 1, 0, 1, 6},
          {"C", 109, kType, tArr, 2, 0, 1, 6}},
         {mainBlock(110)}, {0}, {11, 12, 8},
         {{tInt, tInt, 0, 1, 3, 2, 6}, {tInt, tInt, 0, 1, 3, 2, 6}, {tInt, tInt, 0, 1, 3, 2, 6}}},
        // a type cannot use itself; a number or a constant is no type
        {"TYPE T = ARRAY [1..2] OF T; V = 5; W = FALSE; X = REAL;",
         {{"T", 0, kType, tArr, 0, 0, 1, 0},
          {"V", 108, kType, tNone, 0, 0, 1, 0},
          {"W", 109, kType, tNone, 0, 0, 1, 0},
          {"X", 110, kType, tReal, 0, 0, 1, 4}},
         {mainBlock(111)}, {0}, {10, 10, 10}, {{tInt, tNone, 0, 1, 2, 0, 0}}},
        // a TYPE section without a name skips to it; the name then hides INTEGER
        {"TYPE = INTEGER;", {{"INTEGER", 0, kType, tNone, 0, 0, 1, 0}}, {mainBlock(108)}, {0},
         {2, 16, 10}},
        {"TYPE T INTEGER;", {{"T", 0, kType, tInt, 0, 0, 1, 2}}, {mainBlock(108)}, {0}, {16}},
    });
}

// Lengths 1 and 255 are the accepted limits. 0 and 256 are reported with 31, but the entry keeps
// the size computed from them, 1 and 257. For STRING['A'] the CHAR is replaced by INTEGER 0 (38),
// and that 0 then fails the length check as well (31).
TEST(declarations, stringTypes) {
    checkCases({
        {"TYPE S = STRING[80]; U = STRING[0]; V = STRING[256]; W = STRING[255]; X = STRING[1];",
         {{"S", 0, kType, tStr, 0, 0, 1, 81},
          {"U", 108, kType, tStr, 1, 0, 1, 1},
          {"V", 109, kType, tStr, 2, 0, 1, 257},
          {"W", 110, kType, tStr, 3, 0, 1, 256},
          {"X", 111, kType, tStr, 4, 0, 1, 2}},
         {mainBlock(112)}, {0}, {31, 31}, {},
         {{tInt, 81}, {tInt, 1}, {tInt, 257}, {tInt, 256}, {tInt, 2}}},
        // the length given by an enumeration type: its highest ordinal
        {"TYPE COLOR = (RED, GREEN, BLUE); S = STRING[COLOR];",
         {{"COLOR", 0, kType, tEnum, 111, 0, 1, 1},
          {"RED", 108, kCon, tEnum, 111, 0, 1, 0},
          {"GREEN", 109, kCon, tEnum, 111, 0, 1, 1},
          {"BLUE", 110, kCon, tEnum, 111, 0, 1, 2},
          {"S", 111, kType, tStr, 0, 0, 1, 3}},
         {mainBlock(112)}, {0}, {}, {}, {{tEnum, 3}}},
        {"TYPE S = STRING['A']; T = STRING 5];",
         {{"S", 0, kType, tStr, 0, 0, 1, 1}, {"T", 108, kType, tStr, 1, 0, 1, 6}},
         {mainBlock(109)}, {0}, {38, 31, 11}, {}, {{tInt, 1}, {tInt, 6}}},
    });
}

// The type and all its literals refer to the last literal's entry, from which the highest ordinal
// can be read. That index is known only when the list ends, after the earlier literals were
// entered. With H declared twice, one entry remains and it is also the last, 115.
TEST(declarations, enumerations) {
    checkCases({
        // a missing name takes no ordinal; a duplicate takes one
        {"TYPE E = (A, , B); F = (C, D; G = (H, H);",
         {{"E", 0, kType, tEnum, 110, 0, 1, 1},
          {"A", 108, kCon, tEnum, 110, 0, 1, 0},
          {"B", 109, kCon, tEnum, 110, 0, 1, 1},
          {"F", 110, kType, tEnum, 113, 0, 1, 1},
          {"C", 111, kCon, tEnum, 113, 0, 1, 0},
          {"D", 112, kCon, tEnum, 113, 0, 1, 1},
          {"G", 113, kType, tEnum, 115, 0, 1, 1},
          {"H", 114, kCon, tEnum, 115, 0, 1, 0}},
         {mainBlock(115)}, {0}, {2, 4, 30}},
    });
}

// Fields form a chain of their own, one level deeper, with offsets from 0 and no padding: after
// the CHAR A at 0 the nested record B is at 1 and C at 5. Enumeration literals skip all open
// records. ON and OFF link to R at level 1, while L links back to K, and P1 does the same from two
// records deep.
TEST(declarations, records) {
    checkCases({
        {"TYPE R = RECORD A, B: INTEGER; C: REAL END;",
         {{"R", 0, kType, tRec, 2, 0, 1, 8},
          {"A", 0, kVar, tInt, 0, sDir, 2, 0},
          {"B", 109, kVar, tInt, 0, sDir, 2, 2},
          {"C", 110, kVar, tReal, 0, sDir, 2, 4}},
         {mainBlock(108), {111, 0, 0, 8}}, {0}, {}},
        {"TYPE R = RECORD A: INTEGER; A: CHAR END; E = RECORD END;",
         {{"R", 0, kType, tRec, 2, 0, 1, 2},
          {"A", 0, kVar, tInt, 0, sDir, 2, 0},
          {"E", 108, kType, tRec, 3, 0, 1, 0}},
         {mainBlock(110), {109, 0, 0, 2}, {0, 0, 0, 0}}, {0}, {30}},
        // the constants of a field's enumeration belong to the enclosing block
        {"TYPE R = RECORD K: (ON, OFF); L: CHAR END; VAR V: ARRAY [ON..OFF] OF CHAR;",
         {{"R", 0, kType, tRec, 2, 0, 1, 2},
          {"K", 0, kVar, tEnum, 111, sDir, 2, 0},
          {"ON", 108, kCon, tEnum, 111, 0, 1, 0},
          {"OFF", 110, kCon, tEnum, 111, 0, 1, 1},
          {"L", 109, kVar, tChar, 0, sDir, 2, 1},
          {"V", 111, kVar, tArr, 0, sDir, 1, 8}},
         {mainBlock(113, 2), {112, 0, 0, 2}}, {0}, {}, {{tEnum, tChar, 0, 0, 1, 1, 2}}},
        // field names are not visible after their record
        {"TYPE R = RECORD C: INTEGER END; S = ARRAY [1..2] OF C;",
         {{"R", 0, kType, tRec, 2, 0, 1, 2},
          {"C", 0, kVar, tInt, 0, sDir, 2, 0},
          {"S", 108, kType, tArr, 0, 0, 1, 0}},
         {mainBlock(110), {109, 0, 0, 2}}, {0}, {33}, {{tInt, tNone, 0, 1, 2, 0, 0}}},
        {"TYPE R = RECORD A: CHAR; B: RECORD X, Y: INTEGER END; C: BOOLEAN END;",
         {{"R", 0, kType, tRec, 2, 0, 1, 6},
          {"A", 0, kVar, tChar, 0, sDir, 2, 0},
          {"B", 109, kVar, tRec, 3, sDir, 2, 1},
          {"X", 0, kVar, tInt, 0, sDir, 3, 0},
          {"Y", 111, kVar, tInt, 0, sDir, 3, 2},
          {"C", 110, kVar, tBool, 0, sDir, 2, 5}},
         {mainBlock(108), {113, 0, 0, 6}, {112, 0, 0, 4}}, {0}, {}},
        {"TYPE R = RECORD B: RECORD E: (P1, P2) END END;",
         {{"R", 0, kType, tRec, 2, 0, 1, 1},
          {"B", 0, kVar, tRec, 3, sDir, 2, 0},
          {"E", 0, kVar, tEnum, 112, sDir, 3, 0},
          {"P1", 108, kCon, tEnum, 112, 0, 1, 0},
          {"P2", 111, kCon, tEnum, 112, 0, 1, 1}},
         {mainBlock(112), {109, 0, 0, 1}, {110, 0, 0, 1}}, {0}, {}},
        // a field list that stops on a symbol it cannot take ends there, and
        // the record depth is restored: Q's enumeration lands in Q's block
        {"TYPE R = RECORD A: INTEGER\nPROCEDURE Q; TYPE E = (X1, X2); BEGIN END;",
         {{"R", 0, kType, tRec, 2, 0, 1, 2},
          {"A", 0, kVar, tInt, 0, sDir, 2, 0},
          {"Q", 108, kProc, tNone, 3, sDir, 1, 4},
          {"E", 0, kType, tEnum, 113, 0, 2, 1},
          {"X1", 111, kCon, tEnum, 113, 0, 2, 0},
          {"X2", 112, kCon, tEnum, 113, 0, 2, 1}},
         {mainBlock(110), {109, 0, 0, 2}, {113, 110, 8, 0}},
         {0, 0, 113, 8, 0, 0, 0, 110, 0, 0, 0}, {14, 6, 13, 14}},
    });
}

// Run outside checkCase because the source stops inside the field list and never reaches BEGIN, so
// there is no regular object file to compare.
TEST(declarations, unclosedRecordAtEndOfInput) {
    CompileResult r = compile("PROGRAM P;\nTYPE R = RECORD A: INTEGER\n", enterKeys);
    EXPECT_EQ(r.status, 0);
    std::vector<int> errors = r.errors;
    // Guards the iterator range in the next check, which would otherwise run past the end of a
    // shorter list.
    ASSERT_GE(errors.size(), 4u);
    EXPECT_EQ(std::vector<int>(errors.begin(), errors.begin() + 4), (std::vector<int>{6, 14, 6, 13}));
    // Further errors may follow the four, but their number must stay small: at the end of input
    // the parser has to give up instead of reporting the same missing symbols again and again.
    EXPECT_LT(errors.size(), 20u);
    // btbl[2] is the record's block. Its size, the two bytes of A, is recorded even though END
    // never came.
    EXPECT_EQ(pgmc::btbl[2].varSize, 2);
    EXPECT_EQ(pgmc::recordDepth, 0);
}

// Offsets start at 8 and follow each other without alignment: D, a REAL, lies at 13 right behind
// the CHAR at 12. In the second case S takes 11 bytes, R 3, the array 12, F 4 and B 1, 31
// together. The entries of X and Y come between R and A in the table, but A links directly to R,
// so the fields stay out of the main chain.
TEST(declarations, variables) {
    checkCases({
        {"VAR A, B: INTEGER; C: CHAR; D: REAL;",
         {{"A", 0, kVar, tInt, 0, sDir, 1, 8},
          {"B", 108, kVar, tInt, 0, sDir, 1, 10},
          {"C", 109, kVar, tChar, 0, sDir, 1, 12},
          {"D", 110, kVar, tReal, 0, sDir, 1, 13}},
         {mainBlock(111, 9)}, {0}, {}},
        {"VAR S: STRING[10]; R: RECORD X: INTEGER; Y: CHAR END; A: ARRAY [1..3] OF LONG; F: FILE; "
         "B: BOOLEAN;",
         {{"S", 0, kVar, tStr, 0, sDir, 1, 8},
          {"R", 108, kVar, tRec, 2, sDir, 1, 19},
          {"X", 0, kVar, tInt, 0, sDir, 2, 0},
          {"Y", 110, kVar, tChar, 0, sDir, 2, 2},
          {"A", 109, kVar, tArr, 0, sDir, 1, 22},
          {"F", 112, kVar, tFile, 0, sDir, 1, 34},
          {"B", 113, kVar, tBool, 0, sDir, 1, 38}},
         {mainBlock(114, 31), {111, 0, 0, 3}}, {0}, {}, {{tInt, tLong, 0, 1, 3, 4, 12}}, {{tInt, 11}}},
        // ":" missing; a duplicate takes no room; "," for ";"
        {"VAR X INTEGER; Y, Y: CHAR; Z: INTEGER, W: INTEGER;",
         {{"X", 0, kVar, tInt, 0, sDir, 1, 8},
          {"Y", 108, kVar, tChar, 0, sDir, 1, 10},
          {"Z", 109, kVar, tInt, 0, sDir, 1, 11},
          {"W", 110, kVar, tInt, 0, sDir, 1, 13}},
         {mainBlock(111, 7)}, {0}, {5, 30, 14}},
    });
}

// Compiling a procedure must leave the outer block's next offset and name chain as they were. B
// goes to 10, behind the first A, and links to Q, not to Q's local Z. In the last case W continues
// at 12 after Y at 10, giving Q three bytes of variables. Q's prologue is at 14 since the nine
// code bytes of R, starting at 5, come before it. Error 17 marks the section that follows the
// procedure.
TEST(declarations, sectionsAcrossTurnsOfTheDeclarationLoop) {
    checkCases({
        // a later VAR section goes on with the block's own offsets
        {"VAR A: INTEGER;\nPROCEDURE Q; VAR Z: REAL; BEGIN END;\nVAR B: INTEGER;",
         {{"A", 0, kVar, tInt, 0, sDir, 1, 8},
          {"Q", 108, kProc, tNone, 2, sDir, 1, 4},
          {"Z", 0, kVar, tReal, 0, sDir, 2, 8},
          {"B", 109, kVar, tInt, 0, sDir, 1, 10}},
         {mainBlock(111, 4), {110, 109, 8, 4}}, {0, 0, 113, 8, 0, 4, 0, 110, 0, 0, 0}, {17}},
        // names of a procedure hide the outer ones only inside it
        {"TYPE T = INTEGER; PROCEDURE Q; CONST C = 1000; TYPE T = CHAR; VAR X: T; BEGIN END;\n"
         "VAR Y: T;",
         {{"T", 0, kType, tInt, 0, 0, 1, 2},
          {"Q", 108, kProc, tNone, 2, sDir, 1, 6},
          {"C", 0, kCon, tInt, 0, 0, 2, 4},
          {"T", 110, kType, tChar, 0, 0, 2, 1},
          {"X", 111, kVar, tChar, 0, sDir, 2, 8},
          {"Y", 109, kVar, tInt, 0, sDir, 1, 8}},
         {mainBlock(113, 2), {112, 109, 8, 1}}, {0, 0, 0xE8, 3, 113, 8, 0, 1, 0, 110, 0, 0, 0}, {17}},
        // a nested block leaves the enclosing frame as it was
        {"VAR A: CHAR; PROCEDURE Q(X: INTEGER); VAR Y: INTEGER; PROCEDURE R; VAR Z: REAL; BEGIN END;\n"
         "VAR W: CHAR; BEGIN END;",
         {{"A", 0, kVar, tChar, 0, sDir, 1, 8},
          {"Q", 108, kProc, tNone, 2, sDir, 1, 14},
          {"X", 0, kVar, tInt, 0, sDir, 2, 0},
          {"Y", 110, kVar, tInt, 0, sDir, 2, 10},
          {"R", 111, kProc, tNone, 3, sDir, 2, 5},
          {"Z", 0, kVar, tReal, 0, sDir, 3, 8},
          {"W", 112, kVar, tChar, 0, sDir, 2, 12}},
         {mainBlock(109, 1), {114, 110, 10, 3}, {113, 112, 8, 4}},
         {0, 0, 0, 114, 8, 0, 4, 0, 111, 0, 0, 0, 113, 10, 0, 3, 0, 110, 0, 2, 0}, {17}},
    });
}

// Externals are numbered from 0 in order of declaration and take no room in the frame: after five
// of them L still starts at 8 and M at 8 + 81 = 89. The size that counts is length plus one, so
// STRING[63] just fits in 64 bytes, while STRING[64] is reported (61) and cut to 64. T and U share
// one string entry and so one error. For the negative length, two elements of -4 bytes give -8, or
// 65528.
TEST(declarations, externSection) {
    checkCases({
        // the names follow the entry word, then the block's 0 byte
        {"EXTERN X, Y: INTEGER; S: STRING[10];",
         {{"X", 0, kVar, tInt, 0, sExt, 1, 0},
          {"Y", 108, kVar, tInt, 0, sExt, 1, 1},
          {"S", 109, kVar, tStr, 0, sExt, 1, 2}},
         {mainBlock(110)}, {'X', 0, 'Y', 0, 'S', 0, 0}, {}, {}, {{tInt, 11}}},
        {"EXTERN C: (RED, BLUE);",
         {{"C", 0, kVar, tEnum, 110, sExt, 1, 0},
          {"RED", 108, kCon, tEnum, 110, 0, 1, 0},
          {"BLUE", 109, kCon, tEnum, 110, 0, 1, 1}},
         {mainBlock(110)}, {'C', 0, 'R', 'E', 'D', 0, 'B', 'L', 'U', 'E', 0, 0}, {}},
        // record fields are named in the list too; a duplicate adds nothing
        {"EXTERN R: RECORD A: INTEGER END; X, X: CHAR; Y: LONG;",
         {{"R", 0, kVar, tRec, 2, sExt, 1, 0},
          {"A", 0, kVar, tInt, 0, sDir, 2, 0},
          {"X", 108, kVar, tChar, 0, sExt, 1, 1},
          {"Y", 110, kVar, tLong, 0, sExt, 1, 2}},
         {mainBlock(111), {109, 0, 0, 2}}, {'R', 0, 'A', 0, 'X', 0, 'Y', 0, 0}, {30}},
        // external strings hold at most 64 bytes, frame strings any length
        {"EXTERN S: STRING[63]; T, U: STRING[64]; A: ARRAY [1..2] OF STRING[63]; "
         "B: ARRAY [1..2] OF STRING[64];\nVAR L: STRING[80]; M: ARRAY [1..2] OF STRING[80];",
         {{"S", 0, kVar, tStr, 0, sExt, 1, 0},
          {"T", 108, kVar, tStr, 1, sExt, 1, 1},
          {"U", 109, kVar, tStr, 1, sExt, 1, 2},
          {"A", 110, kVar, tArr, 0, sExt, 1, 3},
          {"B", 111, kVar, tArr, 1, sExt, 1, 4},
          {"L", 112, kVar, tStr, 4, sDir, 1, 8},
          {"M", 113, kVar, tArr, 2, sDir, 1, 89}},
         {mainBlock(114, 243)}, {'S', 0, 'T', 0, 'U', 0, 'A', 0, 'B', 0, 0}, {61, 61},
         {{tInt, tStr, 2, 1, 2, 64, 128}, {tInt, tStr, 3, 1, 2, 64, 128}, {tInt, tStr, 5, 1, 2, 81, 162}},
         {{tInt, 64}, {tInt, 65}, {tInt, 64}, {tInt, 65}, {tInt, 81}, {tInt, 81}}},
        // sizes are signed 16-bit values: a negative length (error 31) is no
        // overlong external string, and its size stays -4 (65532)
        {"EXTERN A: ARRAY [1..2] OF STRING[-5]; S: STRING[-5];",
         {{"A", 0, kVar, tArr, 0, sExt, 1, 0}, {"S", 108, kVar, tStr, 1, sExt, 1, 1}},
         {mainBlock(109)}, {'A', 0, 'S', 0, 0}, {31, 31},
         {{tInt, tStr, 0, 1, 2, 65532, 65528}}, {{tInt, 65532}, {tInt, 65532}}},
    });
}

// After a VAR section, after another EXTERN or inside a procedure, EXTERN gives error 18 and is
// then treated like VAR: the name gets storage sDir and a frame offset and is not added to the
// name list. In the second case X stays external 0, while Y is the first frame variable at 8.
TEST(declarations, misplacedExternIsAFrameSection) {
    checkCases({
        {"VAR A: INTEGER; EXTERN X: INTEGER;",
         {{"A", 0, kVar, tInt, 0, sDir, 1, 8}, {"X", 108, kVar, tInt, 0, sDir, 1, 10}},
         {mainBlock(109, 4)}, {0}, {18}},
        {"EXTERN X: INTEGER; EXTERN Y: CHAR;",
         {{"X", 0, kVar, tInt, 0, sExt, 1, 0}, {"Y", 108, kVar, tChar, 0, sDir, 1, 8}},
         {mainBlock(109, 1)}, {'X', 0, 0}, {18}},
        {"PROCEDURE Q; EXTERN X: CHAR; BEGIN END;",
         {{"Q", 0, kProc, tNone, 2, sDir, 1, 4}, {"X", 0, kVar, tChar, 0, sDir, 2, 8}},
         {mainBlock(108), {109, 108, 8, 1}}, {0, 0, 113, 8, 0, 1, 0, 110, 0, 0, 0}, {18}},
    });
}

// A VAR parameter takes 4 bytes whatever its type, a value parameter the size of its type. The
// second case has 4 + 4 + 4 + 1 = 13 bytes, so paramSize is 21, and the return sequence ends with
// the word 13, the bytes below the 8 fixed ones. A parameter whose type is refused has size 0, so
// the one after it gets the same offset.
TEST(declarations, proceduresAndParameters) {
    checkCases({
        {"PROCEDURE Q(A: INTEGER; VAR B: REAL); BEGIN END;",
         {{"Q", 0, kProc, tNone, 2, sDir, 1, 4},
          {"A", 0, kVar, tInt, 0, sDir, 2, 0},
          {"B", 109, kVar, tReal, 0, sRef, 2, 2}},
         {mainBlock(108), {110, 110, 14, 0}}, {0, 0, 113, 14, 0, 0, 0, 110, 0, 6, 0}, {}},
        {"PROCEDURE Q(VAR A, B: INTEGER; C: LONG; D: CHAR); BEGIN END;",
         {{"Q", 0, kProc, tNone, 2, sDir, 1, 4},
          {"A", 0, kVar, tInt, 0, sRef, 2, 0},
          {"B", 109, kVar, tInt, 0, sRef, 2, 4},
          {"C", 110, kVar, tLong, 0, sDir, 2, 8},
          {"D", 111, kVar, tChar, 0, sDir, 2, 12}},
         {mainBlock(108), {112, 112, 21, 0}}, {0, 0, 113, 21, 0, 0, 0, 110, 0, 13, 0}, {}},
        // a group without a type takes the previous group's type and size
        {"PROCEDURE Q(VAR A: INTEGER; B); BEGIN END;",
         {{"Q", 0, kProc, tNone, 2, sDir, 1, 4},
          {"A", 0, kVar, tInt, 0, sRef, 2, 0},
          {"B", 109, kVar, tInt, 0, sDir, 2, 4}},
         {mainBlock(108), {110, 110, 16, 0}}, {0, 0, 113, 16, 0, 0, 0, 110, 0, 8, 0}, {5}},
        {"VAR X: INTEGER; PROCEDURE Q(A: X; B: INTEGER); BEGIN END;",
         {{"X", 0, kVar, tInt, 0, sDir, 1, 8},
          {"Q", 108, kProc, tNone, 2, sDir, 1, 4},
          {"A", 0, kVar, tNone, 0, sDir, 2, 0},
          {"B", 110, kVar, tInt, 0, sDir, 2, 0}},
         {mainBlock(109, 2), {111, 111, 10, 0}}, {0, 0, 113, 10, 0, 0, 0, 110, 0, 2, 0}, {10}},
        // a list not closed: the ";" leads to BEGIN, which starts no group
        // (6), ")" is missing (4), and so is the heading's ";" (14)
        {"PROCEDURE Q(A: INTEGER; BEGIN END;",
         {{"Q", 0, kProc, tNone, 2, sDir, 1, 4}, {"A", 0, kVar, tInt, 0, sDir, 2, 0}},
         {mainBlock(108), {109, 109, 10, 0}}, {0, 0, 113, 10, 0, 0, 0, 110, 0, 2, 0}, {6, 4, 14}},
        {"PROCEDURE Q(1); BEGIN END;", {{"Q", 0, kProc, tNone, 2, sDir, 1, 4}},
         {mainBlock(108), {0, 108, 8, 0}}, {0, 0, 113, 8, 0, 0, 0, 110, 0, 0, 0}, {7}},
        // a parameter type must be a type identifier
        {"PROCEDURE Q(A: ARRAY [1..2] OF INTEGER); BEGIN END;",
         {{"Q", 0, kProc, tNone, 2, sDir, 1, 4},
          {"A", 0, kVar, tNone, 0, sDir, 2, 0},
          {"INTEGER", 109, kVar, tNone, 0, sDir, 2, 0}},
         {mainBlock(108), {110, 110, 8, 0}}, {0, 0, 113, 8, 0, 0, 0, 110, 0, 0, 0}, {2, 14, 14, 5}},
        // a heading without a name enters the empty name
        {"PROCEDURE ; BEGIN END;", {{"", 0, kProc, tNone, 2, sDir, 1, 4}},
         {mainBlock(108), {0, 108, 8, 0}}, {0, 0, 113, 8, 0, 0, 0, 110, 0, 0, 0}, {2, 14, 14}},
        {"PROCEDURE Q BEGIN END;", {{"Q", 0, kProc, tNone, 2, sDir, 1, 4}},
         {mainBlock(108), {0, 108, 8, 0}}, {0, 0, 113, 8, 0, 0, 0, 110, 0, 0, 0}, {14, 14}},
    });
}

// A function reserves 4 bytes at offset 0 for its result whatever the type, so the parameters
// start at 4 and an empty list gives paramSize 12. The byte after 110 is the result's size: 4 for
// LONG, REAL and FILE, 1 for CHAR, BOOLEAN and enumerations, 0 for the STRING type and for a
// result of type tNone. The 4 reserved bytes count in the final word in either case.
TEST(declarations, functionsAndResults) {
    // In the last case the five errors belong to F1 to F5 in turn. A refused result type does not
    // stop the function from being entered and compiled, so the prologues remain 10 bytes apart.
    checkCases({
        // an INTEGER result is recorded as LONG and returned in 4 bytes
        {"FUNCTION F(X: INTEGER): INTEGER; BEGIN END;",
         {{"F", 0, kFunc, tLong, 2, sDir, 1, 4}, {"X", 0, kVar, tInt, 0, sDir, 2, 4}},
         {mainBlock(108), {109, 109, 14, 0}}, {0, 0, 113, 14, 0, 0, 0, 110, 4, 6, 0}, {}},
        {"FUNCTION G: BOOLEAN; BEGIN END;", {{"G", 0, kFunc, tBool, 2, sDir, 1, 4}},
         {mainBlock(108), {0, 108, 12, 0}}, {0, 0, 113, 12, 0, 0, 0, 110, 1, 4, 0}, {}},
        {"FUNCTION F(A: REAL; VAR B: CHAR): CHAR; VAR L: LONG; BEGIN END;",
         {{"F", 0, kFunc, tChar, 2, sDir, 1, 4},
          {"A", 0, kVar, tReal, 0, sDir, 2, 4},
          {"B", 109, kVar, tChar, 0, sRef, 2, 8},
          {"L", 110, kVar, tLong, 0, sDir, 2, 20}},
         {mainBlock(108), {111, 110, 20, 4}}, {0, 0, 113, 20, 0, 4, 0, 110, 1, 12, 0}, {}},
        // the result size byte of each result type
        {"TYPE E = (ON, OFF); S = STRING[5];\n"
         "FUNCTION F1: REAL; BEGIN END;\nFUNCTION F2: CHAR; BEGIN END;\n"
         "FUNCTION F3: LONG; BEGIN END;\nFUNCTION F4: E; BEGIN END;\n"
         "FUNCTION F5: S; BEGIN END;\nFUNCTION F6: FILE; BEGIN END;",
         {{"E", 0, kType, tEnum, 110, 0, 1, 1},
          {"ON", 108, kCon, tEnum, 110, 0, 1, 0},
          {"OFF", 109, kCon, tEnum, 110, 0, 1, 1},
          {"S", 110, kType, tStr, 0, 0, 1, 6},
          {"F1", 111, kFunc, tReal, 2, sDir, 1, 4},
          {"F2", 112, kFunc, tChar, 3, sDir, 1, 14},
          {"F3", 113, kFunc, tLong, 4, sDir, 1, 24},
          {"F4", 114, kFunc, tEnum, 5, sDir, 1, 34},
          {"F5", 115, kFunc, tStr, 6, sDir, 1, 44},
          {"F6", 116, kFunc, tFile, 7, sDir, 1, 54}},
         {mainBlock(117), {0, 112, 12, 0}, {0, 113, 12, 0}, {0, 114, 12, 0}, {0, 115, 12, 0},
          {0, 116, 12, 0}, {0, 117, 12, 0}},
         cat({{0},
              {0, 113, 12, 0, 0, 0, 110, 4, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 1, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 4, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 1, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 0, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 4, 4, 0}}),
         {}, {}, {{tInt, 6}}},
        // result type missing, not an identifier, structured, not a type, undeclared
        {"TYPE T = ARRAY [1..2] OF INTEGER; VAR V: INTEGER;\n"
         "FUNCTION F1; BEGIN END;\nFUNCTION F2: ARRAY [1..2] OF INTEGER; BEGIN END;\n"
         "FUNCTION F3: T; BEGIN END;\nFUNCTION F4: V; BEGIN END;\nFUNCTION F5: U; BEGIN END;",
         {{"T", 0, kType, tArr, 0, 0, 1, 4},
          {"V", 108, kVar, tInt, 0, sDir, 1, 8},
          {"F1", 109, kFunc, tNone, 2, sDir, 1, 4},
          {"F2", 110, kFunc, tNone, 3, sDir, 1, 14},
          {"F3", 111, kFunc, tNone, 4, sDir, 1, 24},
          {"F4", 112, kFunc, tNone, 5, sDir, 1, 34},
          {"F5", 113, kFunc, tNone, 6, sDir, 1, 44}},
         {mainBlock(114, 2), {0, 110, 12, 0}, {0, 111, 12, 0}, {0, 112, 12, 0}, {0, 113, 12, 0},
          {0, 114, 12, 0}},
         cat({{0},
              {0, 113, 12, 0, 0, 0, 110, 0, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 0, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 0, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 0, 4, 0},
              {0, 113, 12, 0, 0, 0, 110, 0, 4, 0}}),
         {5, 2, 40, 10, 33}, {{tInt, tInt, 0, 1, 2, 2, 4}}},
    });
}

// Block numbers follow the headings, code follows the ends of the blocks. In the first case the
// three 0 bytes of the open blocks lie at 2 to 4, B's nine bytes start at 5, A's at 14, and the
// entry word is 23. The first byte of the prologue and of the return sequence rises by one with
// each level: 113 and 110, then 114 and 111, then 115 and 112.
TEST(declarations, nestedBlocksAndEntryAddresses) {
    checkCases({
        // inner code first; the entry word holds the main prologue's address
        {"PROCEDURE A; PROCEDURE B; BEGIN END; BEGIN END;",
         {{"A", 0, kProc, tNone, 2, sDir, 1, 14}, {"B", 0, kProc, tNone, 3, sDir, 2, 5}},
         {mainBlock(108), {109, 108, 8, 0}, {0, 109, 8, 0}},
         {0, 0, 0, 114, 8, 0, 0, 0, 111, 0, 0, 0, 113, 8, 0, 0, 0, 110, 0, 0, 0}, {}},
        // a procedure declared at level 3 is refused once and compiled on
        {"PROCEDURE A; PROCEDURE B; PROCEDURE C; BEGIN END; BEGIN END; BEGIN END;",
         {{"A", 0, kProc, tNone, 2, sDir, 1, 24},
          {"B", 0, kProc, tNone, 3, sDir, 2, 15},
          {"C", 0, kProc, tNone, 4, sDir, 3, 6}},
         {mainBlock(108), {109, 108, 8, 0}, {110, 109, 8, 0}, {0, 110, 8, 0}},
         {0, 0, 0, 0, 115, 8, 0, 0, 0, 112, 0, 0, 0, 114, 8, 0, 0, 0, 111, 0, 0, 0, 113, 8, 0, 0, 0,
          110, 0, 0, 0},
         {58}},
    });
}

// Needs the console text, which checkCase does not look at. The caret's position shows that the
// error is raised when the name is read, before the rest of the heading.
TEST(declarations, levelRestrictionIsReportedAtTheName) {
    CompileResult r = compile(
        "PROGRAM P;\nPROCEDURE A; PROCEDURE B; PROCEDURE C; BEGIN END; BEGIN END; BEGIN END;\nBEGIN END.\n",
        enterKeys);
    EXPECT_EQ(r.status, 0);
    // C begins at column 36 of its line
    EXPECT_NE(r.out.find("\n******* " + std::string(36, ' ') + "^Implementation restriction\n"),
              std::string::npos)
        << r.out;
    // One error only: the body of C and the blocks around it are still compiled, and they must not
    // repeat the message.
    EXPECT_EQ(r.errors, (std::vector<int>{58}));
}
