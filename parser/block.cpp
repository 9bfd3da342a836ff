#include "base/errors.h"
#include "base/observer.h"
#include "base/reader.h"
#include "codegen/code.h"
#include "codegen/opcodes.h"
#include "lexer/scanner.h"
#include "parser/parser.h"

#include <cstring>

namespace pgmc {

uint16_t varOffset;
StorageEnd<maxFrameSize> frameEnd;
int recordDepth;
bool externMode;
uint16_t externCount;
uint16_t resultRef[maxBlocks];

float constantReal(const ConstantValue& c) {
    float x;
    memcpy(&x, &c.value, 4);
    return x;
}

void setConstantReal(ConstantValue& c, float x) { memcpy(&c.value, &x, 4); }

void reportStoragePassed() { reportError(errRestriction); }

namespace {
void emitExternName(int entry) { emitName(idtbl[entry].name); }
}  // namespace

void resetParser() {
    varOffset = 0;
    frameEnd = {};
    recordDepth = 0;
    externMode = false;
    externCount = 0;
    memset(resultRef, 0, sizeof resultRef);
    resetCalls();
    statementWatchDepth = maxStatementDepth;
}

namespace {

// FUNCTION heading: ": type identifier"
void parseResultType(const SymbolSet& followSet, int self, int block, int level) {
    if (sym != colon) {
        reportError(errColonExpected);
        return;
    }
    nextSymbol();
    if (sym != ident) {
        skipSymbols(withMembers(followSet, {semicolon}), errIdentExpected);
        return;
    }
    int e = lookupId(idName, level);
    nextSymbol();
    if (e == 0) return;
    if (idtbl[e].kind != ik_type) {
        reportError(errType);
    } else if (simpleTypes.contains(idtbl[e].type)) {
        // an INTEGER function is a LONG function: its result travels in 4 bytes
        idtbl[self].type = idtbl[e].type == ty_integer ? uint8_t{ty_long} : idtbl[e].type;
        resultRef[block] = idtbl[e].typeRef;
        if (compilerObserver) compilerObserver->resultTypeDeclared(self, e);
    } else {
        reportError(errResultType);
    }
}

// CONST, TYPE and VAR sections and routines, up to the statement part
void parseDeclarationPart(const SymbolSet& followSet, int block, int level) {
    const SymbolSet starters = setUnion(declStarters, statementStarters);
    do {
        if (sym == constsy) parseConstDeclarations(followSet, level);
        if (sym == typesy) parseTypeDeclarations(followSet, level);
        if (sym == varsy) parseVarDeclarations(followSet, level);
        if (sym == externsy) {
            // EXTERN only opens the main program: here it is a VAR section
            reportError(errDeclarationPart);
            parseVarDeclarations(followSet, level);
        }
        btbl[block].varSize = static_cast<uint16_t>(varOffset - btbl[block].paramSize);
        while (sym == procsy || sym == functsy) parseProcedureDeclaration(followSet, level);
        testSymbols(SymbolSet{beginsy}, starters, errBeginExpected);
        // at the end of input no later turn could consume the symbol
        if (atEndOfInput() && !declStarters.contains(sym)) break;
    } while (!statementStarters.contains(sym));
}

} // namespace

int compileBlock(const SymbolSet& followSet, bool isFunction, int level) {
    if (level > maxLevel) fatalTableFull(tb_levels);
    uint16_t outerOffset = varOffset;
    StorageEnd<maxFrameSize> outerEnd = frameEnd;
    varOffset = isFunction ? 4 : 0;   // a function's result lies at offset 0
    frameEnd = {varOffset};
    int self = idTop;
    testSymbols(SymbolSet{lparen, colon, semicolon}, followSet, errSemicolonExpected);
    enterBlock();
    int b = blockCount - 1;
    idtbl[self].type = ty_none;
    display[level] = static_cast<int16_t>(b);
    idtbl[self].typeRef = static_cast<uint16_t>(b);
    if (compilerObserver) {
        statementWatchDepth = 0;
        compilerObserver->blockOpened(b, self);
    }
    if (sym == lparen && level > mainLevel) parseParameterList(followSet, level);
    btbl[b].lastParam = static_cast<uint16_t>(idTop);
    varOffset = static_cast<uint16_t>(varOffset + frameReserve);
    frameEnd.grow(frameReserve);
    btbl[b].paramSize = varOffset;
    if (isFunction) parseResultType(followSet, self, b, level);
    checkSymbol(semicolon, errSemicolonExpected);
    if (sym == externsy && level == mainLevel) {
        // every name the section enters goes to the object file's list of
        // external names as it is entered: the variables' and those their
        // types enter (enumeration constants, record fields); a duplicate is
        // not entered. Written at entry, the names are in the code before the
        // next line is read, so the listing's addresses count them.
        externMode = true;
        entryMade = emitExternName;
        parseVarDeclarations(followSet, level);
        entryMade = nullptr;
        externMode = false;
    }
    // every block writes this 0 byte; in the main block it ends the list of
    // external names, which only the main program's EXTERN section fills
    emitByte(0);
    parseDeclarationPart(followSet, b, level);

    // entry address: overwritten by every block, the main block last
    patchWord(0, codePos);
    idtbl[self].address = codePos;
    patchPendingCalls(self);
    if (compilerObserver) compilerObserver->statementsBegun(b);
    nextSymbol();
    SymbolSet s = withMembers(followSet, {semicolon, endsy});
    emitOp(atLevel(op_enter, level));
    emitWord(btbl[b].paramSize);
    emitWord(btbl[b].varSize);
    parseStatementSequence(s, level);
    checkSymbol(endsy, errEndExpected);
    if (compilerObserver) compilerObserver->blockEnded(b);
    testSymbols(withMembers(followSet, {period}), SymbolSet{}, errIllegalSymbol);
    varOffset = outerOffset;
    frameEnd = outerEnd;
    return self;
}

} // namespace pgmc
