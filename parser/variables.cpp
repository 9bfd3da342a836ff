#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

bool isSelectorStart(Symbol s) { return s == lbrack || s == lparen || s == period; }

namespace {

// How a value of each type is reached: the level families of its load from
// a frame and from the external area, its load through an address on the
// stack and its store. A type without loads is moved by its address.
struct ValueAccess {
    LevelBase direct, external;   // 0: no load
    uint8_t through, store;       // 0: none
};

const ValueAccess byteAccess{op_ldb, op_ldxb, op_ldib, op_stb};
const ValueAccess wordAccess{op_ldi, op_ldxi, op_ldii, op_sti};
const ValueAccess longAccess{op_ldl, op_ldxl, op_ldil, op_stl};
const ValueAccess realAccess{op_ldf, op_ldxf, op_ldif, op_stf};

const ValueAccess valueAccess[typeCodeCount] = {
    {},            // ty_none
    wordAccess,    // ty_integer
    realAccess,    // ty_real
    byteAccess,    // ty_boolean
    byteAccess,    // ty_char
    {LevelBase{}, LevelBase{}, 0, op_sts},   // ty_string
    {},            // ty_strlit
    {},            // ty_array
    {},            // ty_record
    byteAccess,    // ty_enum
    longAccess,    // ty_file
    longAccess,    // ty_long
};

const ValueAccess& accessOf(uint8_t type) { return valueAccess[type < typeCodeCount ? type : 0]; }

bool movedByAddress(uint8_t type) { return type == ty_string || type == ty_array || type == ty_record; }

} // namespace

// The value of a variable, or for STRING, ARRAY and RECORD its address.
void loadVariable(int entry) {
    const IdEntry& v = idtbl[entry];
    if (movedByAddress(v.type)) {
        emitVariableAddress(entry);
        return;
    }
    const ValueAccess& a = accessOf(v.type);
    if (a.direct == 0) {
        reportError(errWrongClass);
        return;
    }
    switch (v.storage) {
    case st_reference:   // the slot holds the variable's address
        emitOpWord(atLevel(op_ldl, v.level), v.address);
        emitOp(a.through);
        break;
    case st_external:
        emitOpWord(atLevel(a.external, v.level), v.address);
        break;
    default:
        emitOpWord(atLevel(a.direct, v.level), v.address);
        break;
    }
}

void emitVariableAddress(int entry) {
    const IdEntry& v = idtbl[entry];
    LevelBase base = v.storage == st_reference ? op_ldl : v.storage == st_external ? op_ldxa : op_lda;
    emitOpWord(atLevel(base, v.level), v.address);
}

// [ index {, index} ] {[ ... ]}: moves the address to the selected element
void parseSelector(const SymbolSet& followSet, TypeItem& item, int level) {
    SymbolSet s = withMembers(followSet, {comma, rbrack});
    if (sym != lbrack) reportError(errLbrackExpected);   // "(" or "." is read as the bracket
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
                    reportError(errIndexType);
                }
                item.type = a.elType;
                item.typeRef = a.elRef;
            } else if (item.type == ty_string) {
                // a STRING typeRef can name a block: a procedure refused as a
                // duplicate completes the last entry made, whatever it is
                const StringEntry& st = stringOf(item.typeRef);
                if (x.type == st.indexType) {
                    emitOp(op_index);   // index 0 is the length byte
                    emitWord(0);
                    emitWord(1);
                } else {
                    reportError(errIndexType);
                }
                item.type = ty_char;
                item.typeRef = 0;
            } else {
                reportError(errNotArray);
            }
        } while (sym == comma);
        checkSymbol(rbrack, errRbrackExpected);
    } while (sym == lbrack);
    testSymbols(followSet, SymbolSet{}, errIllegalSymbol);
}

bool parseVariableAddress(const SymbolSet& followSet, TypeItem& item, int level) {
    if (sym != ident) {
        reportError(errIdentExpected);
        return false;
    }
    int e = lookupId(idName, level);
    nextSymbol();
    if (e == 0) return false;
    if (idtbl[e].kind != ik_variable) reportError(errVariableArgument);   // compiled on with the entry
    item.type = idtbl[e].type;
    item.typeRef = idtbl[e].typeRef;
    emitVariableAddress(e);
    if (isSelectorStart(sym)) parseSelector(followSet, item, level);
    return true;
}

void loadSelected(const TypeItem& item) {
    // an element without a load keeps its address as its value
    if (uint8_t through = accessOf(item.type).through) emitOp(through);
}

void storeValue(uint8_t type) {
    if (uint8_t store = accessOf(type).store) emitOp(store);
}

} // namespace pgmc
