// The parse routines of the recursive descent, shared by the parser files.
#pragma once

#include "base/observer.h"
#include "lexer/scanner.h"
#include "lexer/symsets.h"
#include "symtab/tables.h"
#include "symtab/types.h"

#include <algorithm>
#include <cstdint>

namespace pgmc {

// A parsed constant: its type code and 4 value bytes (an INTEGER sign-extended,
// a LONG, a byte value, or the bits of a REAL).
struct ConstantValue {
    uint8_t type = ty_none;
    int32_t value = 0;
};

float constantReal(const ConstantValue& c);
void setConstantReal(ConstantValue& c, float x);

extern uint16_t varOffset;     // running frame offset of the block being declared

// The largest size of a type or record, and of a frame: offsets and sizes
// are 16 bits, and a type's size is read as a signed value.
const int32_t maxTypeSize = 32767;
const int32_t maxFrameSize = 65535;
inline bool fitsInteger(int32_t v) { return v >= -32768 && v <= 32767; }

// Where the storage of a record or a frame ends, kept in 32 bits beside the
// 16-bit offsets given out: error 58 once when it first passes its limit.
// A negative size (an erroneous range or length) takes no room here. Once
// reported, the end is set far below 0, where no number of sizes (at most
// the table's 751 names of 32767 bytes) can bring it to the limit again.
void reportStoragePassed();
template <int32_t limit>
struct StorageEnd {
    static const int32_t reported = -(1 << 30);
    int32_t end = 0;
    void grow(uint16_t size) {
        end += std::max<int32_t>(static_cast<int16_t>(size), 0);
        if (end > limit) [[unlikely]] {
            end = reported;
            reportStoragePassed();
        }
    }
};
// The frame of the block being declared.
extern StorageEnd<maxFrameSize> frameEnd;
extern int recordDepth;        // RECORD types being parsed one inside the other
extern bool externMode;        // the main program's EXTERN section is being parsed
extern uint16_t externCount;   // its variables so far: the next one's external number
// typeRef of each function's declared result type, by the function's block
extern uint16_t resultRef[maxBlocks];
inline uint16_t resultTypeRef(uint16_t block) { return resultRef[block < maxBlocks ? block : 0]; }

void resetParser();

// block.cpp
int compileBlock(const SymbolSet& followSet, bool isFunction, int level);

// constants.cpp
void parseConstant(const SymbolSet& followSet, ConstantValue& out, int level);
void parseConstDeclarations(const SymbolSet& followSet, int level);

// types.cpp
void parseType(const SymbolSet& followSet, uint8_t& type, uint16_t& typeRef, uint16_t& size,
               int level);
void parseArrayOrStringType(uint16_t& typeRef, uint16_t& size, const SymbolSet& followSet, uint8_t kind,
                    int level);
void parseTypeDeclarations(const SymbolSet& followSet, int level);
// In an EXTERN section a string (of a variable, or the elements of an
// array) holds at most 64 bytes: a longer one is cut to 64 with error 61.
void limitExternString(uint8_t type, uint16_t& size);

// declarations.cpp
void parseVarDeclarations(const SymbolSet& followSet, int level);
void parseParameterList(const SymbolSet& followSet, int level);
void parseProcedureDeclaration(const SymbolSet& followSet, int level);
// identifier {, identifier}: the variables, parameters or fields of one group
void parseNameGroup(int level);

// identifier {, identifier} : type, the group of a VAR (or EXTERN) section
// or of a record's fields: the names entered at `level`, each given the
// type, and then, in the order of entry, placed by place(entry, size) (its
// storage and address; `size` is the type's, which the placing may cut).
template <class Place>
void parseTypedGroup(const SymbolSet& typeFollow, int level, Place place) {
    int first = idTop;
    parseNameGroup(level);
    checkSymbol(colon, errColonExpected);
    int last = idTop;
    uint8_t type;
    uint16_t typeRef, size;
    parseType(typeFollow, type, typeRef, size, level);
    for (int i = first + 1; i <= last; ++i) {
        IdEntry& e = idtbl[i];
        e.type = type;
        e.typeRef = typeRef;
        place(e, size);
    }
    if (compilerObserver) compilerObserver->declarationEnded(first, last);
}

// The definitions of a CONST or TYPE section, from its keyword on:
// identifier = ... ; {identifier = ... ;}, each name entered as `kind` and
// then defined by define(entry, follow), where entry is 0 for a name
// declared twice.
template <class Define>
void parseDefinitions(const SymbolSet& followSet, uint8_t kind, int level, Define define) {
    if (compilerObserver) compilerObserver->sectionBegun(sym, display[level]);
    nextSymbol();
    testSymbols(SymbolSet{ident}, declStarters, errIdentExpected);
    SymbolSet s = withMembers(followSet, {semicolon, comma, ident});
    while (sym == ident) {
        int e = enterId(idName, kind, level);
        nextSymbol();
        checkSymbol(eql, errEqualExpected);
        define(e, s);
        if (compilerObserver) compilerObserver->declarationEnded(e - 1, e);
        testSemicolon(followSet);
    }
    if (compilerObserver) compilerObserver->sectionEnded();
}

// variables.cpp
bool isSelectorStart(Symbol s);
void loadVariable(int entry);
void emitVariableAddress(int entry);
void parseSelector(const SymbolSet& followSet, TypeItem& item, int level);
void loadSelected(const TypeItem& item);
void storeValue(uint8_t type);
// identifier [selectors]: the address of a variable and its type; false when
// there is no identifier (error 2) or the name is undeclared
bool parseVariableAddress(const SymbolSet& followSet, TypeItem& item, int level);

// expressions.cpp
void parseExpression(const SymbolSet& followSet, TypeItem& item, int level);
void parseSimpleExpression(const SymbolSet& followSet, TypeItem& item, int level);
void parseTerm(const SymbolSet& followSet, TypeItem& item, int level);
void parseFactor(const SymbolSet& followSet, TypeItem& item, int level);
uint8_t resultType(uint8_t left, uint8_t right);

// calls.cpp
void parseCall(const SymbolSet& followSet, int entry, int level);
void parseStandardFunction(int number, TypeItem& item, const SymbolSet& followSet, int level);
void patchPendingCalls(int entry);
void resetCalls();
// The depth past which a statement is looked at before it is compiled:
// maxStatementDepth (the depth the stack allows), or 0 once an observer has
// been told of the first block, so that every statement passes there and
// the observer is told that it begins, at no cost to a run nobody watches
// (the test is made anyway). resetParser sets maxStatementDepth.
const int maxStatementDepth = 256;
extern int statementWatchDepth;

// statements.cpp
void parseStatement(const SymbolSet& followSet, int level);
// statement {; statement}, a statement keyword standing for a missing ";"
void parseStatementSequence(const SymbolSet& followSet, int level);
// functionResult: entry is the function being compiled, and its result is
// assigned (its name on the left of :=)
void parseAssignment(bool functionResult, int entry, const SymbolSet& followSet, int level);
void parseCompound(const SymbolSet& followSet, int level);
void parseIf(const SymbolSet& followSet, int level);
void parseCase(const SymbolSet& followSet, int level);
void parseRepeat(const SymbolSet& followSet, int level);
void parseWhile(const SymbolSet& followSet, int level);
void parseFor(const SymbolSet& followSet, int level);

// stdio.cpp: READ, WRITE, READLN, WRITELN and the dispatch
void parseStandardProcedure(int number, const SymbolSet& followSet, int level);
// media.cpp: the procedures with an argument pattern
void parsePatternProcedure(int number, const SymbolSet& followSet, int level);
void parseValueArgument(uint8_t expected, const SymbolSet& followSet, int level);
void parseVariableArgument(int expected, const SymbolSet& followSet, int level);

} // namespace pgmc
