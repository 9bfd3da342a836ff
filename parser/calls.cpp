#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

#include <utility>
#include <vector>

namespace pgmc {

namespace {

// Calls of routines whose statement part has not begun yet: the operand
// word's address and the callee, patched when the callee's address is known.
std::vector<std::pair<uint16_t, int>> pendingCalls;

// A value argument: its type must match the parameter, with the
// conversions and copies the parameter needs.
void valueArgument(const SymbolSet& argFollow, const IdEntry& p, int level) {
    TypeItem x;
    parseExpression(argFollow, x, level);
    if (x.type == p.type) {
        if (x.typeRef != p.typeRef) {
            reportError(errParameterSubstitution);
            return;
        }
        switch (x.type) {
        case ty_array: emitOpWord(op_copy, arrayTable[x.typeRef].totalSize); break;
        case ty_record: emitOpWord(op_copy, btbl[x.typeRef].varSize); break;
        case ty_string:   // its typeRef may name a block (see parseSelector)
            emitOpWord(op_copy, stringOf(x.typeRef).size);
            break;
        case ty_integer: emitOp(op_iarg); break;
        default: break;
        }
    } else if (isInteger(x.type) && p.type == ty_real) {
        emitOp(op_flt);
    } else if (x.type == ty_none || (x.type == ty_integer && p.type == ty_long)) {
        // nothing to convert
    } else {
        reportError(errParameterSubstitution);
    }
}

// A VAR argument: the address of a variable of exactly the parameter's type.
void referenceArgument(const SymbolSet& argFollow, const IdEntry& p, int level) {
    TypeItem x;
    if (parseVariableAddress(argFollow, x, level) && (x.type != p.type || x.typeRef != p.typeRef))
        reportError(errParameterSubstitution);
}

bool accepts(const StandardFunctionClass& f, uint8_t t) {
    if (t == ty_none) return true;
    for (uint8_t a : f.accepts)
        if (a != ty_none && a == t) return true;
    return false;
}

} // namespace

// [( argument {, argument} )]: the call of a declared procedure or function
void parseCall(const SymbolSet& followSet, int entry, int level) {
    SymbolSet a = withMembers(followSet, {comma, colon, rparen});
    SymbolSet t{comma, rparen};
    int p = entry;
    int last = blockOf(idtbl[entry].typeRef).lastParam;
    if (sym == lparen) {
        do {
            nextSymbol();
            if (p >= last) {
                reportError(errArgumentCount);   // more arguments than parameters
            } else {
                ++p;
                if (idtbl[p].storage != st_reference)
                    valueArgument(a, idtbl[p], level);
                else
                    referenceArgument(a, idtbl[p], level);
            }
            testSymbols(t, followSet, errIllegalSymbol);
        } while (sym == comma);
        checkSymbol(rparen, errRparenExpected);
    }
    if (p < last) reportError(errArgumentCount);   // fewer arguments than parameters
    emitOp(op_call);
    if (idtbl[entry].address == 0) pendingCalls.emplace_back(codePos, entry);
    emitWord(idtbl[entry].address);
}

void patchPendingCalls(int entry) {
    for (auto it = pendingCalls.begin(); it != pendingCalls.end();) {
        if (it->second == entry) {
            patchWord(it->first, idtbl[entry].address);
            it = pendingCalls.erase(it);
        } else {
            ++it;
        }
    }
}

void resetCalls() { pendingCalls.clear(); }

// ( argument ): a standard function and the variant its argument selects
void parseStandardFunction(int number, TypeItem& item, const SymbolSet& followSet, int level) {
    checkSymbol(lparen, errLparenExpected);
    TypeItem x;
    parseExpression(withMembers(followSet, {rparen}), x, level);
    const StandardFunctionClass& f = standardFunctionClass(number);
    if (f.resultOfArgument) {
        item.type = x.type;
        if (f.keepsTypeRef) item.typeRef = x.typeRef;   // SUCC and PRED stay in the enumeration
        if (f.variantTypes.contains(x.type)) ++number;
    }
    if (f.convertInteger && isInteger(x.type)) {
        emitOp(op_flt);
        x.type = ty_real;
    }
    if (accepts(f, x.type)) {
        emitOp(op_sfn);
        emitByte(static_cast<uint8_t>(number));
    } else {
        reportError(errStandardArgument);
        item.type = ty_none;
        item.typeRef = 0;   // a refused SUCC or PRED carries nothing of its argument
    }
    checkSymbol(rparen, errRparenExpected);
}

} // namespace pgmc
