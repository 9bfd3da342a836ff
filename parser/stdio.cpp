#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "driver/errors.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

const int procRead = 1, procWrite = 2, procReadln = 3, procWriteln = 4;

// ( [file ,]: transfers use a FILE variable named first, else the console
void parseFileHead(int level) {
    nextSymbol();
    if (sym == ident) {
        int e = lookupId(idName, level);
        if (e != 0 && idtbl[e].kind == ik_variable && idtbl[e].type == ty_file) {
            loadVariable(e);
            emitOp(op_usefile);
            nextSymbol();
            return;
        }
    }
    emitOp(op_usecon);
}

bool isReadable(uint8_t t) {
    return t == ty_integer || t == ty_long || t == ty_real || t == ty_char || t == ty_string ||
           t == ty_none;
}

bool isWritable(uint8_t t) {
    return t == ty_none || t == ty_integer || t == ty_real || t == ty_boolean || t == ty_char ||
           t == ty_string || t == ty_strlit || t == ty_long;
}

// READ [( [file ,] variable {, variable} )]
void parseRead(const SymbolSet& followSet, int level) {
    SymbolSet itemFollow = withMembers(followSet, {comma, rparen});
    parseFileHead(level);
    do {
        if (sym == comma) nextSymbol();
        TypeItem item;
        if (parseVariableAddress(itemFollow, item, level)) {
            if (isReadable(item.type)) {
                emitOp(op_rd);
                emitByte(item.type);
            } else {
                reportError(41);
            }
        }
        testSymbols(SymbolSet{comma, rparen}, followSet, 6);
    } while (sym == comma);
    checkSymbol(rparen, 4);
}

// WRITE [( [file ,] value [: width [: decimals]] {, ...} )]
void parseWrite(const SymbolSet& followSet, int level) {
    parseFileHead(level);
    do {
        if (sym == comma) nextSymbol();
        SymbolSet s = withMembers(followSet, {comma, colon, rparen});
        TypeItem x;
        parseExpression(s, x, level);
        if (!isWritable(x.type)) reportError(41);
        if (sym == colon) {
            nextSymbol();
            TypeItem width;
            parseExpression(s, width, level);
            if (width.type != ty_integer) reportError(19);
            if (sym == colon) {
                if (x.type != ty_real) reportError(4);
                nextSymbol();
                s.remove(colon);
                TypeItem decimals;
                parseExpression(s, decimals, level);
                if (decimals.type != ty_integer) reportError(19);
                emitOp(op_wrwp);
            } else {
                emitOp(op_wrw);
            }
        } else {
            emitOp(op_wr);
        }
        emitByte(x.type);
    } while (sym == comma);
    checkSymbol(rparen, 4);
}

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

// The comma that follows an argument while more arguments are due.
void argumentComma(const SymbolSet& followSet) {
    if (!followSet.contains(comma)) return;
    checkSymbol(comma, 19);
}

} // namespace

void parseStandardProcedure(int number, const SymbolSet& followSet, int level) {
    switch (number) {
    case procRead:
    case procReadln:
        if (sym == lparen) parseRead(followSet, level);
        if (number == procReadln) emitOp(op_rdln);
        break;
    case procWrite:
    case procWriteln:
        if (sym == lparen) parseWrite(followSet, level);
        if (number == procWriteln) emitOp(op_wrln);
        break;
    default:
        parsePatternProcedure(number, followSet, level);
        break;
    }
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
