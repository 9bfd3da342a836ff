// Completion: the names visible where the cursor stands, innermost scope
// first, then the reserved words.
#include "lsp/features.h"

#include "lexer/scanner.h"
#include "lsp/describe.h"

#include <set>

namespace pgmc::lsp {

namespace {

const int keywordKind = 14;   // CompletionItemKind Keyword

} // namespace

int Features::routineAround(const At& at) const {
    std::map<size_t, Extent> routines = routineExtents(a, at.file);
    int routine = -1;
    size_t routineBegin = 0;
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        int d = a.declaredAt[static_cast<size_t>(e)];
        if (d < 0 || kindOf(a, e) != NameKind::routine) continue;
        const Place& p = a.entered[static_cast<size_t>(d)].at;
        if (p.file != at.file) continue;
        auto it = routines.find(offsetOf(p));
        if (it == routines.end() || at.offset <= offsetOf(p) || at.offset > it->second.end) continue;
        if (routine < 0 || it->second.begin >= routineBegin) {
            routine = e;
            routineBegin = it->second.begin;
        }
    }
    return routine;
}

std::vector<int> Features::scopeOf(int routine) const {
    std::vector<int> owner = a.blockOwners();
    std::vector<int> chain;
    int b = routine >= 0 ? a.ids[static_cast<size_t>(routine)].typeRef : 1;
    for (int guard = 0; guard < maxLevel + 2 && b > 0 && b < static_cast<int>(a.blocks.size()); ++guard) {
        chain.push_back(b);
        if (b == 1) break;
        int o = owner[static_cast<size_t>(b)];
        if (o < 0) break;
        b = a.entryBlock[static_cast<size_t>(o)];
    }
    chain.push_back(0);
    return chain;
}

bool Features::declaredBefore(int entry, const At& at) const {
    int d = a.declaredAt[static_cast<size_t>(entry)];
    if (d < 0) return true;
    // a one-pass compiler knows only the names declared before, in the
    // order it read its files
    const Place& p = a.entered[static_cast<size_t>(d)].at;
    int name = a.tokenAt(p.file, offsetOf(p));
    if (name < 0) return p.file != at.file || offsetOf(p) < at.offset;
    return a.files[static_cast<size_t>(p.file)].tokens[static_cast<size_t>(name)].order <=
           a.readBefore(at.file, at.offset);
}

json Features::completion(const At& at, const json&) const {
    json items = json::array();
    std::set<std::string> seen;
    if (!a.ids.empty()) {
        for (int block : scopeOf(routineAround(at))) {
            for (int e = static_cast<int>(a.ids.size()) - 1; e > 0; --e) {
                if (a.entryBlock[static_cast<size_t>(e)] != block || e == programEntry) continue;
                std::string name = a.entryName(e);
                if (name.empty() || seen.count(name) || !declaredBefore(e, at)) continue;
                seen.insert(name);
                items.push_back({{"label", name}, {"kind", protocolKinds(a, e).completion}, {"detail", declarationText(a, e)}});
            }
        }
    }
    for (const std::string& k : reservedWords())
        if (!seen.count(k)) items.push_back({{"label", k}, {"kind", keywordKind}});
    return json{{"isIncomplete", false}, {"items", items}};
}

} // namespace pgmc::lsp
