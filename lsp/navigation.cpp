// Navigation: what a name is (hover), where it was declared and used
// (definition, references, highlights), the outline of a document and the
// symbols of the workspace.
#include "lsp/features.h"

#include "driver/explain.h"
#include "lexer/symbols.h"
#include "lsp/describe.h"
#include "lsp/params.h"
#include "lsp/server.h"

#include <algorithm>

namespace pgmc::lsp {

// Each pair holds the protocol's SymbolKind and CompletionItemKind, two separate numberings: a
// function is 12 in the first and 3 in the second.
ProtocolKinds protocolKinds(const Analysis& a, int e) {
    switch (kindOf(a, e)) {
    case NameKind::program: return {2, 9};       // Module
    case NameKind::routine: return {12, 3};      // Function
    case NameKind::field: return {8, 5};         // Field
    case NameKind::constant: return {14, 21};    // Constant
    case NameKind::enumValue: return {22, 20};   // EnumMember
    case NameKind::type: {
        uint8_t t = a.ids[static_cast<size_t>(e)].type;
        if (t == ty_record) return {23, 22};     // Struct
        if (t == ty_enum) return {10, 13};       // Enum
        return {5, 7};                           // Class
    }
    default: return {13, 6};                     // Variable
    }
}

// The reply holds the explanations first and the name's declaration after them. Its range is the
// name's if there is one, else that of the first report explained; with neither, the answer is
// null.
json Features::hover(const At& at, const json&) const {
    // the explanation of each report whose text holds the place, as
    // pgmc --explain prints it; when none does, that of the nearest report
    // on the place's line that no cursor can stand on (the point just after
    // a line's last character, where a missing ";" is reported)
    std::string explained;
    size_t rb = 0, re = 0;
    const SourceFile& here = a.files[static_cast<size_t>(at.file)];
    size_t line = here.lines.lineOf(at.offset);
    const Problem* nearest = nullptr;
    size_t nearestBy = 0;
    // The first pass takes the reports that hold the offset and, on the way, remembers the nearest
    // empty one on the line. The second runs only if the first explained nothing, and takes just
    // that one; if nearest is still null, it skips every report.
    for (int pass = 0; pass < 2 && explained.empty(); ++pass)
        for (const Problem& p : a.problems) {
            if (p.at.file != at.file || p.number == 0) continue;
            size_t pb, pe;
            problemSpan(at.file, p, pb, pe);
            const char* text = errorExplanation(p.number);
            if (!text) continue;
            if (pass == 0) {
                // An empty span counts as one byte wide: with pb = pe = 20, offset 20 is inside,
                // while 19 and 21 are outside, each at distance 1.
                if (at.offset < pb || at.offset >= std::max(pe, pb + 1)) {
                    size_t by = at.offset < pb ? pb - at.offset : at.offset - pe;
                    // The comparison is strict, so of two equally near reports the earlier one in
                    // the list stays.
                    if (pe == pb && here.lines.lineOf(pb) == line && (!nearest || by < nearestBy))
                        nearest = &p, nearestBy = by;
                    continue;
                }
            } else if (&p != nearest) {
                continue;
            }
            if (explained.find(text) != std::string::npos) continue;
            if (explained.empty()) rb = pb, re = pe;
            if (!explained.empty()) explained += '\n';
            if (client.markdown) explained += "```text\n";
            explained += text;
            if (client.markdown) explained += "```\n";
        }
    size_t b, e;
    int entry = entryAt(at, b, e);
    if (entry <= 0 && explained.empty()) return nullptr;
    std::string value;
    if (entry > 0) {
        std::string decl = declarationText(a, entry), where = placementText(a, entry);
        value = client.markdown ? "```pascal\n" + decl + "\n```\n" + where : decl + "\n" + where;
    } else {
        // entryAt() leaves b and e unset where no identifier stands, so the report's span must
        // fill them before range() reads them.
        b = rb, e = re;
    }
    if (!explained.empty()) {
        if (!value.empty()) explained += '\n';
        value.insert(0, explained);
    }
    json contents = {{"kind", client.markdown ? "markdown" : "plaintext"}, {"value", value}};
    return json{{"contents", contents}, {"range", range(at.file, b, e)}};
}

json Features::definition(const At& at, const json&) const {
    size_t b, e;
    int entry = entryAt(at, b, e);
    // This test has to precede the indexing by entry, as entryAt() gives -1 off a name.
    if (entry < firstProgramName) return nullptr;   // standard names have no declaration
    int d = a.declaredAt[static_cast<size_t>(entry)];
    if (d < 0) return nullptr;
    return location(a.entered[static_cast<size_t>(d)].at);
}

json Features::references(const At& at, const json& params) const {
    json list = json::array();
    size_t b, e;
    int entry = entryAt(at, b, e);
    if (entry < firstProgramName) return list;
    bool declaration = flagAt(params, {"context", "includeDeclaration"});
    for (const Place& p : placesOf(entry, declaration)) list.push_back(location(p));
    return list;
}

// The lookups are searched whatever file they are in, so the places may lie in several files;
// documentHighlight() filters them for its own.
std::vector<Place> Features::placesOf(int entry, bool declaration) const {
    std::vector<Place> places;
    int d = a.declaredAt[static_cast<size_t>(entry)];
    if (declaration && d >= 0) places.push_back(a.entered[static_cast<size_t>(d)].at);
    for (const NameEvent& use : a.lookups)
        if (use.entry == entry) places.push_back(use.at);
    // Sorting comes first because unique() drops only equal neighbours; a place looked up twice
    // would otherwise be listed twice.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// The entry must have a declaration in this file: declaredAt is used as an index unchecked, and
// documentSymbols() passes only entries that declaredHere() let through.
json Features::symbol(int entry, int file, const std::map<size_t, Extent>& routines,
                      const std::vector<std::vector<int>>& children, int depth) const {
    const Place& at = a.entered[static_cast<size_t>(a.declaredAt[static_cast<size_t>(entry)])].at;
    size_t b = offsetOf(at);
    size_t end = nameEnd(file, b);
    Extent whole{b, std::max(end, declarationEnd(a, file, b))};
    if (kindOf(a, entry) == NameKind::routine) {
        // A routine's own declaration ends with its heading; the map, keyed by the offset of the
        // name, gives the extent that takes in its block.
        auto it = routines.find(b);
        if (it != routines.end()) whole = it->second;
    }
    json s{{"name", a.entryName(entry)},
           {"detail", declarationText(a, entry)},
           {"kind", protocolKinds(a, entry).symbol},
           {"range", range(file, whole.begin, std::max(whole.end, end))},
           {"selectionRange", range(file, b, end)}};
    json kids = json::array();
    // Bounds the recursion: a symbol at depth 16 is listed without its children.
    if (depth < 16)
        for (int c : children[static_cast<size_t>(entry)]) kids.push_back(symbol(c, file, routines, children, depth + 1));
    if (!kids.empty()) s["children"] = std::move(kids);
    return s;
}

json Features::documentSymbols(int file, const json&) const {
    json list = json::array();
    if (a.ids.empty()) return list;
    std::vector<int> owner = a.blockOwners();
    // The protocol does not allow a symbol with an empty name, so nameless entries are left out
    // too.
    auto declaredHere = [&](int e) {
        int d = a.declaredAt[static_cast<size_t>(e)];
        return d >= 0 && a.entered[static_cast<size_t>(d)].at.file == file && a.ids[static_cast<size_t>(e)].name[0] != '\0';
    };
    std::vector<std::vector<int>> children(a.ids.size());
    std::vector<int> roots;
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        if (!declaredHere(e)) continue;
        int b = a.entryBlock[static_cast<size_t>(e)];
        int parent = b >= 0 && b < static_cast<int>(owner.size()) ? owner[static_cast<size_t>(b)] : -1;
        // Nesting works within one file only: a name whose parent is declared in another file
        // becomes a root. So a global name from an include file is a root in that file's outline,
        // while one from file 0 goes under the program.
        if (parent == programEntry && file == 0)
            children[programEntry].push_back(e);
        else if (parent >= firstProgramName && declaredHere(parent))
            children[static_cast<size_t>(parent)].push_back(e);
        else
            roots.push_back(e);
    }
    std::string_view text = *a.files[static_cast<size_t>(file)].text;
    std::map<size_t, Extent> routines = routineExtents(a, file);
    json top = json::array();
    for (int e : roots) top.push_back(symbol(e, file, routines, children, 0));
    if (file != 0) return top;
    json kids = json::array();
    for (int c : children[programEntry]) kids.push_back(symbol(c, file, routines, children, 1));
    for (auto& t : top) kids.push_back(t);
    // the heading's name, or the start of the text
    size_t nameAt = 0, nameEnd = 0;
    // Without a program name both offsets stay 0, and the selection is the empty range at the
    // start of the text.
    if (!a.programName.empty()) {
        nameAt = a.programNameAt;
        nameEnd = nameAt + a.programName.size();
    }
    json program{{"name", a.programName.empty() ? "PROGRAM" : a.programName},
                 {"detail", "PROGRAM"},
                 {"kind", 2},
                 {"range", range(file, 0, text.size())},
                 {"selectionRange", range(file, nameAt, nameEnd)}};
    if (!kids.empty()) program["children"] = std::move(kids);
    list.push_back(std::move(program));
    return list;
}


json Features::documentHighlight(const At& at, const json&) const {
    json list = json::array();
    size_t b, e;
    int entry = entryAt(at, b, e);
    // Entries below firstProgramName are let through here, unlike in references(): a standard name
    // has uses to highlight even without a declaration.
    if (entry <= 0) return list;
    const std::vector<Token>& here = a.files[static_cast<size_t>(at.file)].tokens;
    int d = a.declaredAt[static_cast<size_t>(entry)];
    // DocumentHighlightKind: 1 text (the declaration), 2 read, 3 write
    auto add = [&](const Place& p, int kind) {
        if (p.file != at.file) return;
        list.push_back({{"range", nameRange(p)}, {"kind", kind}});
    };
    if (d >= 0) add(a.entered[static_cast<size_t>(d)].at, 1);
    for (const Place& p : placesOf(entry, false)) {
        // The tokens in here belong to at.file alone, so an offset from another file must not be
        // looked up in them.
        if (p.file != at.file) continue;
        // a use that ":=" follows is assigned
        size_t next = static_cast<size_t>(tokenBefore(here, offsetOf(p) + 1) + 1);
        // In X := Y the token after X is assignsy, so X gets 3 and Y gets 2.
        add(p, next < here.size() && here[next].is(assignsy) ? 3 : 2);
    }
    return list;
}

json Features::workspaceSymbols(const std::string& query) const {
    json list = json::array();
    std::string wanted;
    // Underscores go and letters become capitals, while the entry names are compared as they
    // stand: my_n turns into MYN, which finds MYCOUNT (M, Y, then N). An empty query finds every
    // name.
    for (char c : query)
        if (c != '_') wanted += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::vector<int> owner = a.blockOwners();
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        int d = a.declaredAt[static_cast<size_t>(e)];
        std::string name = a.entryName(e);
        if (d < 0 || name.empty() || e == programEntry) continue;
        // the query's characters in order, as clients match symbols
        size_t k = 0;
        for (char c : name)
            if (k < wanted.size() && c == wanted[k]) ++k;
        if (k < wanted.size()) continue;
        json s{{"name", name}, {"kind", protocolKinds(a, e).symbol}, {"location", location(a.entered[static_cast<size_t>(d)].at)}};
        int b = a.entryBlock[static_cast<size_t>(e)];
        int o = b >= 0 && b < static_cast<int>(owner.size()) ? owner[static_cast<size_t>(b)] : -1;
        if (o == programEntry && !a.programName.empty()) s["containerName"] = a.programName;
        else if (o >= firstProgramName) s["containerName"] = a.entryName(o);
        list.push_back(std::move(s));
    }
    return list;
}

json Server::workspaceSymbols(const json& params) {
    const std::string& query = stringAt(params, {"query"}, "query");
    json list = json::array();
    // Two programs may include the same file, so its symbols can come from both analyses. Only
    // wholly equal objects are merged: where containerName differs, the same declaration is listed
    // once for each.
    for (const auto& a : workspace.everyAnalysis())
        for (json& s : Features(*a, client).workspaceSymbols(query))
            if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
    return list;
}

} // namespace pgmc::lsp
