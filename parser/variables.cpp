#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "driver/errors.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

bool isSelectorStart(Symbol s) { return s == lbrack || s == lparen || s == period; }

// The value of a variable, or for STRING, ARRAY and RECORD its address.
void loadVariable(int entry) {
    const IdEntry& v = idtbl[entry];
    uint8_t level = v.level;
    uint8_t direct, external, through;   // family bases, and the load through a VAR slot
    switch (v.type) {
    case ty_boolean:
    case ty_char:
    case ty_enum:
        direct = op_ldb, external = op_ldxb, through = op_ldib;
        break;
    case ty_integer:
        direct = op_ldi, external = op_ldxi, through = op_ldii;
        break;
    case ty_long:
    case ty_file:
        direct = op_ldl, external = op_ldxl, through = op_ldil;
        break;
    case ty_real:
        direct = op_ldf, external = op_ldxf, through = op_ldif;
        break;
    case ty_string:
    case ty_array:
    case ty_record:
        emitVariableAddress(entry);
        return;
    default:
        reportError(32);
        return;
    }
    switch (v.storage) {
    case st_reference:
        emitOpWord(static_cast<uint8_t>(op_ldl + level), v.address);
        emitOp(through);
        break;
    case st_external:
        emitOpWord(static_cast<uint8_t>(external + level), v.address);
        break;
    default:
        emitOpWord(static_cast<uint8_t>(direct + level), v.address);
        break;
    }
}

void emitVariableAddress(int entry) {
    const IdEntry& v = idtbl[entry];
    uint8_t base = v.storage == st_reference ? op_ldl : v.storage == st_external ? op_ldxa : op_lda;
    emitOpWord(static_cast<uint8_t>(base + v.level), v.address);
}

// [ index {, index} ] {[ ... ]}: moves the address to the selected element
void parseSelector(const SymbolSet& followSet, TypeItem& item, int level) {
    SymbolSet s = withMembers(followSet, {comma, rbrack});
    if (sym != lbrack) reportError(11);   // "(" or "." is read as the bracket
    do {
        do {
            nextSymbol();
            TypeItem x;
            parseExpression(s, x, level);
            if (item.type == ty_array) {
                const ArrayEntry& a = arrayTable[item.typeRef];
                if (x.type == a.indexType) {
                    emitOp(op_index);
                    emitWord(static_cast<uint16_t>(a.low));
                    emitWord(a.elSize);
                } else {
                    reportError(48);
                }
                item.type = a.elType;
                item.typeRef = a.elRef;
            } else if (item.type == ty_string) {
                // a STRING typeRef can name a block: a procedure refused as a
                // duplicate completes the last entry made, whatever it is
                const StringEntry& st = stringTable[item.typeRef < maxStrings ? item.typeRef : 0];
                if (x.type == st.indexType) {
                    emitOp(op_index);   // index 0 is the length byte
                    emitWord(0);
                    emitWord(1);
                } else {
                    reportError(48);
                }
                item.type = ty_char;
                item.typeRef = 0;
            } else {
                reportError(47);
            }
        } while (sym == comma);
        checkSymbol(rbrack, 12);
    } while (sym == lbrack);
    testSymbols(followSet, SymbolSet{}, 6);
}

bool parseVariableAddress(const SymbolSet& followSet, TypeItem& item, int level) {
    if (sym != ident) {
        reportError(2);
        return false;
    }
    int e = lookupId(idName, level);
    nextSymbol();
    if (e == 0) return false;
    if (idtbl[e].kind != ik_variable) reportError(54);   // compiled on with the entry
    item.type = idtbl[e].type;
    item.typeRef = idtbl[e].typeRef;
    emitVariableAddress(e);
    if (isSelectorStart(sym)) parseSelector(followSet, item, level);
    return true;
}

void loadSelected(const TypeItem& item) {
    switch (item.type) {
    case ty_boolean:
    case ty_char:
    case ty_enum: emitOp(op_ldib); break;
    case ty_integer: emitOp(op_ldii); break;
    case ty_file:
    case ty_long: emitOp(op_ldil); break;
    case ty_real: emitOp(op_ldif); break;
    default: break;   // the element's address stays as its value
    }
}

void storeValue(uint8_t type) {
    switch (type) {
    case ty_integer: emitOp(op_sti); break;
    case ty_real: emitOp(op_stf); break;
    case ty_boolean:
    case ty_char:
    case ty_enum: emitOp(op_stb); break;
    case ty_string: emitOp(op_sts); break;
    case ty_file:
    case ty_long: emitOp(op_stl); break;
    default: break;
    }
}

} // namespace pgmc
