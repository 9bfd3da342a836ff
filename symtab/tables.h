// The symbol tables: idtbl, btbl, the array and string tables, the display.
#pragma once

#include "lexer/names.h"
#include "symtab/types.h"

#include <cstdint>
#include <string>

namespace pgmc {

const int maxIds = 751;      // idtbl entries 0 .. 750
const int maxBlocks = 200;
const int maxArrays = 100;
const int maxStrings = 100;
const int maxLevel = 7;      // display levels 0 .. 7
// btbl's block 0 holds the standard names, the block after it the main
// program's.
const int mainBlock = 1;

struct IdEntry {
    // At most significantLength characters, NUL-terminated and padded
    // with NUL to all nameWidth bytes, so that two names compare as two
    // 64-bit words.
    alignas(8) char name[nameWidth];
    int16_t prev;
    uint8_t kind;
    uint8_t type;
    uint16_t typeRef;
    uint8_t storage;
    uint8_t level;
    uint16_t address;
};

// Where a CHAR, BOOLEAN or enumeration constant keeps its value: FALSE,
// TRUE and the literals of an enumeration in the entry's address, a
// constant of a CONST section (typeRef 0) in a byte of the code, at an
// address above the entry word at 0.
inline bool holdsOwnValue(const IdEntry& c) { return c.address < 2 || c.typeRef != 0; }

struct BlockEntry {
    uint16_t lastId;
    uint16_t lastParam;
    uint16_t paramSize;
    uint16_t varSize;
};

// The bytes of a routine's frame after its parameters that the interpreter
// keeps for itself; a routine's paramSize counts them, so that a record's
// block, which has no parameters, is the one with paramSize 0.
const uint16_t frameReserve = 8;
inline bool isRecordBlock(const BlockEntry& b) { return b.paramSize == 0; }

struct ArrayEntry {
    uint8_t indexType;
    uint8_t elType;
    uint16_t elRef;
    int16_t low;
    int16_t high;
    uint16_t elSize;
    uint16_t totalSize;
};

struct StringEntry {
    uint8_t indexType;
    uint16_t size;
};

extern IdEntry idtbl[maxIds];
extern BlockEntry btbl[maxBlocks];
extern ArrayEntry arrayTable[maxArrays];
extern StringEntry stringTable[maxStrings];

// Entries by a typeRef, which after an error can belong to another table (a
// routine refused as a duplicate completes the last entry made, whatever it
// is): an index outside the table gives entry 0.
inline const BlockEntry& blockOf(uint16_t typeRef) { return btbl[typeRef < maxBlocks ? typeRef : 0]; }
inline const StringEntry& stringOf(uint16_t typeRef) {
    return stringTable[typeRef < maxStrings ? typeRef : 0];
}
extern int16_t display[maxLevel + 1];

extern int16_t idTop;
extern int16_t blockCount;
extern int16_t arrayCount;
extern int16_t stringCount;

void resetTables();
int enterArray(uint8_t indexType, int16_t low, int16_t high);
int enterString(uint8_t indexType, int16_t length);
void enterBlock();
// Index of the new entry, or 0 when the name is already declared in the block.
int enterId(const char* name, uint8_t kind, int level);
// Called with each new entry as enterId makes it, while set (the parser sets
// it for the EXTERN section, whose names go to the object file the moment
// they are entered, before the scanner reads on); cleared by resetTables.
extern void (*entryMade)(int entry);
// Index of the innermost visible declaration, or 0 (error 33 reported).
int lookupId(const char* name, int level);

// idtbl's fixed entries: 0 the search sentinel, then the standard names,
// then the main program's own (nameless) entry; the program's names follow.
const int standardEntryCount = 107;            // the sentinel and the standard names
const int programEntry = standardEntryCount;   // the main block's entry
const int firstProgramName = programEntry + 1;

void enterStandardIds();
// The name of the standard function or procedure that a number in the code
// stands for, or "" when none has it. The function variants 1, 3, 8 and 10
// carry their argument class: "ABS(real)", "SUCC(char/enum)".
std::string standardFunctionName(int number);
std::string standardProcedureName(int number);

// How a call of a standard routine is compiled: a function by the class
// of argument it takes (standardFunctionClass describes each), a procedure
// by the syntax of its arguments.
enum RoutineClass : uint8_t {
    rc_numeric,     // ABS, SQR
    rc_integer,     // ODD, CHR
    rc_ordinal,     // ORD
    rc_successor,   // SUCC, PRED
    rc_real,        // ROUND, TRUNC, SIN .. SQRT
    rc_random,      // RANDOM
    rc_file,        // EOF
    rc_string,      // PKIMG, UPIMG
    functionClassCount,
    // READ, READLN, WRITE, WRITELN: arguments of a syntax of their own
    rc_read = functionClassCount,
    rc_readln,
    rc_write,
    rc_writeln,
    rc_pattern,     // arguments as an argument pattern says
};

// One row per standard routine, in the order of their idtbl entries.
struct StandardRoutine {
    const char* name;
    uint16_t number;     // the number the code calls it by (the operand of sfn, sproc)
    uint8_t result;      // a function's result type as entered; ty_none for a procedure
    RoutineClass routineClass;
    // A pattern procedure's arguments, one letter each (patternArgument
    // reads them): i r c a value of type INTEGER, REAL, CHAR; I L C S A F
    // a variable of type INTEGER, LONG, CHAR, STRING, ARRAY, FILE; * a
    // variable of any type. Null for the other routines.
    const char* pattern;

    constexpr bool isFunction() const { return routineClass < functionClassCount; }
};

// What one letter of an argument pattern asks for.
struct PatternArgument {
    bool variable;   // a variable, passed by its address; else a value
    int type;        // the type code; -1 for a variable of any type
};
PatternArgument patternArgument(char letter);

// The argument class of a standard function.
struct StandardFunctionClass {
    uint8_t accepts[4];      // type codes accepted, ty_none ending the list early
    bool resultOfArgument;   // the result has the argument's type
    bool convertInteger;     // an INTEGER or LONG argument is converted to REAL
    bool keepsTypeRef;       // the result stays in the argument's enumeration
    TypeSet variantTypes;    // argument types that select the variant
    // The name of the variant, at the next function number; null when
    // there is none.
    const char* variant;
};
const StandardFunctionClass& standardFunctionClass(int number);
// The standard function or procedure with that number, or null.
const StandardRoutine* standardFunction(int number);
const StandardRoutine* standardProcedure(int number);
// A procedure's argument pattern; null for READ, WRITE, READLN, WRITELN
// and numbers no procedure has.
const char* argumentPattern(int number);

} // namespace pgmc
