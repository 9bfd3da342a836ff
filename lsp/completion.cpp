// Completion: the names visible where the cursor stands that fit there,
// innermost scope first, then the reserved words.
#include "lsp/features.h"

#include "lexer/scanner.h"
#include "lexer/symbols.h"
#include "lsp/describe.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace pgmc::lsp {

namespace {

const int keywordKind = 14;   // CompletionItemKind Keyword

// the words that begin a statement (and END, which may follow a ";")
bool beginsStatement(const std::string& word) {
    for (const char* w : {"BEGIN", "CASE", "END", "FOR", "IF", "REPEAT", "UNTIL", "WHILE"})
        if (word == w) return true;
    return false;
}

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The name as the user goes on writing it: the letters typed so far as
// typed, the rest in the case of the last letter typed ("tot" gives
// "total", "Tot" "Total", "TOT" "TOTAL").
std::string inUsersCase(const std::string& name, std::string_view typed) {
    bool lower = false;
    for (char c : typed)
        if (isLower(c) || isUpper(c)) lower = isLower(c);
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i < typed.size() && (typed[i] | 0x20) == (out[i] | 0x20)) {
            out[i] = typed[i];
            continue;
        }
        if (lower && isUpper(out[i])) out[i] = static_cast<char>(out[i] - 'A' + 'a');
        if (!lower && isLower(out[i])) out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    return out;
}

} // namespace

Features::Context Features::contextAt(const At& at, size_t prefixBegin) const {
    std::vector<Token> list = withComments(at.file);
    // nothing inside a comment or a string
    int around = tokenBefore(list, at.offset);
    if (around >= 0) {
        const Token& l = list[static_cast<size_t>(around)];
        bool text = l.is(commentSymbol) || l.is(stringcon) || l.is(charcon);
        if (text && at.offset < l.end) return Context::none;
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const Token& l) { return l.is(commentSymbol); }),
               list.end());
    int before = tokenBefore(list, prefixBegin);
    // in statements: inside a BEGIN (or a CASE in one); the parentheses
    // open around the cursor
    int parens = 0;
    std::vector<uint8_t> open;
    for (int i = 0; i <= before; ++i) {
        uint8_t s = list[static_cast<size_t>(i)].symbol;
        if (s == lparen) ++parens;
        if (s == rparen && parens > 0) --parens;
        if (s == semicolon && !open.empty() && open.back() != recordsy) parens = 0;
        if (s == beginsy || s == casesy || s == recordsy || s == repeatsy) open.push_back(s);
        if ((s == endsy || s == untilsy) && !open.empty()) open.pop_back();
        if ((s == procsy || s == functsy) && open.empty()) parens = 0;
    }
    bool inStatements = false;
    for (uint8_t s : open) inStatements = inStatements || s == beginsy || s == repeatsy;
    if (before < 0) return Context::declarations;
    uint8_t prev = list[static_cast<size_t>(before)].symbol;
    // in a CASE, a ";" ends a label's statement: a label follows
    if (prev == semicolon && !open.empty() && open.back() == casesy) return Context::expression;
    // the dialect selects no field: nothing follows a period
    if (prev == period) return Context::none;
    if (!inStatements) return prev == colon ? Context::typeName : Context::declarations;
    switch (prev) {
    case beginsy:
    case semicolon:
    case dosy:
    case thensy:
    case elsesy:
    case repeatsy: return parens == 0 ? Context::statement : Context::expression;
    case colon: return parens == 0 ? Context::statement : Context::expression;   // after a CASE label
    default: return Context::expression;
    }
}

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
    return blocksAround(routine >= 0 ? a.ids[static_cast<size_t>(routine)].typeRef : mainBlock);
}

std::vector<int> Features::blocksAround(int b) const {
    std::vector<int> owner = a.blockOwners();
    std::vector<int> chain;
    for (int guard = 0; guard < maxLevel + 2 && b > 0 && b < static_cast<int>(a.blocks.size()); ++guard) {
        chain.push_back(b);
        if (b == mainBlock) break;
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

bool Features::fits(int entry, Context context, int routine) const {
    NameKind k = kindOf(a, entry);
    const IdEntry& id = a.ids[static_cast<size_t>(entry)];
    switch (context) {
    case Context::typeName: return k == NameKind::type;
    case Context::statement:
        // a procedure called, a variable or the routine's own result assigned
        if (k == NameKind::routine) return id.kind == ik_procedure || entry == routine;
        return k == NameKind::variable || k == NameKind::parameter;
    case Context::expression:
        if (k == NameKind::routine) return id.kind == ik_function;
        return k != NameKind::type && k != NameKind::field;
    default: return true;
    }
}

bool Features::wordFits(const std::string& word, Context context) {
    if (context == Context::statement) return beginsStatement(word);
    if (context == Context::typeName) return word == "ARRAY" || word == "RECORD" || word == "STRING";
    return true;
}

json Features::completion(const At& at, const json&) const {
    json items = json::array();
    const SourceFile& f = a.files[static_cast<size_t>(at.file)];
    // the part of a name typed before the cursor
    int typedName = a.identifierAt(at.file, at.offset);
    size_t prefixBegin = at.offset;
    if (typedName >= 0) prefixBegin = std::min<size_t>(at.offset, f.tokens[static_cast<size_t>(typedName)].begin);
    std::string_view typed = std::string_view(*f.text).substr(prefixBegin, at.offset - prefixBegin);
    Context context = contextAt(at, prefixBegin);
    if (context == Context::none) return json{{"isIncomplete", false}, {"items", items}};
    int routine = routineAround(at);
    // sortText keeps the order: the innermost scope first, the words last
    auto add = [&](json item, const std::string& label) {
        char order[16];
        snprintf(order, sizeof order, "%05zu", items.size());
        std::string written = inUsersCase(label, typed);
        item["sortText"] = order;
        item["filterText"] = written;
        item["insertText"] = written;
        items.push_back(std::move(item));
    };
    std::set<std::string> seen;
    if (!a.ids.empty()) {
        for (int block : scopeOf(routine)) {
            for (int e = static_cast<int>(a.ids.size()) - 1; e > 0; --e) {
                if (a.entryBlock[static_cast<size_t>(e)] != block || e == programEntry) continue;
                std::string name = a.entryName(e);
                if (name.empty() || seen.count(name) || !declaredBefore(e, at)) continue;
                // a name hides the outer ones of its spelling even where it does not fit
                seen.insert(name);
                if (!fits(e, context, routine)) continue;
                add({{"label", name}, {"kind", protocolKinds(a, e).completion}, {"detail", declarationText(a, e)}},
                    name);
            }
        }
    }
    for (const std::string& k : reservedWords())
        if (!seen.count(k) && wordFits(k, context)) add({{"label", k}, {"kind", keywordKind}}, k);
    return json{{"isIncomplete", false}, {"items", items}};
}

} // namespace pgmc::lsp
