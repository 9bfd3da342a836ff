#include "base/errors.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

namespace pgmc {

namespace {

const int maxCaseLabels = 100;

struct CaseLabel {
    uint16_t value;
    uint16_t address;
};

struct CaseTable {
    CaseLabel labels[maxCaseLabels];
    int labelCount = 0;
};

void checkCondition(const TypeItem& x) {
    if (x.type != ty_boolean && x.type != ty_none) reportError(errBooleanOperand);
}

bool isOrdinalSelector(uint8_t t) {
    return t == ty_integer || t == ty_boolean || t == ty_char || t == ty_enum || t == ty_none;
}

// case label = constant of the selector's type
void parseCaseLabel(const TypeItem& selector, CaseTable& table, const SymbolSet& followSet,
                    int level) {
    ConstantValue c;
    parseConstant(withMembers(followSet, {comma, colon}), c, level);
    if (c.type != selector.type) {
        reportError(errLabelType);
        return;
    }
    if (table.labelCount == maxCaseLabels) fatalTableFull(tb_caselabels);
    uint16_t value = static_cast<uint16_t>(c.value);
    table.labels[table.labelCount++] = CaseLabel{value, codePos};
    int first = 0;
    while (table.labels[first].value != value) ++first;
    if (first != table.labelCount - 1) reportError(errDeclaredTwice);   // the duplicate stays
}

// case element = label {, label} : statement
void parseCaseElement(const TypeItem& selector, CaseTable& table, const SymbolSet& followSet,
                      int level) {
    if (!constStarters.contains(sym)) return;   // empty element
    parseCaseLabel(selector, table, followSet, level);
    while (sym == comma) {
        nextSymbol();
        parseCaseLabel(selector, table, followSet, level);
    }
    checkSymbol(colon, errColonExpected);
    parseStatement(withMembers(followSet, {semicolon, endsy}), level);
    emitOp(op_endcase);
}

// Statements being compiled one inside the other.
int statementDepth;

struct StatementNesting {
    StatementNesting() { ++statementDepth; }
    ~StatementNesting() { --statementDepth; }
};

// Whether the statement at hand, past statementWatchDepth, is nested
// deeper than the stack allows; where it is not, the observer is told that
// it begins.
bool tooDeep() {
    if (statementDepth > maxStatementDepth && statementStarters.contains(sym)) return true;
    if (compilerObserver) compilerObserver->statementBegun();
    return false;
}

} // namespace

int statementWatchDepth = maxStatementDepth;

// statement = [assignment | call | compound | IF | CASE | REPEAT | WHILE | FOR]
void parseStatement(const SymbolSet& followSet, int level) {
    StatementNesting nesting;
    if (statementDepth > statementWatchDepth && tooDeep()) {
        // nested deeper than the stack allows: passed over whole, up to a
        // follower that cannot begin another statement
        SymbolSet s = followSet;
        for (Symbol t : {beginsy, ifsy, casesy, repeatsy, whilesy, forsy}) s.remove(t);
        skipConstruct(s, errRestriction);
        return;
    }
    switch (sym) {
    case ident: {
        int e = lookupId(idName, level);
        nextSymbol();
        if (e == 0) break;
        const IdEntry& id = idtbl[e];
        switch (id.kind) {
        case ik_variable:
            parseAssignment(false, e, followSet, level);
            break;
        case ik_procedure:
            if (id.level != 0)
                parseCall(followSet, e, level);
            else
                parseStandardProcedure(id.address, followSet, level);
            break;
        case ik_function:
            // the result is assigned only in the function's own statement part
            if (id.typeRef == display[level])
                parseAssignment(true, e, followSet, level);
            else
                reportError(errWrongClass);
            break;
        default:
            reportError(errWrongClass);
            break;
        }
        break;
    }
    case beginsy: parseCompound(followSet, level); break;
    case ifsy: parseIf(followSet, level); break;
    case casesy: parseCase(followSet, level); break;
    case repeatsy: parseRepeat(followSet, level); break;
    case whilesy: parseWhile(followSet, level); break;
    case forsy: parseFor(followSet, level); break;
    default: break;   // the empty statement
    }
    testSymbols(followSet, SymbolSet{}, errSemicolonExpected);
}

// a statement keyword where ";" was due is taken as if the ";" were there
void parseStatementSequence(const SymbolSet& s, int level) {
    parseStatement(s, level);
    while (sym == semicolon || statementStarters.contains(sym)) {
        checkSymbol(semicolon, errSemicolonExpected);
        parseStatement(s, level);
    }
}

// variable [selectors] := expression, or the result of the function being
// compiled := expression
void parseAssignment(bool functionResult, int entry, const SymbolSet& followSet, int level) {
    const IdEntry& target = idtbl[entry];
    TypeItem v;
    v.type = target.type;
    v.typeRef = target.typeRef;
    // a function's own typeRef names its block; its result has the result type's
    if (functionResult) {
        v.typeRef = resultTypeRef(target.typeRef);
        emitOpWord(atLevel(op_lda, target.level + 1), 0);   // slot 0 of the function's frame
    } else {
        emitVariableAddress(entry);
    }
    if (isSelectorStart(sym)) parseSelector(withMembers(followSet, {assignsy, eql}), v, level);
    checkSymbol(assignsy, errBecomesExpected);
    TypeItem x;
    parseExpression(followSet, x, level);
    if (v.type == ty_real && isInteger(x.type)) {
        emitOp(op_flt);
        x.type = ty_real;
    }
    if ((v.type == ty_long && x.type == ty_integer) || (v.type == ty_integer && x.type == ty_long))
        x.type = v.type;
    if (v.type == ty_string && x.type == ty_strlit) {
        emitOp(op_stsl);
    } else if (v.type == x.type) {
        if (simpleTypes.contains(v.type)) {
            storeValue(v.type);
        } else if (v.typeRef != x.typeRef) {
            reportError(errOperandConflict);
        } else if (v.type == ty_array) {
            emitOpWord(op_copy, arrayTable[v.typeRef].totalSize);
        } else if (v.type == ty_record) {
            emitOpWord(op_copy, btbl[v.typeRef].varSize);
        }
    } else if (v.type != ty_none && x.type != ty_none) {
        reportError(errOperandConflict);
    }
}

// BEGIN statement {; statement} END
void parseCompound(const SymbolSet& followSet, int level) {
    SymbolSet s = withMembers(followSet, {semicolon, endsy});
    if (compilerObserver) compilerObserver->bracketOpened();
    nextSymbol();
    parseStatementSequence(s, level);
    if (compilerObserver) compilerObserver->bracketClosed(sym == endsy);
    checkSymbol(endsy, errEndExpected);
}

// IF expression THEN statement [ELSE statement]
void parseIf(const SymbolSet& followSet, int level) {
    nextSymbol();
    TypeItem x;
    parseExpression(withMembers(followSet, {thensy, dosy}), x, level);
    checkCondition(x);
    uint16_t toElse = emitJump(op_jpf);
    if (sym == thensy) {
        nextSymbol();
    } else {
        reportError(errThenExpected);
        if (sym == dosy) nextSymbol();
    }
    parseStatement(withMembers(followSet, {elsesy}), level);
    if (sym == elsesy) {
        nextSymbol();
        uint16_t toEnd = emitJump(op_jmp);   // patched when the ELSE part ends
        patchWord(toElse, codePos);
        parseStatement(followSet, level);
        patchWord(toEnd, codePos);
    } else {
        patchWord(toElse, codePos);
    }
}

// CASE expression OF element {; element} END, the table behind the elements
void parseCase(const SymbolSet& followSet, int level) {
    if (compilerObserver) compilerObserver->bracketOpened();
    nextSymbol();
    CaseTable table;
    TypeItem selector;
    parseExpression(withMembers(followSet, {ofsy, comma, colon}), selector, level);
    if (!isOrdinalSelector(selector.type)) reportError(errExpressionType);
    uint16_t tableAddress = emitJump(selector.type == ty_integer ? op_casei : op_caseb);
    checkSymbol(ofsy, errOfExpected);
    parseCaseElement(selector, table, followSet, level);
    while (sym == semicolon) {
        nextSymbol();
        parseCaseElement(selector, table, followSet, level);
    }
    patchWord(tableAddress, codePos);
    emitWord(static_cast<uint16_t>(table.labelCount));
    for (int i = 0; i < table.labelCount; ++i) {
        emitWord(table.labels[i].value);
        emitWord(table.labels[i].address);
    }
    if (compilerObserver) compilerObserver->bracketClosed(sym == endsy);
    checkSymbol(endsy, errEndExpected);
}

// REPEAT statement {; statement} UNTIL expression
void parseRepeat(const SymbolSet& followSet, int level) {
    uint16_t top = codePos;
    if (compilerObserver) compilerObserver->bracketOpened();
    nextSymbol();
    parseStatementSequence(withMembers(followSet, {semicolon, untilsy}), level);
    if (compilerObserver) compilerObserver->bracketClosed(sym == untilsy);
    if (sym == untilsy) {
        nextSymbol();
        TypeItem x;
        parseExpression(followSet, x, level);
        checkCondition(x);
        emitOpWord(op_jpf, top);
    } else {
        reportError(errUntilExpected);
    }
}

// WHILE expression DO statement
void parseWhile(const SymbolSet& followSet, int level) {
    nextSymbol();
    uint16_t top = codePos;
    TypeItem x;
    parseExpression(withMembers(followSet, {dosy}), x, level);
    checkCondition(x);
    uint16_t exit = emitJump(op_jpf);
    checkSymbol(dosy, errDoExpected);
    parseStatement(followSet, level);
    emitOpWord(op_jmp, top);
    patchWord(exit, codePos);
}

// FOR identifier := expression (TO | DOWNTO) expression DO statement
void parseFor(const SymbolSet& followSet, int level) {
    nextSymbol();
    uint8_t controlType = ty_integer;
    uint16_t controlRef = 0;
    bool ordinalControl = false;   // a declared INTEGER, BOOLEAN, CHAR or enumeration variable
    if (sym == ident) {
        int e = lookupId(idName, level);
        nextSymbol();
        if (e != 0) {
            if (idtbl[e].kind == ik_variable) {
                controlType = idtbl[e].type;
                controlRef = idtbl[e].typeRef;
                emitVariableAddress(e);
                ordinalControl = isOrdinalSelector(controlType) && controlType != ty_none;
                if (!isOrdinalSelector(controlType)) reportError(errLoopControl);
            } else {
                reportError(errVariableArgument);
            }
        }
    } else {
        skipSymbols(withMembers(followSet, {assignsy, tosy, downtosy, dosy}), errIdentExpected);
    }
    // A bound is refused when it differs from the control variable in type
    // and typeRef; as every simple type has typeRef 0, a bound of no ordinal
    // type (REAL, a string, an array, a record, a file) is refused as well
    // when the control variable is of an ordinal type. INTEGER, LONG, CHAR
    // and BOOLEAN bounds mix freely.
    auto checkBound = [&](const TypeItem& x) {
        bool ordinalBound = isOrdinalSelector(x.type) || x.type == ty_long;
        if ((x.type != controlType && x.typeRef != controlRef) || (ordinalControl && !ordinalBound))
            reportError(errTypeConflict);
    };
    if (sym == assignsy) {
        nextSymbol();
        TypeItem start;
        parseExpression(withMembers(followSet, {tosy, downtosy, dosy}), start, level);
        checkBound(start);
    } else {
        skipSymbols(SymbolSet{tosy, downtosy, dosy}, errBecomesExpected);
    }
    uint8_t direction = op_forup;
    if (sym == tosy || sym == downtosy) {
        direction = sym == tosy ? op_forup : op_fordn;
        nextSymbol();
        TypeItem end;
        parseExpression(withMembers(followSet, {dosy}), end, level);
        checkBound(end);
    } else {
        skipSymbols(withMembers(followSet, {dosy}), errToExpected);
    }
    uint16_t exit = emitJump(direction);
    checkSymbol(dosy, errDoExpected);
    uint16_t body = codePos;
    parseStatement(followSet, level);
    emitOpWord(forLoopEnd(direction), body);
    patchWord(exit, codePos);
}

} // namespace pgmc
