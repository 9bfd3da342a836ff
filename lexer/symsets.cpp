/*
 * Fills the parser's symbol sets and recovers from syntax errors, working on the scanner's current
 * symbol. A failed set test reports its error, then reads on until a symbol of the given sets or
 * the end of input. The sets are empty until initSymbolSets runs.
 */
#include "lexer/symsets.h"

#include "base/errors.h"
#include "base/reader.h"
#include "lexer/scanner.h"

namespace pgmc {

SymbolSet constStarters, typeStarters, declStarters, factorStarters, statementStarters;

void initSymbolSets() {
    constStarters = {plus, minus, intcon, realcon, charcon, ident, longcon};
    typeStarters = {lparen, ident, arraysy, recordsy, stringsy};
    declStarters = {constsy, typesy, varsy, functsy, procsy, beginsy, externsy};
    factorStarters = {intcon, realcon, charcon, stringcon, notsy, lparen, ident, longcon};
    statementStarters = {beginsy, ifsy, casesy, repeatsy, whilesy, forsy};
}

void checkSymbol(Symbol s, ErrorNumber n) {
    if (sym == s)
        nextSymbol();
    else
        reportError(n);
}

void skipSymbols(const SymbolSet& s, ErrorNumber n) {
    reportError(n);
    startSkipping();
    while (!atEndOfInput() && !s.contains(sym)) nextSymbol();
    endSkipping();
}

void skipConstruct(const SymbolSet& s, ErrorNumber n) {
    reportError(n);
    startSkipping();
    int open = 0;   // brackets opened in the skipped text and not yet closed
    // With only semicolon in s, "( a ; b ) ;" stops at the second semicolon, as open is still 1 at
    // the first.
    do {
        switch (sym) {
        case lparen: case lbrack: case beginsy: case casesy: case repeatsy: ++open; break;
        // An unmatched closer leaves open at 0, so the next opener still counts.
        case rparen: case rbrack: case endsy: case untilsy: if (open > 0) --open; break;
        default: break;
        }
        nextSymbol();
    } while (!atEndOfInput() && (open > 0 || !s.contains(sym)));
    endSkipping();
}

void testSymbols(const SymbolSet& s1, const SymbolSet& s2, ErrorNumber n) {
    // On return the symbol may be one of s2 only.
    if (!s1.contains(sym)) skipSymbols(setUnion(s1, s2), n);
}

void testSemicolon(const SymbolSet& fsys) {
    if (sym == semicolon) {
        nextSymbol();
    } else {
        reportError(errSemicolonExpected);
        // Read past as if it were the semicolon.
        if (sym == comma || sym == colon) nextSymbol();
    }
    testSymbols(withMembers(declStarters, {ident}), fsys, errIllegalSymbol);
}

} // namespace pgmc
