/*
 * Enters variables, parameters and routines in the identifier table and lays out their storage.
 * Names come before their type, so a whole group is entered first and its entries are completed
 * once the type is known. Offsets come from varOffset, which compileBlock sets up for each block
 * and restores afterwards, and frameEnd is grown by the same sizes. Routines nest by recursion:
 * parseProcedureDeclaration calls compileBlock, which comes back here for the parameters,
 * variables and inner routines.
 */
#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

// One name of a group, entered as a variable.
void enterVariableId(int level) {
    if (sym == ident) {
        enterId(idName, ik_variable, level);
        nextSymbol();
    } else {
        reportError(errIdentExpected);
    }
}

} // namespace

// Leaves the symbol after the last name at hand. The names entered lie one after another at the
// top of idtbl, which parseParameterList relies on to find them again.
void parseNameGroup(int level) {
    enterVariableId(level);
    while (sym == comma) {
        nextSymbol();
        enterVariableId(level);
    }
}

// VAR (or EXTERN) group : type ; ...
void parseVarDeclarations(const SymbolSet& followSet, int level) {
    SymbolSet s = withMembers(followSet, {semicolon, comma, ident});
    nextSymbol();
    while (sym == ident) {
        parseTypedGroup(s, level, [](IdEntry& v, uint16_t& size) {
            limitExternString(v.type, size);
            if (externMode) {
                // An external variable takes no room in the frame: its address is a running
                // number, 0 for the first, 1 for the next.
                v.storage = st_external;
                v.address = externCount++;
            } else {
                v.storage = st_direct;
                v.address = varOffset;
                // Two variables of 2 bytes declared at offset 20 get 20 and 22, and varOffset ends
                // at 24.
                varOffset = static_cast<uint16_t>(varOffset + size);
                frameEnd.grow(size);
            }
        });
        testSemicolon(followSet);
    }
}

// ( [VAR] group : type identifier ; ... )
void parseParameterList(const SymbolSet& followSet, int level) {
    nextSymbol();
    uint8_t type = ty_none;   // carries over to a group whose type is missing
    uint16_t typeRef = 0, size = 0;
    SymbolSet groupStart = withMembers(followSet, {rparen});
    testSymbols(SymbolSet{ident, varsy}, groupStart, errParameterList);
    while (sym == ident || sym == varsy) {
        bool byReference = sym == varsy;
        if (byReference) nextSymbol();
        int first = idTop;
        parseNameGroup(level);
        if (sym == colon) {
            nextSymbol();
            if (sym != ident) {
                reportError(errIdentExpected);
            } else {
                int e = lookupId(idName, level);
                nextSymbol();
                if (e != 0) {
                    if (idtbl[e].kind != ik_type) {
                        reportError(errType);
                    } else {
                        type = idtbl[e].type;
                        typeRef = idtbl[e].typeRef;
                        // A VAR parameter holds a 4-byte address whatever its type; for a value
                        // parameter, the address field of the type's entry is the size.
                        size = byReference ? 4 : idtbl[e].address;
                    }
                }
            }
            testSymbols(SymbolSet{semicolon, rparen}, withMembers(followSet, {comma, ident}), errSemicolonExpected);
        } else {
            reportError(errColonExpected);
        }
        // For (A, B: T; VAR C: T) with a 2-byte T, a procedure gets A at 0, B at 2 and C at 4,
        // ending at 8. In a function all are 4 higher, after the result.
        for (int i = first + 1; i <= idTop; ++i) {
            IdEntry& p = idtbl[i];
            p.type = type;
            p.typeRef = typeRef;
            p.storage = byReference ? st_reference : st_direct;
            p.level = static_cast<uint8_t>(level);
            p.address = varOffset;
            varOffset = static_cast<uint16_t>(varOffset + size);
            frameEnd.grow(size);
        }
        if (sym != rparen) {
            checkSymbol(semicolon, errSemicolonExpected);
            testSymbols(SymbolSet{ident, varsy}, groupStart, errIllegalSymbol);
        }
    }
    if (sym == rparen) {
        nextSymbol();
        testSymbols(SymbolSet{semicolon, colon}, followSet, errIllegalSymbol);
    } else {
        reportError(errRparenExpected);
    }
}

// PROCEDURE identifier heading ; block ;   or   FUNCTION ...
void parseProcedureDeclaration(const SymbolSet& followSet, int level) {
    bool isFunction = sym == functsy;
    nextSymbol();
    const char* name = idName;
    if (sym != ident) {
        reportError(errIdentExpected);
        name = "";
    }
    // compileBlock takes the entry at idTop as the routine's own, so no other name may be entered
    // between here and that call.
    int e = enterId(name, isFunction ? ik_function : ik_procedure, level);
    if (e != 0) idtbl[e].storage = st_direct;
    // the routine's block would be past the level families of the instruction set
    if (level >= maxRoutineLevel) reportError(errRestriction);
    nextSymbol();
    int self = compileBlock(withMembers(followSet, {semicolon}), isFunction, level + 1);
    checkSymbol(semicolon, errSemicolonExpected);
    emitOp(atLevel(op_ret, level + 1));   // the routine's block is one level in
    emitOp(static_cast<uint8_t>(sizeOfType(idtbl[self].type)));
    // compileBlock left display[level + 1] at the routine's block, and routines inside it set
    // deeper levels. Without frameReserve, paramSize is the size of the parameters plus a
    // function's 4-byte result.
    emitWord(static_cast<uint16_t>(btbl[display[level + 1]].paramSize - frameReserve));
}

} // namespace pgmc
