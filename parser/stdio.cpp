/*
 * Compiles the console and file transfer calls and sends the other standard procedures on to the
 * argument-pattern parser. A parenthesised list first selects its file or the console, then each
 * item emits its operand code, an opcode and a type byte. The line opcode of READLN and WRITELN
 * follows the whole list, and stands alone when there is no list.
 */
#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

// ( [file ,]: transfers use a FILE variable named first, else the console
void parseFileHead(int level) {
    // Enters on the opening parenthesis. After a file name the current symbol should be the comma,
    // which the item loops skip at their head.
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
    // An identifier that is no FILE variable is left unread, because it begins the first item.
    emitOp(op_usecon);
}

bool isReadable(uint8_t t) {
    // ty_none passes here and in isWritable, so an item without a known type draws no second
    // error.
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
                reportError(errStandardArgument);
            }
        }
        // After a bad item this skips ahead to a comma or parenthesis, so the remaining items are
        // still compiled.
        testSymbols(SymbolSet{comma, rparen}, followSet, errIllegalSymbol);
    } while (sym == comma);
    checkSymbol(rparen, errRparenExpected);
}

// WRITE [( [file ,] value [: width [: decimals]] {, ...} )]
void parseWrite(const SymbolSet& followSet, int level) {
    parseFileHead(level);
    do {
        if (sym == comma) nextSymbol();
        // Built afresh for each item, since parsing decimals removes the colon from it.
        SymbolSet s = withMembers(followSet, {comma, colon, rparen});
        TypeItem x;
        parseExpression(s, x, level);
        if (!isWritable(x.type)) reportError(errStandardArgument);
        if (sym == colon) {
            nextSymbol();
            TypeItem width;
            parseExpression(s, width, level);
            if (width.type != ty_integer) reportError(errCommaExpected);
            if (sym == colon) {
                if (x.type != ty_real) reportError(errRparenExpected);
                nextSymbol();
                s.remove(colon);
                TypeItem decimals;
                parseExpression(s, decimals, level);
                if (decimals.type != ty_integer) reportError(errCommaExpected);
                // For a REAL X, X:8:2 compiles X, 8 and 2 before op_wrwp; X:8 ends in op_wrw and
                // plain X in op_wr.
                emitOp(op_wrwp);
            } else {
                emitOp(op_wrw);
            }
        } else {
            emitOp(op_wr);
        }
        // The type byte describes the value written, not its width or decimals.
        emitByte(x.type);
    } while (sym == comma);
    checkSymbol(rparen, errRparenExpected);
}

} // namespace

void parseStandardProcedure(int number, const SymbolSet& followSet, int level) {
    const StandardRoutine* p = standardProcedure(number);
    // A number without a table entry is treated as a pattern procedure.
    RoutineClass c = p ? p->routineClass : rc_pattern;
    switch (c) {
    case rc_read:
    case rc_readln:
        if (sym == lparen) parseRead(followSet, level);
        if (c == rc_readln) emitOp(op_rdln);
        break;
    case rc_write:
    case rc_writeln:
        if (sym == lparen) parseWrite(followSet, level);
        if (c == rc_writeln) emitOp(op_wrln);
        break;
    default:
        parsePatternProcedure(number, followSet, level);
        break;
    }
}

} // namespace pgmc
