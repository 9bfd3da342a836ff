/*
 * Writes the entries of an analysis as declarations in the language's own notation and as short
 * notes on where the compiler placed them. Both public descriptions first separate the program
 * entry and the standard names, then choose the form by kindOf, which works out an entry's role
 * from its table kind and its block. Types are spelled by two functions that call each other, one
 * choosing between a name and a structure, the other writing the structure out. Everything is read
 * from the analysis and nothing is kept between calls, so finding a type's name or an
 * enumeration's constants walks the identifier table each time.
 */
#include "lsp/describe.h"

#include "lsp/outline.h"
#include "symtab/tables.h"

#include <cstdio>
#include <cstring>

namespace pgmc::lsp {

namespace {

// Does not check e; declarationText and placementText test inRange before they come here.
const IdEntry& id(const Analysis& a, int e) { return a.ids[static_cast<size_t>(e)]; }

bool inRange(const Analysis& a, int e) { return e >= 0 && e < static_cast<int>(a.ids.size()); }

// Null means that the type has no fixed name: typeTextAt then goes on to a declared name or the
// structure.
const char* simpleTypeName(uint8_t type) {
    switch (type) {
    case ty_integer: return "INTEGER";
    case ty_real: return "REAL";
    case ty_boolean: return "BOOLEAN";
    case ty_char: return "CHAR";
    case ty_file: return "FILE";
    case ty_long: return "LONG";
    case ty_strlit: return "string literal";
    default: return nullptr;
    }
}

// Takes the bits of a single-precision value and gives the shortest text of 6 to 9 digits that
// reads back as the same value; 9 are enough for any finite one. For one third, 0.333333 and
// 0.3333333 read back as other values, so the result is 0.33333334.
std::string realText(int32_t bits) {
    float x;
    memcpy(&x, &bits, 4);
    char buf[32];
    for (int precision = 6; precision <= 9; ++precision) {
        snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(x));
        if (strtof(buf, nullptr) == x) break;
    }
    std::string s = buf;
    // A whole number such as 2 becomes "2.0", so that it does not read as an INTEGER. An exponent
    // already marks a real, and the "n" keeps inf and nan as they are.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// A quote is doubled inside its quotes, printable ASCII stands in quotes, and other codes are
// written as a call: 10 gives CHR(10).
std::string charText(int v) {
    if (v == '\'') return "''''";
    if (v >= 32 && v < 127) {
        std::string s(3, '\'');
        s[1] = static_cast<char>(v);
        return s;
    }
    return "CHR(" + std::to_string(v) + ")";
}

// The constants of an enumeration, in the order of their values.
std::vector<int> enumValues(const Analysis& a, uint16_t last) {
    // The constants of one enumeration share a typeRef; 0 stands for no enumeration and gives an
    // empty list. The order of the result is that of the table.
    std::vector<int> values;
    for (int e = 0; e < static_cast<int>(a.ids.size()); ++e) {
        const IdEntry& c = id(a, e);
        if (c.kind == ik_constant && c.type == ty_enum && c.typeRef == last && last != 0)
            values.push_back(e);
    }
    return values;
}

// The mask keeps a character code within 0..255, so -1 becomes CHR(255). A BOOLEAN other than 0 or
// 1 is shown as its number rather than given a false name.
std::string ordinalText(uint8_t type, int v) {
    switch (type) {
    case ty_char: return charText(v & 0xFF);
    case ty_boolean: return v == 0 ? "FALSE" : v == 1 ? "TRUE" : std::to_string(v);
    default: return std::to_string(v);
    }
}

// Bounds are written in the index type: 65 and 90 give 'A'..'Z' for CHAR and 65..90 for INTEGER.
std::string rangeText(const ArrayEntry& r) {
    return ordinalText(r.indexType, r.low) + ".." + ordinalText(r.indexType, r.high);
}

// A declared type identifier for a structured type, or 0.
int namedType(const Analysis& a, uint8_t type, uint16_t typeRef) {
    // The standard types are passed over. When several identifiers name the same structure, the
    // first declared answers for all of them.
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        const IdEntry& t = id(a, e);
        if (t.kind == ik_type && t.type == type && t.typeRef == typeRef) return e;
    }
    return 0;
}

std::string structureText(const Analysis& a, uint8_t type, uint16_t ref, int depth);

// With expand set, the outermost type is written out even if it has a name, as a TYPE declaration
// needs: otherwise T would read "T = T". Parts inside it are asked for without expand and appear
// by name where they have one.
std::string typeTextAt(const Analysis& a, uint8_t type, uint16_t ref, bool expand, int depth) {
    if (const char* simple = simpleTypeName(type)) return simple;
    if (type == ty_none) return "?";
    if (!expand) {
        if (int named = namedType(a, type, ref)) return a.entryName(named);
    }
    // Bounds the recursion: depth starts at 0 and grows by one for each structure, so nine nested
    // levels are written and a tenth becomes "...".
    if (depth > 8) return "...";
    return structureText(a, type, ref, depth + 1);
}

std::string structureText(const Analysis& a, uint8_t type, uint16_t ref, int depth) {
    switch (type) {
    case ty_string:
        // The table's size is one more than the length shown: 81 gives STRING[80].
        if (ref < a.strings.size()) return "STRING[" + std::to_string(a.strings[ref].size - 1) + "]";
        return "STRING";
    case ty_array: {
        if (ref >= a.arrays.size()) return "ARRAY";
        std::string s = "ARRAY [" + rangeText(a.arrays[ref]);
        // r moves inward through the element arrays while they are nameless, and the element type
        // is taken from where it stops. An inner array with a declared name ends the walk and
        // appears after OF by that name.
        const ArrayEntry* r = &a.arrays[ref];
        // ARRAY [1..3, 1..4]: the inner ranges have no name of their own
        while (r->elType == ty_array && r->elRef < a.arrays.size() && !namedType(a, ty_array, r->elRef)) {
            r = &a.arrays[r->elRef];
            s += ", " + rangeText(*r);
        }
        return s + "] OF " + typeTextAt(a, r->elType, r->elRef, false, depth);
    }
    case ty_enum: {
        std::string s = "(";
        for (int v : enumValues(a, ref)) s += (s.size() > 1 ? ", " : "") + a.entryName(v);
        return s + ")";
    }
    // For a record, ref is the number of its block, and the fields are the entries that belong to
    // that block.
    case ty_record: {
        std::string s = "RECORD";
        bool first = true;
        for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
            if (a.entryBlock[static_cast<size_t>(e)] != ref) continue;
            const IdEntry& f = id(a, e);
            s += (first ? " " : "; ") + a.entryName(e) + ": " +
                 typeTextAt(a, f.type, f.typeRef, false, depth);
            first = false;
        }
        return s + " END";
    }
    default: return "?";
    }
}

// The value comes from constantValue, where a REAL is held as its bits. Constants of a declared
// enumeration do not come here from declarationText, since kindOf sets them apart.
std::string constantText(const Analysis& a, int e) {
    const IdEntry& c = id(a, e);
    int32_t v = a.constantValue[static_cast<size_t>(e)];
    switch (c.type) {
    case ty_integer:
    case ty_long: return std::to_string(v);
    case ty_real: return realText(v);
    case ty_char: return charText(v & 0xFF);
    case ty_boolean: return ordinalText(ty_boolean, v);
    case ty_enum: return std::to_string(v);
    default: return "?";
    }
}

// The parameters of a routine: idtbl entries after it up to its block's lastParam.
std::string parameterText(const Analysis& a, int routine) {
    const IdEntry& r = id(a, routine);
    // A routine's typeRef is the number of its block; without a valid one there is no lastParam to
    // read, and the heading is shown without parameters.
    if (r.typeRef == 0 || r.typeRef >= a.blocks.size()) return "";
    int last = a.blocks[r.typeRef].lastParam;
    std::string s;
    int p = routine + 1;
    while (p <= last && inRange(a, p)) {
        const IdEntry& first = id(a, p);
        std::string group = first.storage == st_reference ? "VAR " : "";
        group += a.entryName(p);
        int q = p + 1;
        // Neighbours with the same storage and type are joined, whether or not the source wrote
        // them as one group: A: INTEGER; B: INTEGER; VAR C: INTEGER gives (A, B: INTEGER; VAR C:
        // INTEGER). Storage must match too, or a VAR would seem to cover value parameters.
        while (q <= last && inRange(a, q) && id(a, q).storage == first.storage &&
               id(a, q).type == first.type && id(a, q).typeRef == first.typeRef) {
            group += ", " + a.entryName(q);
            ++q;
        }
        group += ": " + typeText(a, first.type, first.typeRef);
        s += (s.empty() ? "" : "; ") + group;
        p = q;
    }
    return s.empty() ? "" : "(" + s + ")";
}

std::string resultText(const Analysis& a, int routine) {
    // the type identifier as the heading names it: INTEGER, where the
    // entry's type says LONG
    int d = a.declaredAt[static_cast<size_t>(routine)];
    // Without a recorded declaration or a type found in the heading, the entry's own type has to
    // do.
    if (d >= 0) {
        const Place& at = a.entered[static_cast<size_t>(d)].at;
        int named = resultTypeEntry(a, at.file, a.offsetOf(at));
        if (named > 0) return a.entryName(named);
    }
    return typeText(a, id(a, routine).type, 0);
}

// the name of a type an argument of a standard routine may have
std::string argumentTypeName(int type) {
    if (const char* simple = simpleTypeName(static_cast<uint8_t>(type))) return simple;
    switch (type) {
    case ty_string: return "STRING";
    case ty_array: return "ARRAY";
    case ty_enum: return "enumeration";
    default: return "?";
    }
}

// Each character of the pattern describes one argument. A negative type must be caught before
// argumentTypeName, which narrows its number to a byte. An empty pattern gives no parentheses at
// all.
std::string patternText(const char* pattern) {
    std::string s;
    for (const char* p = pattern; *p; ++p) {
        PatternArgument arg = patternArgument(*p);
        std::string t = arg.type < 0 ? "any variable" : argumentTypeName(arg.type);
        s += (s.empty() ? "" : ", ") + std::string(arg.variable ? "VAR " : "") + t;
    }
    return s.empty() ? "" : "(" + s + ")";
}

// A standard function's address is its number, which selects the class of arguments it takes.
// Unused places in accepts hold ty_none and are skipped; the rest are joined as alternatives, such
// as INTEGER | REAL.
std::string standardFunctionText(const std::string& name, const IdEntry& f) {
    const StandardFunctionClass& c = standardFunctionClass(f.address);
    std::string args;
    for (uint8_t t : c.accepts)
        if (t != ty_none) args += (args.empty() ? "" : " | ") + argumentTypeName(t);
    std::string result = c.resultOfArgument ? "the argument's type" : simpleTypeName(f.type);
    std::string s = "FUNCTION " + name + "(" + args + "): " + result;
    if (c.convertInteger) s += "  { an INTEGER or LONG argument is converted to REAL }";
    return s;
}

std::string standardProcedureText(const std::string& name, int number) {
    const StandardRoutine* p = standardProcedure(number);
    // An unknown number is treated like a routine with a pattern; if no pattern is found either,
    // only the name is shown. The four classes handled here take lists of varying length, and the
    // outer brackets of the line forms say that the whole list may be left out.
    switch (p ? p->routineClass : rc_pattern) {
    case rc_read: return "PROCEDURE " + name + "([FILE,] variable, ...)";
    case rc_write: return "PROCEDURE " + name + "([FILE,] value[:width[:decimals]], ...)";
    case rc_readln: return "PROCEDURE " + name + "[([FILE,] variable, ...)]";
    case rc_writeln: return "PROCEDURE " + name + "[([FILE,] value[:width[:decimals]], ...)]";
    default: break;
    }
    const char* pattern = argumentPattern(number);
    return "PROCEDURE " + name + patternText(pattern ? pattern : "");
}

std::string standardText(const Analysis& a, int e) {
    const IdEntry& s = id(a, e);
    std::string name = a.entryName(e);
    switch (s.kind) {
    case ik_constant: return "CONST " + name + " = " + name;
    case ik_type: return "TYPE " + name;
    case ik_function: return standardFunctionText(name, s);
    case ik_procedure: return standardProcedureText(name, s.address);
    default: return name;
    }
}

} // namespace

// Checks the number before the table is indexed, then leaves the decision to the overload for a
// BlockEntry. Block 0 and the main block are never records.
bool isRecordBlock(const Analysis& a, int block) {
    return block > mainBlock && block < static_cast<int>(a.blocks.size()) &&
           isRecordBlock(a.blocks[static_cast<size_t>(block)]);
}

NameKind kindOf(const Analysis& a, int e) {
    if (e == programEntry) return NameKind::program;
    const IdEntry& x = id(a, e);
    int b = a.entryBlock[static_cast<size_t>(e)];
    switch (x.kind) {
    case ik_procedure:
    case ik_function: return NameKind::routine;
    case ik_type: return NameKind::type;
    case ik_constant:
    case ik_shortconst: return x.type == ty_enum && x.typeRef != 0 ? NameKind::enumValue : NameKind::constant;
    default: break;
    }
    // What is left is told apart by its block. The record test comes first, so that a field is not
    // compared with lastParam. In a routine's block, entries up to lastParam are parameters: with
    // lastParam 212, entry 211 is one and 213 is a variable.
    if (isRecordBlock(a, b)) return NameKind::field;
    if (b > mainBlock && b < static_cast<int>(a.blocks.size()) && e <= a.blocks[static_cast<size_t>(b)].lastParam)
        return NameKind::parameter;
    return NameKind::variable;
}

std::string typeText(const Analysis& a, uint8_t type, uint16_t typeRef, bool expand) {
    return typeTextAt(a, type, typeRef, expand, 0);
}

std::string declarationText(const Analysis& a, int e) {
    if (!inRange(a, e)) return "";
    // Must precede the switch, which has no case for the program and would show it as a variable.
    if (e == programEntry) return "PROGRAM " + a.programName;
    if (e < firstProgramName) return standardText(a, e);
    const IdEntry& x = id(a, e);
    std::string name = a.entryName(e);
    switch (kindOf(a, e)) {
    case NameKind::routine:
        if (x.kind == ik_function) return "FUNCTION " + name + parameterText(a, e) + ": " + resultText(a, e);
        return "PROCEDURE " + name + parameterText(a, e);
    case NameKind::type: return "TYPE " + name + " = " + typeText(a, x.type, x.typeRef, true);
    case NameKind::constant: return "CONST " + name + " = " + constantText(a, e);
    // An enumeration constant's number is taken from its address, unlike other constants, whose
    // values come from constantValue.
    case NameKind::enumValue: return "CONST " + name + " = " + std::to_string(x.address);
    case NameKind::parameter:
        // VAR marks a parameter passed by reference here, and a value parameter has no prefix; in
        // the default branch below it marks an ordinary variable.
        return std::string(x.storage == st_reference ? "VAR " : "") + name + ": " + typeText(a, x.type, x.typeRef);
    case NameKind::field: return name + ": " + typeText(a, x.type, x.typeRef);
    default:
        return std::string(x.storage == st_external ? "EXTERN " : "VAR ") + name + ": " +
               typeText(a, x.type, x.typeRef);
    }
}

// The address field means something different for each kind: a code address, a standard routine's
// number, a type's size in bytes, an offset in a record or frame, or an EXTERN number. A new kind
// needs its own wording here, or only its level is shown.
std::string placementText(const Analysis& a, int e) {
    if (!inRange(a, e)) return "";
    const IdEntry& x = id(a, e);
    if (e == programEntry) return "main program, level 1, code address " + std::to_string(x.address);
    if (e < firstProgramName) {
        switch (x.kind) {
        case ik_function: return "standard function " + std::to_string(x.address);
        case ik_procedure: return "standard procedure " + std::to_string(x.address);
        case ik_type: return "standard type, " + std::to_string(x.address) + (x.address == 1 ? " byte" : " bytes");
        default: return "standard constant";
        }
    }
    std::string level = "level " + std::to_string(x.level);
    switch (kindOf(a, e)) {
    case NameKind::routine: return level + ", code address " + std::to_string(x.address);
    case NameKind::type: return level + ", " + std::to_string(x.address) + (x.address == 1 ? " byte" : " bytes");
    case NameKind::field: return "record field, offset " + std::to_string(x.address);
    case NameKind::enumValue: {
        int named = namedType(a, ty_enum, x.typeRef);
        // Expanded so that the constants are listed even when the type has a name. A declared type
        // gives "a value of COLOR = (RED, GREEN)", an undeclared one only the list.
        std::string values = typeText(a, ty_enum, x.typeRef, true);
        return level + ", a value of " + (named ? a.entryName(named) + " = " : "") + values;
    }
    case NameKind::parameter:
        return std::string(x.storage == st_reference ? "VAR parameter" : "parameter") + ", " + level +
               ", frame offset " + std::to_string(x.address);
    case NameKind::variable:
        if (x.storage == st_external) return level + ", EXTERN number " + std::to_string(x.address);
        return level + ", frame offset " + std::to_string(x.address);
    default: return level;
    }
}

} // namespace pgmc::lsp
