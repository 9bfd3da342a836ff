// The predeclared identifiers: block 0, static level 0.
#include "symtab/tables.h"

#include <cstring>
#include <iterator>

namespace pgmc {

namespace {

// Appends one entry to idtbl without checking for a full table. It counts on resetTables having
// run just before: idTop must be -1 so that the first call fills entry 0, and the table must be
// zeroed because only the name's own characters are written here.
void enterStandard(const char* name, uint8_t kind, uint8_t type, uint16_t address) {
    ++idTop;
    IdEntry& e = idtbl[idTop];
    // Names are cut at 9 characters, the same limit nameKey applies; SAVEIMAGE and PUTIMAGEX just
    // fit. The bytes after the name must already be zero, since sameName compares all 16.
    size_t n = strnlen(name, 9);
    memcpy(e.name, name, n);
    e.name[n] = '\0';
    // Each link leads to the entry just below, the case in which searchBlock can count down
    // without waiting for links. Entry 0 gets -1, which is not followed because the search stops
    // at the sentinel.
    e.prev = static_cast<int16_t>(idTop - 1);
    e.kind = kind;
    e.type = type;
    e.address = address;
    e.typeRef = 0;
    e.storage = st_direct;
    e.level = 0;
}

// The meaning of address depends on kind, so a search by number must check kind too: LONG holds 4
// as its size, ODD holds 4 as its routine number.
struct StandardId {
    const char* name;
    uint8_t kind;
    uint8_t type;
    uint16_t address;   // size of a type, number of a routine, value of a constant
};

// The sentinel has to stay the first row, since enterId and lookupId write the wanted name into
// entry 0 and take index 0 as not found. The function numbers leave out 1, 3, 8 and 10, which
// standardFunctionName resolves as variants of ABS, SQR, SUCC and PRED.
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
    {"ABS", ik_function, ty_integer, 0},
    {"SQR", ik_function, ty_integer, 2},
    {"ODD", ik_function, ty_boolean, 4},
    {"CHR", ik_function, ty_char, 5},
    {"ORD", ik_function, ty_integer, 6},
    {"SUCC", ik_function, ty_integer, 7},
    {"PRED", ik_function, ty_integer, 9},
    {"ROUND", ik_function, ty_integer, 11},
    {"TRUNC", ik_function, ty_integer, 12},
    {"SIN", ik_function, ty_real, 13},
    {"COS", ik_function, ty_real, 14},
    {"ATAN", ik_function, ty_real, 15},
    {"EXP", ik_function, ty_real, 16},
    {"LN", ik_function, ty_real, 17},
    {"SQRT", ik_function, ty_real, 18},
    {"RANDOM", ik_function, ty_real, 19},
    {"EOF", ik_function, ty_boolean, 20},
    {"PKIMG", ik_function, ty_integer, 21},
    {"UPIMG", ik_function, ty_integer, 22},
};

// The standard procedures in the order of their entries, with the numbers
// the code calls them by and their argument patterns (null for READ, WRITE,
// READLN and WRITELN, whose arguments have a syntax of their own).
const StandardProcedure standardProcs[] = {
    {"READ", 1, nullptr},
    {"WRITE", 2, nullptr},
    {"READLN", 3, nullptr},
    {"WRITELN", 4, nullptr},
    {"OPEN", 5, "FSI"},
    {"CLOSE", 6, "F"},
    {"CLEAR", 7, ""},
    {"FILL", 8, "i"},
    {"CIRCLE", 9, "i"},
    {"SETCLR", 10, "ii"},
    {"SETFNT", 11, "i"},
    {"WAIT", 12, "i"},
    {"CURSOR", 13, "i"},
    {"PLAY", 14, "ii"},
    {"FIND", 15, "i"},
    {"VIDEO", 16, "i"},
    {"VCMND", 17, "i"},
    {"MOVGABS", 18, "ii"},
    {"MOVGREL", 19, "ii"},
    {"MOVTABS", 20, "ii"},
    {"MOVTREL", 21, "ii"},
    {"LNABS", 22, "ii"},
    {"LNREL", 23, "ii"},
    {"SETPAL", 24, "ii"},
    {"SETSP", 25, "iii"},
    {"NOTE", 26, "ii"},
    {"AUDIO", 27, "ii"},
    {"BOX", 28, "iiii"},
    {"SETTXT", 29, "iiii"},
    {"SHAPE", 30, "iiii"},
    {"PUTIMAGE", 31, "iiii"},
    {"BAR", 32, "iiiii"},
    {"GETIMAGE", 33, "iiiii"},
    {"ELLIPSE", 34, "ir"},
    {"ARC", 35, "irr"},
    {"DATE", 36, "III"},
    {"TIME", 37, "IIII"},
    {"GETFRM", 38, "L"},
    {"TOUCH", 39, "III"},
    {"CONCAT", 40, "SS"},
    {"INSERT", 41, "SSi"},
    {"DELETE", 42, "Sii"},
    {"PORTIO", 43, "iiI"},
    {"FORK", 44, "SSI"},
    {"SYSTEM", 45, "SI"},
    {"SEEK", 46, "Fii"},
    {"PEEK", 47, "iiC"},
    {"POKE", 48, "iic"},
    {"ALLOC", 49, "IIi"},
    {"FREE", 50, "ii"},
    {"XYDEV", 51, "III"},
    {"UNLINK", 52, "S"},
    {"ADDRESS", 53, "II*"},
    {"LOADIMAGE", 56, "ii"},
    {"SAVEIMAGE", 57, "ii"},
    {"INT86", 54, "iAA"},
    {"TELL", 55, "FL"},
    {"PUTIMAGEX", 58, "iiiiiii"},
    {"DSPKLIP", 59, "IIS"},
    {"PUSHSCR", 60, ""},
    {"POPSCR", 61, ""},
    {"DISSOLVE", 62, "iiiiii"},
    {"SHAPEX", 63, "iiiiiii"},
    {"FILLRGB", 64, "iiii"},
    {"SWITCHSCR", 65, "i"},
    {"SETMODE", 66, "ii"},
    {"UDATA", 67, "SIIIIII"},
    {"SETRGB", 68, "iiii"},
    {"FILLPAT", 69, "iii"},
    {"SETADPTR", 70, "i"},
    {"VEXTRA", 71, "S"},
    {"INT86X", 72, "iAAA"},
    {"DEFMCURS", 73, "iiA"},
    {"MCURSOR", 74, "i"},
    {"POSMCURS", 75, "ii"},
    {"GETPIX", 79, "iiI"},
    {"PUTPIX", 78, "ii"},
    {"INQGCUR", 80, "II"},
    {"CHGFLT", 81, "c"},
    {"", 0, nullptr},   // becomes the main program's own identifier
};

} // namespace

// Call it after resetTables and before any other identifier is entered, because programEntry is a
// fixed index.
void enterStandardIds() {
    for (const StandardId& s : standardIds) enterStandard(s.name, s.kind, s.type, s.address);
    // The procedures follow the 28 rows of standardIds, so READ becomes entry 28. The empty last
    // row must end up on programEntry; the assertion below checks the total, not the order of the
    // rows.
    for (const StandardProcedure& p : standardProcs)
        enterStandard(p.name, ik_procedure, ty_none, p.number);
    // Set only now, when idTop is the last entry made: searches of block 0 start there and run
    // down to the sentinel.
    btbl[0] = BlockEntry{static_cast<uint16_t>(idTop), 1, 0, 0};
}

// the last row of standardProcs is the main program's entry
static_assert(std::size(standardIds) + std::size(standardProcs) == programEntry + 1);

namespace {

// The text at the end names the variant numbered one above the base function: 1 reads as
// ABS(real), 3 as SQR(real). Where it is null, standardFunctionName finds no variant.
const StandardFunctionClass numericResult{{ty_integer, ty_long, ty_real}, true, false, "real"};
const StandardFunctionClass integerArgument{{ty_integer, ty_long}, false, false, nullptr};
const StandardFunctionClass ordinalArgument{{ty_boolean, ty_char, ty_enum}, false, false, nullptr};
// Gives 8 the name SUCC(char/enum) and 10 the name PRED(char/enum).
const StandardFunctionClass successor{{ty_integer, ty_long, ty_char, ty_enum}, true, false, "char/enum"};
const StandardFunctionClass realArgument{{ty_real}, false, true, nullptr};
const StandardFunctionClass randomArgument{{ty_real}, false, false, nullptr};
const StandardFunctionClass fileArgument{{ty_file}, false, false, nullptr};
const StandardFunctionClass stringArgument{{ty_string}, false, false, nullptr};

} // namespace

// Expects a number as it stands in standardIds. A variant's number is not mapped back to its base:
// 1 falls to the default, not to the class of ABS. The reference is to a constant that lasts for
// the whole run.
const StandardFunctionClass& standardFunctionClass(int number) {
    switch (number) {
    case 0: case 2: return numericResult;                 // ABS, SQR
    case 4: case 5: return integerArgument;               // ODD, CHR
    case 6: return ordinalArgument;                       // ORD
    case 7: case 9: return successor;                     // SUCC, PRED
    case 19: return randomArgument;                       // RANDOM
    case 20: return fileArgument;                         // EOF
    case 21: case 22: return stringArgument;              // PKIMG, UPIMG
    default: return realArgument;                         // ROUND, TRUNC, SIN .. SQRT
    }
}

// Decodes one letter of a pattern; PORTIO's "iiI" gives two integers with false and a third with
// true. Capitals and '*' give true.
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
    // Any letter not listed above lands here as well. The -1 is no type code, so test for it
    // before using the type as an index into typeSize.
    default: return {true, -1};   // '*'
    }
}

// Exact numbers are tried first, over the whole table, so 5 is CHR and not a variant of ODD, whose
// number is 4.
std::string standardFunctionName(int number) {
    for (const StandardId& s : standardIds)
        if (s.kind == ik_function && s.address == number) return s.name;
    // the variants that a call selects by its argument's type
    for (const StandardId& s : standardIds) {
        // For 8, the row of SUCC matches because 7 + 1 is 8, and its class supplies the text in
        // parentheses.
        if (s.kind != ik_function || s.address + 1 != number) continue;
        if (const char* v = standardFunctionClass(s.address).variant) return std::string(s.name) + "(" + v + ")";
    }
    // Reached for 23, for example: UPIMG is 22, but its class has no variant.
    return "";
}

// Searches row by row, since the number can't serve as an index: 56 and 57 stand before 54, 79
// before 78, and 76 and 77 are not used. The result points into the constant table, so the caller
// must not free it.
const StandardProcedure* standardProcedure(int number) {
    for (const StandardProcedure& p : standardProcs)
        if (p.number == number && p.name[0] != '\0') return &p;
    // Number 0 ends here too, because the name test passes over the main program's empty row.
    return nullptr;
}

// An unknown number gives an empty string, as in standardFunctionName.
std::string standardProcedureName(int number) {
    const StandardProcedure* p = standardProcedure(number);
    return p ? p->name : "";
}

// Null has two meanings: a procedure with its own argument syntax (1 to 4) or a number not in the
// table; standardProcedure tells them apart. An empty pattern, as for CLEAR, is not null.
const char* argumentPattern(int number) {
    const StandardProcedure* p = standardProcedure(number);
    return p ? p->pattern : nullptr;
}

} // namespace pgmc
