/*
 * Finds where declarations begin and end by walking the token list of a file. tokenAt turns an
 * offset into a token index, and the functions look forwards or back from there, counting
 * RECORD/END and parentheses to follow nesting. Nothing is stored between calls; the analysis is
 * only read.
 */
#include "lsp/outline.h"

#include "lexer/symbols.h"

namespace pgmc::lsp {

namespace {

const std::vector<Token>& tokensOf(const Analysis& a, int file) { return a.files[static_cast<size_t>(file)].tokens; }

// the symbol code of token i, or `invalid` beyond the last
uint8_t symbolAt(const std::vector<Token>& ts, size_t i) { return i < ts.size() ? ts[i].symbol : uint8_t{invalid}; }

} // namespace

std::map<size_t, Extent> routineExtents(const Analysis& a, int file) {
    std::map<size_t, Extent> out;
    const std::vector<Token>& ts = tokensOf(a, file);
    size_t fileEnd = a.files[static_cast<size_t>(file)].text->size();
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        const IdEntry& r = a.ids[static_cast<size_t>(e)];
        int d = a.declaredAt[static_cast<size_t>(e)];
        if ((r.kind != ik_procedure && r.kind != ik_function) || d < 0) continue;
        const Place& at = a.entered[static_cast<size_t>(d)].at;
        if (at.file != file) continue;
        size_t name = a.offsetOf(at);
        Extent x{name, fileEnd};
        int t = a.tokenAt(file, name);
        if (t > 0) {
            uint8_t before = ts[static_cast<size_t>(t - 1)].symbol;
            if (before == procsy || before == functsy) x.begin = ts[static_cast<size_t>(t - 1)].begin;
        }
        // For a routine, typeRef serves as the index of its block in blockEnds. An end that lies
        // in another file is not used, as its offset would mean nothing in this one.
        if (r.typeRef > 1 && r.typeRef < a.blockEnds.size() && a.blockEnds[r.typeRef].file == file)
            x.end = a.blockEnds[r.typeRef].end;
        out[name] = x;
    }
    return out;
}

size_t declarationEnd(const Analysis& a, int file, size_t offset) {
    const std::vector<Token>& ts = tokensOf(a, file);
    int t = a.tokenAt(file, offset);
    if (t < 0) return offset;
    size_t last = ts[static_cast<size_t>(t)].end;
    int records = 0, parens = 0;
    for (size_t i = static_cast<size_t>(t) + 1; i < ts.size(); ++i) {
        uint8_t s = ts[i].symbol;
        if (s == recordsy) ++records;
        if (s == endsy) {
            // This END closes a record around the declaration, whose last field may lack a ";".
            if (records == 0) return last;
            --records;
        }
        // Tested before the parentheses are counted, so the ")" of an enumeration's own list does
        // not stop the walk. In P: RECORD A: INTEGER; B: CHAR END; the inner ";" is passed over
        // with records at 1, and the result is the end of END.
        if (records == 0 && parens == 0) {
            switch (s) {
            case semicolon: case rparen:
            case beginsy: case constsy: case typesy: case varsy: case externsy: case procsy: case functsy:
                return last;
            default: break;
            }
        }
        if (s == lparen) ++parens;
        if (s == rparen) --parens;
        last = ts[i].end;
    }
    return last;
}

std::string programHeading(const Analysis& a, size_t& at) {
    const std::vector<Token>& ts = tokensOf(a, 0);
    if (symbolAt(ts, 0) != progsy || symbolAt(ts, 1) != ident) return "";
    at = ts[1].begin;
    return a.files[0].text->substr(ts[1].begin, ts[1].end - ts[1].begin);
}

int resultTypeEntry(const Analysis& a, int file, size_t offset) {
    const std::vector<Token>& ts = tokensOf(a, file);
    int t = a.tokenAt(file, offset);
    if (t < 0) return -1;
    size_t i = static_cast<size_t>(t) + 1;
    if (symbolAt(ts, i) == lparen) {
        // Steps to the ")" that matches the first "(", past nested pairs; beyond the last token
        // symbolAt gives `invalid`, which ends the loop for a list left open.
        for (int parens = 1; parens > 0;) {
            uint8_t s = symbolAt(ts, ++i);
            if (s == invalid) return -1;
            if (s == lparen) ++parens;
            if (s == rparen) --parens;
        }
        ++i;
    }
    // A PROCEDURE has no ":" here and so gives -1.
    if (symbolAt(ts, i) != colon || symbolAt(ts, i + 1) != ident) return -1;
    return a.entryAt(a.placeOf(file, ts[i + 1].begin));
}

} // namespace pgmc::lsp
