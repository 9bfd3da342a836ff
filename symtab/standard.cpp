// The predeclared identifiers: block 0, static level 0.
#include "symtab/tables.h"

#include <cstring>

namespace pgmc {

namespace {

void enterStandard(const char* name, uint8_t kind, uint8_t type, uint16_t address) {
    ++idTop;
    IdEntry& e = idtbl[idTop];
    size_t n = strnlen(name, 9);
    memcpy(e.name, name, n);
    e.name[n] = '\0';
    e.prev = static_cast<int16_t>(idTop - 1);
    e.kind = kind;
    e.type = type;
    e.address = address;
    e.typeRef = 0;
    e.storage = st_direct;
    e.level = 0;
}

struct StandardId {
    const char* name;
    uint8_t kind;
    uint8_t type;
    uint16_t address;   // size of a type, number of a routine, value of a constant
};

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

struct StandardProc {
    const char* name;
    uint16_t number;
};

const StandardProc standardProcs[] = {
    {"READ", 1}, {"WRITE", 2}, {"READLN", 3}, {"WRITELN", 4},
    {"OPEN", 5}, {"CLOSE", 6}, {"CLEAR", 7}, {"FILL", 8},
    {"CIRCLE", 9}, {"SETCLR", 10}, {"SETFNT", 11}, {"WAIT", 12},
    {"CURSOR", 13}, {"PLAY", 14}, {"FIND", 15}, {"VIDEO", 16},
    {"VCMND", 17}, {"MOVGABS", 18}, {"MOVGREL", 19}, {"MOVTABS", 20},
    {"MOVTREL", 21}, {"LNABS", 22}, {"LNREL", 23}, {"SETPAL", 24},
    {"SETSP", 25}, {"NOTE", 26}, {"AUDIO", 27}, {"BOX", 28},
    {"SETTXT", 29}, {"SHAPE", 30}, {"PUTIMAGE", 31}, {"BAR", 32},
    {"GETIMAGE", 33}, {"ELLIPSE", 34}, {"ARC", 35}, {"DATE", 36},
    {"TIME", 37}, {"GETFRM", 38}, {"TOUCH", 39}, {"CONCAT", 40},
    {"INSERT", 41}, {"DELETE", 42}, {"PORTIO", 43}, {"FORK", 44},
    {"SYSTEM", 45}, {"SEEK", 46}, {"PEEK", 47}, {"POKE", 48},
    {"ALLOC", 49}, {"FREE", 50}, {"XYDEV", 51}, {"UNLINK", 52},
    {"ADDRESS", 53}, {"LOADIMAGE", 56}, {"SAVEIMAGE", 57}, {"INT86", 54},
    {"TELL", 55}, {"PUTIMAGEX", 58}, {"DSPKLIP", 59}, {"PUSHSCR", 60},
    {"POPSCR", 61}, {"DISSOLVE", 62}, {"SHAPEX", 63}, {"FILLRGB", 64},
    {"SWITCHSCR", 65}, {"SETMODE", 66}, {"UDATA", 67}, {"SETRGB", 68},
    {"FILLPAT", 69}, {"SETADPTR", 70}, {"VEXTRA", 71}, {"INT86X", 72},
    {"DEFMCURS", 73}, {"MCURSOR", 74}, {"POSMCURS", 75}, {"GETPIX", 79},
    {"PUTPIX", 78}, {"INQGCUR", 80}, {"CHGFLT", 81},
    {"", 0},   // becomes the main program's own identifier
};

} // namespace

void enterStandardIds() {
    for (const StandardId& s : standardIds) enterStandard(s.name, s.kind, s.type, s.address);
    for (const StandardProc& p : standardProcs) enterStandard(p.name, ik_procedure, ty_none, p.number);
    btbl[0] = BlockEntry{static_cast<uint16_t>(idTop), 1, 0, 0};
}

std::string standardFunctionName(int number) {
    for (const StandardId& s : standardIds)
        if (s.kind == ik_function && s.address == number) return s.name;
    // the variants that a call selects by its argument's type
    for (const StandardId& s : standardIds) {
        if (s.kind != ik_function || s.address + 1 != number) continue;
        if (s.address == 0 || s.address == 2) return std::string(s.name) + "(real)";
        if (s.address == 7 || s.address == 9) return std::string(s.name) + "(char/enum)";
    }
    return "";
}

std::string standardProcedureName(int number) {
    for (const StandardProc& p : standardProcs)
        if (p.number == number && p.name[0] != '\0') return p.name;
    return "";
}

} // namespace pgmc
