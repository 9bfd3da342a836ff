/*
 * Turns the constant at hand into a type and a 32-bit value, and stores the constants that CONST
 * sections name. A REAL travels in that same value as the bit pattern of its float. A declared
 * constant is written either into its table entry or into the code buffer at the address the entry
 * keeps, and a later use of the name reads it back from the same place. The writing in
 * parseConstDeclarations and the reading in constantValueOf must therefore change together.
 */
#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

// Negation is done in unsigned arithmetic, where the lowest value wraps to itself: -2147483648
// stays -2147483648 instead of overflowing a signed integer.
int32_t negated(int32_t v, bool minusSign) {
    uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(minusSign ? 0u - u : u);
}

// Keeps the low 16 bits and extends their sign: 65535 becomes -1 and 40000 becomes -25536.
int32_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// [+|-] constant identifier: its value from the entry or the code buffer.
// The errors are reported while the identifier is the symbol at hand, so
// their caret stands under it; the next symbol is read only afterwards.
void constantValueOf(int e, ConstantValue& out, bool minusSign) {
    if (e == 0) return;
    const IdEntry& c = idtbl[e];
    if (c.kind != ik_constant && c.kind != ik_shortconst) {
        reportError(errConstant);
        return;
    }
    out.type = c.type;
    if (c.type != ty_integer && minusSign) reportError(errConstant);
    switch (c.type) {
    case ty_integer: {
        int32_t v = c.kind == ik_shortconst ? c.address : static_cast<int16_t>(codeWord(c.address));
        out.value = low16(negated(v, minusSign));
        break;
    }
    case ty_long:
        out.value = negated(static_cast<int32_t>(codeLong(c.address)), minusSign);
        break;
    case ty_real: {
        float x = codeReal(c.address);
        setConstantReal(out, minusSign ? -x : x);
        break;
    }
    case ty_char:
    case ty_boolean:
    case ty_enum:
        // holdsOwnValue tells whether address is the value itself or the position of a single byte
        // in the code buffer.
        out.value = holdsOwnValue(c) ? c.address : codeBuffer[c.address];
        break;
    default:
        break;
    }
}

void constantOfIdentifier(ConstantValue& out, bool minusSign, int level) {
    constantValueOf(lookupId(idName, level), out, minusSign);
    nextSymbol();
}

} // namespace

// constant = char | [+|-] (identifier | number)
void parseConstant(const SymbolSet& followSet, ConstantValue& out, int level) {
    out = ConstantValue{};
    testSymbols(constStarters, followSet, errConstant);
    if (!constStarters.contains(sym)) return;
    if (sym == charcon) {
        out.type = ty_char;
        out.value = static_cast<unsigned char>(charValue);
        nextSymbol();
    } else {
        bool minusSign = false;
        // A character is taken before any sign is looked for, so a sign in front of one ends in
        // the default case with errNumberExpected.
        if (sym == plus || sym == minus) {
            minusSign = sym == minus;
            nextSymbol();
        }
        switch (sym) {
        case ident:
            constantOfIdentifier(out, minusSign, level);
            break;
        case intcon:
            out.type = ty_integer;
            out.value = low16(negated(intValue, minusSign));
            nextSymbol();
            break;
        case longcon:
            out.type = ty_long;
            out.value = negated(intValue, minusSign);
            nextSymbol();
            break;
        case realcon:
            out.type = ty_real;
            setConstantReal(out, minusSign ? -realValue : realValue);
            nextSymbol();
            break;
        default:
            skipSymbols(followSet, errNumberExpected);
            break;
        }
    }
    testSymbols(followSet, SymbolSet{}, errIllegalSymbol);
}

// CONST identifier = constant ; ...
void parseConstDeclarations(const SymbolSet& followSet, int level) {
    parseDefinitions(followSet, ik_constant, level, [level](int e, const SymbolSet& s) {
        ConstantValue c;
        parseConstant(s, c, level);
        // With entry 0 there is nothing to fill in, but the constant is still parsed.
        if (e != 0) {
            idtbl[e].type = c.type;
            idtbl[e].typeRef = 0;
            // Taken before the value is emitted, so it points at the value's first byte; a small
            // INTEGER emits no bytes and replaces it below.
            idtbl[e].address = codePos;
        }
        switch (c.type) {
        case ty_real:
            emitReal(constantReal(c));
            break;
        case ty_integer:
            if (isShortConstant(c.value)) {
                // a small INTEGER lives in its entry
                if (e != 0) {
                    idtbl[e].kind = ik_shortconst;
                    idtbl[e].address = static_cast<uint16_t>(c.value);
                }
            } else {
                emitWord(static_cast<uint16_t>(c.value));
            }
            break;
        case ty_long:
            emitLong(static_cast<uint32_t>(c.value));
            break;
        default:
            emitByte(static_cast<uint8_t>(c.value));
            break;
        }
    });
}

} // namespace pgmc
