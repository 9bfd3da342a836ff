// The predeclared identifiers: block 0, static level 0.
#include "symtab/tables.h"

#include <cstring>
#include <iterator>

namespace pgmc {

namespace {

// Appends one entry to the identifier table, for block 0 and level 0. It goes around enterId, so
// nothing here checks for a duplicate name or a full table, and neither entryMade nor the observer
// hears of the entry. resetTables must have run first: it sets idTop to -1, so the first call
// fills entry 0, and it clears the name bytes this method leaves unwritten.
void enterStandard(const char* name, uint8_t kind, uint8_t type, uint16_t address) {
    ++idTop;
    IdEntry& e = idtbl[idTop];
    // Cut to the same length as nameKey cuts a looked-up name; a longer name stored whole would
    // never compare equal.
    size_t n = strnlen(name, significantLength);
    memcpy(e.name, name, n);
    // Only one NUL is written. sameName compares all 16 bytes, so the bytes after this one must
    // still be zero from resetTables.
    e.name[n] = '\0';
    // Each entry links to the one just below, the run that searchBlock counts down along. Entry 0
    // gets -1, which is never followed because a search stops at the sentinel's name.
    e.prev = static_cast<int16_t>(idTop - 1);
    e.kind = kind;
    e.type = type;
    e.address = address;
    e.typeRef = 0;
    e.storage = st_direct;
    e.level = 0;
}

// A row for enterStandard. The position of a row in the table is also its index in idtbl, so
// moving or inserting a row renumbers the entries after it.
struct StandardId {
    const char* name;
    uint8_t kind;
    uint8_t type;
    uint16_t address;   // size of a type, number of a routine, value of a constant
};

// The search sentinel, the constants and the types; the routines follow
// them, then the main program's own entry.
const StandardId standardIds[] = {
    {"", ik_variable, ty_none, 0},   // the search sentinel
    {"FALSE", ik_constant, ty_boolean, 0},
    {"TRUE", ik_constant, ty_boolean, 1},
    {"FILE", ik_type, ty_file, 4},
    {"REAL", ik_type, ty_real, 4},
    {"CHAR", ik_type, ty_char, 1},
    {"BOOLEAN", ik_type, ty_boolean, 1},
    {"INTEGER", ik_type, ty_integer, 2},
    {"LONG", ik_type, ty_long, 4},
};

// The standard functions and procedures in the order of their entries,
// with the numbers the code calls them by.
constexpr StandardRoutine standardRoutines[] = {
    {"ABS", 0, ty_integer, rc_numeric, nullptr},
    {"SQR", 2, ty_integer, rc_numeric, nullptr},
    {"ODD", 4, ty_boolean, rc_integer, nullptr},
    {"CHR", 5, ty_char, rc_integer, nullptr},
    {"ORD", 6, ty_integer, rc_ordinal, nullptr},
    {"SUCC", 7, ty_integer, rc_successor, nullptr},
    {"PRED", 9, ty_integer, rc_successor, nullptr},
    {"ROUND", 11, ty_integer, rc_real, nullptr},
    {"TRUNC", 12, ty_integer, rc_real, nullptr},
    {"SIN", 13, ty_real, rc_real, nullptr},
    {"COS", 14, ty_real, rc_real, nullptr},
    {"ATAN", 15, ty_real, rc_real, nullptr},
    {"EXP", 16, ty_real, rc_real, nullptr},
    {"LN", 17, ty_real, rc_real, nullptr},
    {"SQRT", 18, ty_real, rc_real, nullptr},
    {"RANDOM", 19, ty_real, rc_random, nullptr},
    {"EOF", 20, ty_boolean, rc_file, nullptr},
    {"PKIMG", 21, ty_integer, rc_string, nullptr},
    {"UPIMG", 22, ty_integer, rc_string, nullptr},
    {"READ", 1, ty_none, rc_read, nullptr},
    {"WRITE", 2, ty_none, rc_write, nullptr},
    {"READLN", 3, ty_none, rc_readln, nullptr},
    {"WRITELN", 4, ty_none, rc_writeln, nullptr},
    {"OPEN", 5, ty_none, rc_pattern, "FSI"},
    {"CLOSE", 6, ty_none, rc_pattern, "F"},
    {"CLEAR", 7, ty_none, rc_pattern, ""},
    {"FILL", 8, ty_none, rc_pattern, "i"},
    {"CIRCLE", 9, ty_none, rc_pattern, "i"},
    {"SETCLR", 10, ty_none, rc_pattern, "ii"},
    {"SETFNT", 11, ty_none, rc_pattern, "i"},
    {"WAIT", 12, ty_none, rc_pattern, "i"},
    {"CURSOR", 13, ty_none, rc_pattern, "i"},
    {"PLAY", 14, ty_none, rc_pattern, "ii"},
    {"FIND", 15, ty_none, rc_pattern, "i"},
    {"VIDEO", 16, ty_none, rc_pattern, "i"},
    {"VCMND", 17, ty_none, rc_pattern, "i"},
    {"MOVGABS", 18, ty_none, rc_pattern, "ii"},
    {"MOVGREL", 19, ty_none, rc_pattern, "ii"},
    {"MOVTABS", 20, ty_none, rc_pattern, "ii"},
    {"MOVTREL", 21, ty_none, rc_pattern, "ii"},
    {"LNABS", 22, ty_none, rc_pattern, "ii"},
    {"LNREL", 23, ty_none, rc_pattern, "ii"},
    {"SETPAL", 24, ty_none, rc_pattern, "ii"},
    {"SETSP", 25, ty_none, rc_pattern, "iii"},
    {"NOTE", 26, ty_none, rc_pattern, "ii"},
    {"AUDIO", 27, ty_none, rc_pattern, "ii"},
    {"BOX", 28, ty_none, rc_pattern, "iiii"},
    {"SETTXT", 29, ty_none, rc_pattern, "iiii"},
    {"SHAPE", 30, ty_none, rc_pattern, "iiii"},
    {"PUTIMAGE", 31, ty_none, rc_pattern, "iiii"},
    {"BAR", 32, ty_none, rc_pattern, "iiiii"},
    {"GETIMAGE", 33, ty_none, rc_pattern, "iiiii"},
    {"ELLIPSE", 34, ty_none, rc_pattern, "ir"},
    {"ARC", 35, ty_none, rc_pattern, "irr"},
    {"DATE", 36, ty_none, rc_pattern, "III"},
    {"TIME", 37, ty_none, rc_pattern, "IIII"},
    {"GETFRM", 38, ty_none, rc_pattern, "L"},
    {"TOUCH", 39, ty_none, rc_pattern, "III"},
    {"CONCAT", 40, ty_none, rc_pattern, "SS"},
    {"INSERT", 41, ty_none, rc_pattern, "SSi"},
    {"DELETE", 42, ty_none, rc_pattern, "Sii"},
    {"PORTIO", 43, ty_none, rc_pattern, "iiI"},
    {"FORK", 44, ty_none, rc_pattern, "SSI"},
    {"SYSTEM", 45, ty_none, rc_pattern, "SI"},
    {"SEEK", 46, ty_none, rc_pattern, "Fii"},
    {"PEEK", 47, ty_none, rc_pattern, "iiC"},
    {"POKE", 48, ty_none, rc_pattern, "iic"},
    {"ALLOC", 49, ty_none, rc_pattern, "IIi"},
    {"FREE", 50, ty_none, rc_pattern, "ii"},
    {"XYDEV", 51, ty_none, rc_pattern, "III"},
    {"UNLINK", 52, ty_none, rc_pattern, "S"},
    {"ADDRESS", 53, ty_none, rc_pattern, "II*"},
    {"LOADIMAGE", 56, ty_none, rc_pattern, "ii"},
    {"SAVEIMAGE", 57, ty_none, rc_pattern, "ii"},
    {"INT86", 54, ty_none, rc_pattern, "iAA"},
    {"TELL", 55, ty_none, rc_pattern, "FL"},
    {"PUTIMAGEX", 58, ty_none, rc_pattern, "iiiiiii"},
    {"DSPKLIP", 59, ty_none, rc_pattern, "IIS"},
    {"PUSHSCR", 60, ty_none, rc_pattern, ""},
    {"POPSCR", 61, ty_none, rc_pattern, ""},
    {"DISSOLVE", 62, ty_none, rc_pattern, "iiiiii"},
    {"SHAPEX", 63, ty_none, rc_pattern, "iiiiiii"},
    {"FILLRGB", 64, ty_none, rc_pattern, "iiii"},
    {"SWITCHSCR", 65, ty_none, rc_pattern, "i"},
    {"SETMODE", 66, ty_none, rc_pattern, "ii"},
    {"UDATA", 67, ty_none, rc_pattern, "SIIIIII"},
    {"SETRGB", 68, ty_none, rc_pattern, "iiii"},
    {"FILLPAT", 69, ty_none, rc_pattern, "iii"},
    {"SETADPTR", 70, ty_none, rc_pattern, "i"},
    {"VEXTRA", 71, ty_none, rc_pattern, "S"},
    {"INT86X", 72, ty_none, rc_pattern, "iAAA"},
    {"DEFMCURS", 73, ty_none, rc_pattern, "iiA"},
    {"MCURSOR", 74, ty_none, rc_pattern, "i"},
    {"POSMCURS", 75, ty_none, rc_pattern, "ii"},
    {"GETPIX", 79, ty_none, rc_pattern, "iiI"},
    {"PUTPIX", 78, ty_none, rc_pattern, "ii"},
    {"INQGCUR", 80, ty_none, rc_pattern, "II"},
    {"CHGFLT", 81, ty_none, rc_pattern, "c"},
};

// Row + 1 of each number's function and procedure (0: none), for the
// numbers of an operand byte.
struct RowsByNumber {
    // Functions and procedures are numbered apart, so one number can mean both: 2 is SQR as a
    // function and WRITE as a procedure. Hence two tables.
    uint8_t function[256] = {};
    uint8_t procedure[256] = {};
};
// Inverts standardRoutines at compile time. ABS, in row 0 with number 0, gives function[0] = 1;
// READ, in row 19 with number 1, gives procedure[1] = 20. The added 1 keeps row 0 apart from the 0
// that means no routine. A row index plus 1 has to fit in a byte, and if two routines of one kind
// shared a number, the later row would win.
constexpr RowsByNumber rowsByNumber() {
    RowsByNumber r;
    for (size_t i = 0; i < std::size(standardRoutines); ++i) {
        const StandardRoutine& s = standardRoutines[i];
        (s.isFunction() ? r.function : r.procedure)[s.number] = static_cast<uint8_t>(i + 1);
    }
    return r;
}
// Being constexpr, a routine number above 255 stops the build instead of writing past the tables.
constexpr RowsByNumber routineRows = rowsByNumber();

// The argument classes of the functions, by their RoutineClass.
const StandardFunctionClass functionClasses[functionClassCount] = {
    {{ty_integer, ty_long, ty_real}, true, false, false, TypeSet{ty_real}, "real"},   // rc_numeric
    {{ty_integer, ty_long}, false, false, false, TypeSet{}, nullptr},                 // rc_integer
    {{ty_boolean, ty_char, ty_enum}, false, false, false, TypeSet{}, nullptr},        // rc_ordinal
    {{ty_integer, ty_long, ty_char, ty_enum}, true, false, true, TypeSet{ty_char, ty_enum},
     "char/enum"},                                                                    // rc_successor
    {{ty_real}, false, true, false, TypeSet{}, nullptr},                              // rc_real
    {{ty_real}, false, false, false, TypeSet{}, nullptr},                             // rc_random
    {{ty_file}, false, false, false, TypeSet{}, nullptr},                             // rc_file
    {{ty_string}, false, false, false, TypeSet{}, nullptr},                           // rc_string
};

} // namespace

// Fills block 0 in a fixed order: names of standardIds at 0 to 8, then the routines, so ABS is
// entry 9 and READ entry 28. Call it after resetTables and before any other identifier is entered,
// since the indexes follow from idTop alone.
void enterStandardIds() {
    for (const StandardId& s : standardIds) enterStandard(s.name, s.kind, s.type, s.address);
    for (const StandardRoutine& r : standardRoutines)
        enterStandard(r.name, r.isFunction() ? ik_function : ik_procedure, r.result, r.number);
    // Has to come right after the routines, as its index must equal programEntry, which the
    // assertion below checks against the table sizes.
    enterStandard("", ik_procedure, ty_none, 0);   // becomes the main program's own identifier
    // Done last, so that idTop is the newest entry and a search of block 0 passes through all of
    // them. resetTables leaves display[0] at 0, which makes this the block lookupId tries last.
    btbl[0] = BlockEntry{static_cast<uint16_t>(idTop), 1, 0, 0};
}

// the main program's entry follows the standard names
static_assert(std::size(standardIds) + std::size(standardRoutines) == programEntry);

// Null for a number outside 0 to 255 and for one no function has, such as 3, which is only a
// variant of SQR.
const StandardRoutine* standardFunction(int number) {
    int row = number >= 0 && number < 256 ? routineRows.function[number] : 0;
    return row ? &standardRoutines[row - 1] : nullptr;
}

const StandardRoutine* standardProcedure(int number) {
    int row = number >= 0 && number < 256 ? routineRows.procedure[number] : 0;
    return row ? &standardRoutines[row - 1] : nullptr;
}

// Returns a reference, so there is always a class: a number without a function of its own,
// variants such as 1 or 8 included, gets that of rc_real.
const StandardFunctionClass& standardFunctionClass(int number) {
    const StandardRoutine* f = standardFunction(number);
    return functionClasses[f ? f->routineClass : rc_real];
}

// Decodes one letter of an argument pattern. Capitals give true and small letters false, so 'i'
// and 'I' share ty_integer and differ only in the flag.
PatternArgument patternArgument(char letter) {
    switch (letter) {
    case 'i': return {false, ty_integer};
    case 'r': return {false, ty_real};
    case 'c': return {false, ty_char};
    case 'I': return {true, ty_integer};
    case 'L': return {true, ty_long};
    case 'C': return {true, ty_char};
    case 'S': return {true, ty_string};
    case 'A': return {true, ty_array};
    case 'F': return {true, ty_file};
    // -1 is no type code, so a caller must test for it before using it as one. Any letter not
    // listed above ends here too.
    default: return {true, -1};   // '*'
    }
}

// An exact match goes first, because most numbers follow directly on another function's: 5 is CHR,
// though 4 is ODD. Only then is the number below tried: 3 finds SQR at 2 and gives "SQR(real)", 8
// gives "SUCC(char/enum)". 23 follows UPIMG, whose class has no variant, and gives an empty
// string.
std::string standardFunctionName(int number) {
    if (const StandardRoutine* f = standardFunction(number)) return f->name;
    // the variants that a call selects by its argument's type
    if (const StandardRoutine* f = standardFunction(number - 1))
        if (const char* v = functionClasses[f->routineClass].variant) return std::string(f->name) + "(" + v + ")";
    return "";
}

std::string standardProcedureName(int number) {
    const StandardRoutine* p = standardProcedure(number);
    return p ? p->name : "";
}

// Null and "" differ: CLEAR has the empty pattern, for no arguments, while READ, WRITE, READLN and
// WRITELN have null, as does an unknown number.
const char* argumentPattern(int number) {
    const StandardRoutine* p = standardProcedure(number);
    return p ? p->pattern : nullptr;
}

} // namespace pgmc
