// The standard procedures with an argument pattern: files and strings,
// graphics, video, sound, touch, screen and system access.
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "driver/errors.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

// The comma that follows an argument while more arguments are due.
void argumentComma(const SymbolSet& followSet) {
    if (!followSet.contains(comma)) return;
    checkSymbol(comma, 19);
}

} // namespace

// A procedure with an argument pattern: arguments, then sproc and its number.
void parsePatternProcedure(int number, const SymbolSet& followSet, int level) {
    if (sym == lparen) {
        SymbolSet s = withMembers(followSet, {comma, rparen});
        nextSymbol();
        const char* pattern = argumentPattern(number);
        for (const char* a = pattern ? pattern : ""; *a; ++a) {
            if (a[1] == '\0') s.remove(comma);   // no comma after the last argument
            switch (*a) {
            case 'i': parseValueArgument(ty_integer, s, level); break;
            case 'r': parseValueArgument(ty_real, s, level); break;
            case 'c': parseValueArgument(ty_char, s, level); break;
            case 'I': parseVariableArgument(ty_integer, s, level); break;
            case 'L': parseVariableArgument(ty_long, s, level); break;
            case 'C': parseVariableArgument(ty_char, s, level); break;
            case 'S': parseVariableArgument(ty_string, s, level); break;
            case 'A': parseVariableArgument(ty_array, s, level); break;
            case 'F': parseVariableArgument(ty_file, s, level); break;
            default: parseVariableArgument(-1, s, level); break;
            }
        }
        checkSymbol(rparen, 4);
    }
    emitOp(op_sproc);
    emitByte(static_cast<uint8_t>(number));
}

void parseValueArgument(uint8_t expected, const SymbolSet& followSet, int level) {
    TypeItem x;
    parseExpression(followSet, x, level);
    if (x.type != expected) {
        if (expected == ty_real && isInteger(x.type))
            emitOp(op_flt);
        else if (!(isInteger(expected) && isInteger(x.type)))
            reportError(7);
    }
    argumentComma(followSet);
}

void parseVariableArgument(int expected, const SymbolSet& followSet, int level) {
    TypeItem item;
    if (parseVariableAddress(followSet, item, level) && expected != -1 && item.type != expected)
        reportError(32);
    argumentComma(followSet);
}

} // namespace pgmc
