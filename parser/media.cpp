// The standard procedures with an argument pattern: files and strings,
// graphics, video, sound, touch, screen and system access.
#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

// The comma that follows an argument while more arguments are due.
void argumentComma(const SymbolSet& followSet) {
    if (!followSet.contains(comma)) return;
    checkSymbol(comma, errCommaExpected);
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
            PatternArgument arg = patternArgument(*a);
            if (arg.variable)
                parseVariableArgument(arg.type, s, level);
            else
                parseValueArgument(static_cast<uint8_t>(arg.type), s, level);
        }
        checkSymbol(rparen, errRparenExpected);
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
            reportError(errParameterList);
    }
    argumentComma(followSet);
}

void parseVariableArgument(int expected, const SymbolSet& followSet, int level) {
    TypeItem item;
    if (parseVariableAddress(followSet, item, level) && expected != -1 && item.type != expected)
        reportError(errWrongClass);
    argumentComma(followSet);
}

} // namespace pgmc
