/*
 * Finds how far declarations reach by joining the compiler's records: an entry leads to the place
 * of its name and to the span of its declaration, a routine also to the end of its block. Spans
 * and block ends in another file are disregarded, because their offsets count in that file's text.
 */
#include "lsp/outline.h"

namespace pgmc::lsp {

std::map<size_t, Extent> routineExtents(const Analysis& a, int file) {
    std::map<size_t, Extent> out;
    size_t fileEnd = a.files[static_cast<size_t>(file)].text->size();
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        const IdEntry& r = a.ids[static_cast<size_t>(e)];
        int d = a.declaredAt[static_cast<size_t>(e)];
        if ((r.kind != ik_procedure && r.kind != ik_function) || d < 0) continue;
        const Place& at = a.entered[static_cast<size_t>(d)].at;
        if (at.file != file) continue;
        size_t name = a.offsetOf(at);
        Extent x{name, fileEnd, e};
        // from PROCEDURE or FUNCTION, where its declaration began
        int decl = a.declarationOf[static_cast<size_t>(e)];
        if (decl >= 0 && a.declarations[static_cast<size_t>(decl)].span.file == file)
            x.begin = std::min<size_t>(name, a.declarations[static_cast<size_t>(decl)].span.begin);
        // For a routine typeRef is the index of its block; without a recorded end in this file,
        // x.end stays at the file's end.
        if (r.typeRef > mainBlock && r.typeRef < a.blockEnds.size() && a.blockEnds[r.typeRef].file == file)
            x.end = a.blockEnds[r.typeRef].end;
        out[name] = x;
    }
    return out;
}

size_t declarationEnd(const Analysis& a, int file, size_t offset) {
    int t = a.tokenAt(file, offset);
    if (t < 0) return offset;
    size_t own = a.files[static_cast<size_t>(file)].tokens[static_cast<size_t>(t)].end;
    int e = a.entryAt(a.placeOf(file, offset));
    if (e < 0 || static_cast<size_t>(e) >= a.declarationOf.size()) return own;
    int d = a.declarationOf[static_cast<size_t>(e)];
    if (d < 0) return own;
    const Span& s = a.declarations[static_cast<size_t>(d)].span;
    // A span that lies in another file, or ends no later than the name, gives way to the name's
    // own end.
    return s.file == file && s.end > own ? s.end : own;
}

} // namespace pgmc::lsp
