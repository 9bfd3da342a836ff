// The standard identifiers and the error messages as the language defines
// them, written out once for the tests. The standard identifiers: entries
// 0 to 106 of idtbl in order, with each standard procedure's argument
// pattern. The tables, the listing's dump, the disassembler's names and the
// procedure calls are all checked against it.
#pragma once

#include "symtab/tables.h"
#include "symtab/types.h"

#include <cstdint>
#include <vector>

namespace pgmc::test {

// The kinds of argument a standard procedure's pattern is made of: a value
// (v) or a variable (r) of the type named; rAny is a variable of any type.
enum ArgKind { vInt, vReal, vChar, rInt, rLong, rChar, rString, rArray, rFile, rAny };

struct StandardName {
    const char* name;
    uint8_t kind;
    uint8_t type;
    uint16_t address;            // a function's or procedure's number
    std::vector<ArgKind> args;   // procedures 5 to 81: the pattern
};

// idtbl 0 .. standardEntryCount - 1; programEntry, behind them, is each
// program's own (the main block).
extern const StandardName standardNames[standardEntryCount];

// The procedures compiled against an argument pattern: numbers 5 to 81.
const std::vector<StandardName>& patternProcedures();

// The messages of errors 1 to 61 as the users read them, written out once
// for the tests (entry 0 is empty): the compiler's table, the dialogue and
// the batch lines are checked against them.
extern const char* const errorMessages[62];

} // namespace pgmc::test
