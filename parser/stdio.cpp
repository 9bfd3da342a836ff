#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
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

} // namespace pgmc
