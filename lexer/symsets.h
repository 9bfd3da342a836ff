// Symbol sets and the recovery routines of the parser.
#pragma once

#include "base/errors.h"
#include "lexer/symbols.h"

#include <cstdint>

#include <initializer_list>

namespace pgmc {

struct SymbolSet {
    uint8_t has[symbolCount] = {};
    SymbolSet() = default;
    SymbolSet(std::initializer_list<Symbol> members) {
        for (Symbol s : members) has[s] = 1;
    }
    bool contains(Symbol s) const { return has[s] != 0; }
    SymbolSet& add(Symbol s) {
        has[s] = 1;
        return *this;
    }
    SymbolSet& remove(Symbol s) {
        has[s] = 0;
        return *this;
    }
};

// The flags are 0 or 1, so a union is the bytes' OR.
inline void setUnion(SymbolSet& dest, const SymbolSet& a, const SymbolSet& b) {
    for (int i = 0; i < symbolCount; ++i) dest.has[i] = static_cast<uint8_t>(a.has[i] | b.has[i]);
}
inline SymbolSet setUnion(const SymbolSet& a, const SymbolSet& b) {
    SymbolSet s;
    setUnion(s, a, b);
    return s;
}
// inline, so that the members of a literal list are set where it is written
inline SymbolSet withMembers(const SymbolSet& a, std::initializer_list<Symbol> members) {
    SymbolSet s = a;
    for (Symbol m : members) s.add(m);
    return s;
}

extern SymbolSet constStarters, typeStarters, declStarters, factorStarters, statementStarters;

void initSymbolSets();
void skipSymbols(const SymbolSet& s, ErrorNumber n);
// Reports n, then passes over the construct that begins at the current
// symbol: always at least that symbol, and on up to a member of s that is
// outside every bracket, BEGIN, CASE and REPEAT opened in the skipped text.
void skipConstruct(const SymbolSet& s, ErrorNumber n);
void testSymbols(const SymbolSet& s1, const SymbolSet& s2, ErrorNumber n);
// The symbol s is read past where it stands; elsewhere it is reported
// missing as error n and nothing is read.
void checkSymbol(Symbol s, ErrorNumber n);
void testSemicolon(const SymbolSet& fsys);

} // namespace pgmc
