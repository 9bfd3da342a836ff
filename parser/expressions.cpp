/*
 * Compiles expressions in one pass by recursive descent, emitting code while it parses. Control
 * goes from parseExpression through parseSimpleExpression and parseTerm to parseFactor, which
 * returns to parseExpression for parentheses; this nesting gives the operators their precedence.
 * Operands are emitted before their operator, so the code works on a stack with the right operand
 * on top. Each level hands its type up in a TypeItem, from which the level above picks conversions
 * and opcodes. The type ty_none marks an operand already in error, and many checks let it pass to
 * avoid a second report.
 */
#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"


namespace pgmc {

namespace {

// ty_none counts as numeric so that an operand already in error does not raise errOperandType
// again.
bool isNumeric(uint8_t t) { return t == ty_none || isInteger(t) || t == ty_real; }
bool isByteValued(uint8_t t) { return t == ty_boolean || t == ty_char || t == ty_enum; }

// A named constant: its value from the entry, or loaded from its code address.
void loadConstant(const IdEntry& c) {
    switch (c.type) {
    case ty_integer:
        if (c.kind == ik_shortconst) {
            // Only the low byte of the value goes into the code, so whatever isShortConstant
            // accepts must fit this one-byte operand.
            emitOp(op_pshs);
            emitByte(static_cast<uint8_t>(c.address));
        } else {
            // The operand is the address of the value in the code, where the CONST section wrote
            // it, not the value itself.
            emitOpWord(op_ldci, c.address);
        }
        break;
    case ty_real: emitOpWord(op_ldcf, c.address); break;
    case ty_long: emitOpWord(op_ldcl, c.address); break;
    case ty_boolean:
    case ty_char:
    case ty_enum:
        if (holdsOwnValue(c)) {
            emitOp(op_pshb);
            emitByte(static_cast<uint8_t>(c.address));
        } else {
            emitOpWord(op_ldcb, c.address);
        }
        break;
    default: break;   // its declaration was in error
    }
}

void factorOfIdentifier(const SymbolSet& followSet, TypeItem& item, int level) {
    int e = lookupId(idName, level);
    nextSymbol();
    // An unknown name emits nothing and leaves item as parseFactor cleared it.
    if (e == 0) return;
    const IdEntry& id = idtbl[e];
    switch (id.kind) {
    case ik_constant:
    case ik_shortconst:
        item.type = id.type;
        item.typeRef = id.typeRef;
        loadConstant(id);
        break;
    case ik_variable:
        item.type = id.type;
        item.typeRef = id.typeRef;
        loadVariable(e);
        if (isSelectorStart(sym)) {
            parseSelector(followSet, item, level);
            loadSelected(item);
        }
        break;
    case ik_function:
        item.type = id.type;
        item.typeRef = 0;
        // Level 0 marks a standard function, whose address field holds its number instead of a
        // code address.
        if (id.level != 0) {
            // compileBlock stores the block number in a declared function's typeRef, so the type
            // reference of the result has to be looked up through it.
            item.typeRef = resultTypeRef(id.typeRef);
            // The slot is pushed before the arguments because the callee's frame has the result at
            // offset 0 and the first parameter at 4. Its 4 bytes match the space compileBlock sets
            // aside.
            emitOp(op_pshf);   // the result slot
            emitReal(0.0f);
            parseCall(followSet, e, level);
        } else {
            parseStandardFunction(id.address, item, followSet, level);
        }
        break;
    default:
        reportError(errWrongClass);
        break;
    }
}

// Factors being compiled one inside the other: parentheses, NOT, index
// and argument lists each go one deeper.
const int maxFactorDepth = 256;
int factorDepth;

// Counts a factor for as long as parseFactor runs. The destructor takes the count back on every
// way out, so factorDepth returns to its old value after a refused factor too.
struct FactorNesting {
    FactorNesting() { ++factorDepth; }
    ~FactorNesting() { --factorDepth; }
};

// A literal: its value pushed, its type in item.
void parseLiteral(TypeItem& item) {
    item.typeRef = 0;
    switch (sym) {
    case intcon:
        item.type = ty_integer;
        if (isShortConstant(intValue)) {
            emitOp(op_pshs);
            emitByte(static_cast<uint8_t>(intValue));
        } else {
            // A literal that does not fit the one-byte form is pushed as a 16-bit word.
            emitOpWord(op_pshi, static_cast<uint16_t>(intValue));
        }
        break;
    case realcon:
        item.type = ty_real;
        emitOp(op_pshf);
        emitReal(realValue);
        break;
    case longcon:
        item.type = ty_long;
        emitOp(op_pshl);
        emitLong(static_cast<uint32_t>(intValue));
        break;
    case charcon:
        item.type = ty_char;
        emitOp(op_pshb);
        emitByte(static_cast<uint8_t>(charValue));
        break;
    default:   // stringcon
        item.type = ty_strlit;
        emitOp(op_lits);
        // The length goes in front of the text, so ABC is emitted as 3, A, B, C. One byte holds
        // the length, which therefore must not pass 255.
        emitByte(static_cast<uint8_t>(strLength));
        for (int i = 0; i < strLength; ++i) emitByte(static_cast<uint8_t>(strText[i]));
        break;
    }
    // Read only after the value is emitted, since the scanner's intValue, realValue and strText
    // belong to the symbol at hand.
    nextSymbol();
}

// Operands an operator does not take: error n, unless one of them is
// already in error; the result has no type.
void refuseOperands(TypeItem& item, bool anyNone, ErrorNumber n) {
    if (!anyNone) reportError(n);
    item.type = ty_none;
}

} // namespace

// factor = identifier [selectors | arguments] | literal | ( expression ) | NOT factor
void parseFactor(const SymbolSet& followSet, TypeItem& item, int level) {
    item = TypeItem{};
    FactorNesting nesting;
    testSymbols(factorStarters, followSet, errFactor);
    // A loop rather than a single test, for recovery: when a second factor follows without an
    // operator, as in A B, the check at the bottom reports it and the next turn parses B.
    while (factorStarters.contains(sym)) {
        // The count already includes this factor, so 256 nested factors are compiled and the 257th
        // is refused.
        if (factorDepth > maxFactorDepth) {
            // nested deeper than the stack allows: passed over whole
            skipConstruct(followSet, errRestriction);
            break;
        }
        switch (sym) {
        case ident:
            factorOfIdentifier(followSet, item, level);
            break;
        case intcon:
        case realcon:
        case longcon:
        case charcon:
        case stringcon:
            parseLiteral(item);
            break;
        case lparen:
            nextSymbol();
            parseExpression(withMembers(followSet, {rparen}), item, level);
            checkSymbol(rparen, errRparenExpected);
            break;
        default:   // notsy
            nextSymbol();
            // NOT takes just the next factor, so NOT A AND B negates A alone. The operand is
            // compiled first and op_not follows it.
            parseFactor(followSet, item, level);
            if (item.type == ty_boolean)
                emitOp(op_not);
            else if (item.type != ty_none)
                reportError(errBooleanOperand);
            break;
        }
        testSymbols(followSet, factorStarters, errIllegalSymbol);
    }
}

// term = factor {(* | / | DIV | MOD | AND) factor}
void parseTerm(const SymbolSet& followSet, TypeItem& item, int level) {
    // With the operators in the follow set, parseFactor stops at them without reporting an error.
    SymbolSet s = withMembers(followSet, {mpy, rdiv, idiv, imod, andsy});
    parseFactor(s, item, level);
    while (sym == mpy || sym == rdiv || sym == idiv || sym == imod || sym == andsy) {
        Symbol op = sym;
        nextSymbol();
        TypeItem y;
        parseFactor(s, y, level);
        // Remembers whether an operand was already in error, so that refuseOperands does not
        // report the same fault twice.
        bool anyNone = item.type == ty_none || y.type == ty_none;
        switch (op) {
        case mpy:
            // resultType may emit conversions of the operands, so it has to run before the
            // multiplication is emitted.
            item.type = resultType(item.type, y.type);
            if (isInteger(item.type))
                emitOp(op_muli);
            else if (item.type == ty_real)
                emitOp(op_mulf);
            break;
        case rdiv:
            // Between two integers, / is integer division and uses the same opcode as DIV; one
            // REAL operand is enough to make it a real division.
            if (isInteger(item.type) && isInteger(y.type)) {
                emitOp(op_divi);
                item.type = ty_integer;
                break;
            }
            if (isInteger(y.type)) {
                emitOp(op_flt);
                y.type = ty_real;
            }
            // The left operand lies below the right one and needs op_flt2. For 3 / 2.5 only this
            // conversion is emitted, then op_divf.
            if (isInteger(item.type)) {
                emitOp(op_flt2);
                item.type = ty_real;
            }
            if (item.type == ty_real && y.type == ty_real)
                emitOp(op_divf);
            else
                refuseOperands(item, anyNone, errOperandType);
            break;
        case idiv:
        case imod:
            if (isInteger(item.type) && isInteger(y.type))
                emitOp(op == idiv ? op_divi : op_modi);
            else
                refuseOperands(item, anyNone, errOperandType);
            break;
        default:   // andsy
            if (item.type == ty_boolean && y.type == ty_boolean)
                emitOp(op_and);
            else
                refuseOperands(item, anyNone, errBooleanOperand);
            break;
        }
    }
}

// The type of *, + and - on two operands, with the conversions it needs.
uint8_t resultType(uint8_t left, uint8_t right) {
    // ty_none passes this test: paired with a number it gives REAL, paired with another ty_none it
    // stays ty_none, in both cases without a new error.
    if (!isNumeric(left) || !isNumeric(right)) {
        reportError(errOperandType);
        return ty_none;
    }
    if (left == right) return left;
    // INTEGER with LONG gives LONG and emits no conversion.
    if (isInteger(left) && isInteger(right)) return ty_long;
    if (isInteger(right)) emitOp(op_flt);    // the right operand is on top
    if (isInteger(left)) emitOp(op_flt2);
    return ty_real;
}

// simple expression = [+|-] term {(+ | - | OR) term}
void parseSimpleExpression(const SymbolSet& followSet, TypeItem& item, int level) {
    SymbolSet s = withMembers(followSet, {plus, minus});
    // The sign covers the whole first term and nothing more: -A * B + C negates the product A * B
    // and then adds C.
    if (sym == plus || sym == minus) {
        Symbol sign = sym;
        nextSymbol();
        parseTerm(s, item, level);
        if (!isNumeric(item.type))
            reportError(errOperandType);
        else if (sign == minus)
            emitOp(isInteger(item.type) ? op_negi : op_negf);
        // OR joins the set only after the signed term is parsed, because a signed term is numeric
        // and cannot be an operand of OR.
        s.add(orsy);
    } else {
        s.add(orsy);
        parseTerm(s, item, level);
    }
    // Each turn combines the result so far with one more term, so A - B - C is compiled as (A - B)
    // - C.
    while (sym == plus || sym == minus || sym == orsy) {
        Symbol op = sym;
        nextSymbol();
        TypeItem y;
        parseTerm(s, y, level);
        if (op == orsy) {
            if (item.type == ty_boolean && y.type == ty_boolean)
                emitOp(op_or);
            else
                refuseOperands(item, item.type == ty_none || y.type == ty_none, errBooleanOperand);
        } else {
            item.type = resultType(item.type, y.type);
            if (isInteger(item.type))
                emitOp(op == plus ? op_addi : op_subi);
            else if (item.type == ty_real)
                emitOp(op == plus ? op_addf : op_subf);
        }
    }
}

namespace {

// The assignment symbol counts as a relation so that := written for = is caught in
// parseExpression, with its right side parsed as usual.
bool isRelation(Symbol s) {
    return s == assignsy || s == eql || s == neq || s == lss || s == leq || s == gtr || s == geq;
}

// The first five values are the row numbers of relationOps and must keep its order; oc_none has no
// row and must not be used as an index.
enum OperandClass { oc_integer, oc_byte, oc_real, oc_string, oc_strlit, oc_none };

// opcode of = <> < <= > >= for each class; 0 means error 44
const uint8_t relationOps[5][6] = {
    {op_eqi, op_nei, op_lti, op_lei, op_gti, op_gei},
    {op_eqb, op_neb, op_ltb, op_leb, op_gtb, op_geb},
    {op_eqf, op_nef, op_ltf, op_lef, op_gtf, op_gef},
    {op_eqs, op_nes, 0, 0, 0, 0},
    {op_eqsl, op_nesl, 0, 0, 0, 0},
};

// Returns the column of relationOps. An assignment symbol would land in the default case, so the
// caller has to sort it out first.
int relationIndex(Symbol s) {
    switch (s) {
    case eql: return 0;
    case neq: return 1;
    case lss: return 2;
    case leq: return 3;
    case gtr: return 4;
    default: return 5;   // geq
    }
}

} // namespace

// expression = simple expression [relation simple expression]
void parseExpression(const SymbolSet& followSet, TypeItem& item, int level) {
    SymbolSet s = withMembers(followSet, {assignsy, eql, neq, lss, leq, gtr, geq});
    parseSimpleExpression(s, item, level);
    // There is no loop here: an expression holds at most one relation, and A < B < C needs
    // parentheses.
    if (!isRelation(sym)) return;
    Symbol op = sym;
    nextSymbol();
    TypeItem y;
    parseSimpleExpression(followSet, y, level);
    // LONG is treated as INTEGER for the choice of class, so the two compare with each other
    // through the integer opcodes.
    uint8_t l = item.type == ty_long ? uint8_t{ty_integer} : item.type;
    uint8_t r = y.type == ty_long ? uint8_t{ty_integer} : y.type;
    OperandClass cls;
    // Two operands in error also match here, which keeps errOperandConflict from being reported on
    // top of the first error.
    if ((l == ty_none || l == ty_integer) && l == r && item.typeRef == y.typeRef) {
        cls = oc_integer;
    } else if (isByteValued(l) && l == r && item.typeRef == y.typeRef) {
        cls = oc_byte;
    } else if (item.type == ty_string && y.type == ty_string) {
        cls = oc_string;
    } else if ((item.type == ty_string && y.type == ty_strlit) ||
               (item.type == ty_strlit && y.type == ty_string)) {
        cls = oc_strlit;
    } else {
        // What remains is REAL with REAL, a mix of INTEGER and REAL, or a conflict. For 1 < 2.5
        // the left side is converted with op_flt2 and the class becomes oc_real.
        if (l == ty_integer) {
            emitOp(op_flt2);
            l = ty_real;
        } else if (r == ty_integer) {
            emitOp(op_flt);
            r = ty_real;
        }
        cls = l == ty_real && r == ty_real ? oc_real : oc_none;
        if (cls == oc_none) reportError(errOperandConflict);
    }
    if (cls != oc_none) {
        if (op == assignsy) {
            reportError(cls == oc_string || cls == oc_strlit ? errOperandConflict : errRelationExpected);
        } else {
            // Strings have opcodes for = and <> alone, so a string on either side of < finds 0 and
            // is refused.
            uint8_t code = relationOps[cls][relationIndex(op)];
            if (code != 0)
                emitOp(code);
            else
                reportError(errOperandConflict);
        }
    }
    // Set after an error as well, so a caller that needs a BOOLEAN does not complain a second
    // time.
    item.type = ty_boolean;
    item.typeRef = 0;   // a relation is a plain BOOLEAN
}

} // namespace pgmc
