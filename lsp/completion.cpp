// Completion: the names visible where the cursor stands that fit there,
// innermost scope first, then the reserved words.
#include "lsp/features.h"

#include "lexer/scanner.h"
#include "lexer/symbols.h"
#include "lexer/symsets.h"
#include "lsp/describe.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace pgmc::lsp {

namespace {

const int keywordKind = 14;   // CompletionItemKind Keyword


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
    if (before < 0) return Context::declarations;
    const Token& previous = list[static_cast<size_t>(before)];
    uint8_t prev = previous.symbol;
    // in statements: inside a BEGIN or REPEAT (or a CASE in one), as the
    // compiler read them around the symbol before the cursor; the
    // parentheses open there
    const Token* innermost = nullptr;
    size_t after = 0;   // the end of the last bracket closed before it
    bool inStatements = false;
    auto holding = [&](const Span& s, bool closed) {
        if (s.file != at.file) return;
        if (closed && s.end <= previous.begin) after = std::max<size_t>(after, s.end);
        bool holds = s.begin <= previous.begin && (closed ? s.end > previous.end : s.end >= previous.end);
        int t = holds ? a.tokenAt(at.file, s.begin) : -1;
        if (t < 0) return;
        const Token& open = list[static_cast<size_t>(t)];
        inStatements = inStatements || open.is(beginsy) || open.is(repeatsy);
        if (!innermost || open.begin > innermost->begin) innermost = &open;
    };
    for (const Span& s : a.brackets) holding(s, true);
    for (const Span& s : a.openBrackets) holding(s, false);
    int parens = 0;
    size_t from = innermost ? innermost->end : after;
    for (int i = tokenBefore(list, from + 1) + 1; i <= before; ++i) {
        const Token& l = list[static_cast<size_t>(i)];
        if (l.begin < from) continue;
        if (l.is(lparen)) ++parens;
        if (l.is(rparen) && parens > 0) --parens;
        // a ";" ends what was open, but in a RECORD's field list
        if (l.is(semicolon) && innermost && !innermost->is(recordsy)) parens = 0;
        if ((l.is(procsy) || l.is(functsy)) && !innermost) parens = 0;
    }
    if (!inStatements) {
        // a name being declared: one the compiler entered at the place, or
        // the place after VAR or a name list's ","
        bool entered = false;
        for (const NameEvent& n : a.entered)
            entered = entered || (n.at.file == at.file && offsetOf(n.at) == prefixBegin && prefixBegin < at.offset);
        if (entered || prev == varsy || (prev == comma && parens == 0)) return Context::newName;
    }
    // in a CASE, a ";" ends a label's statement: a label follows
    if (prev == semicolon && innermost && innermost->is(casesy)) return Context::expression;
    // the dialect selects no field: nothing follows a period
    if (prev == period) return Context::none;
    if (!inStatements) return prev == colon ? Context::typeName : Context::declarations;
    // a statement where the parser began one: at the word typed, or at the
    // symbol after the cursor
    int next = before + 1;
    bool statement = next < static_cast<int>(list.size()) && list[static_cast<size_t>(next)].beginsStatement;
    return statement && parens == 0 ? Context::statement : Context::expression;
}

int Features::routineAround(const At& at) const {
    // by the offsets of their names: of the routines after whose name the
    // position stands, up to their END, the last is the innermost
    int routine = -1;
    for (const auto& [name, extent] : routineExtents(a, at.file))
        if (name < at.offset && at.offset <= extent.end) routine = extent.entry;
    return routine;
}

std::vector<int> Features::scopeOf(int routine) const {
    return blocksAround(routine >= 0 ? a.ids[static_cast<size_t>(routine)].typeRef : mainBlock);
}

std::vector<int> Features::blocksAround(int b) const {
    // each block's parent was opened before it: the walk ends
    std::vector<int> chain;
    if (b >= static_cast<int>(a.blockParent.size())) b = 0;
    for (; b > 0; b = a.blockParent[static_cast<size_t>(b)]) chain.push_back(b);
    chain.push_back(0);
    return chain;
}

bool Features::declaredBefore(int entry, const At& at) const {
    int d = a.declaredAt[static_cast<size_t>(entry)];
    if (d < 0) return true;
    // a one-pass compiler knows only the names declared before, in the
    // order it read its files
    // order: that of the name's symbol, the last one read at its place
    const Place& p = a.entered[static_cast<size_t>(d)].at;
    return a.readBefore(p.file, offsetOf(p) + 1) <= a.readBefore(at.file, at.offset);
}

bool Features::fits(int entry, Context context, int routine) const {
    NameKind k = kindOf(a, entry);
    const IdEntry& id = a.ids[static_cast<size_t>(entry)];
    switch (context) {
    case Context::newName: return false;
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
    // the parser's own sets: the words that begin a statement (and END and
    // UNTIL, which may follow a ";"), those that begin a type
    Symbol s = keywordSymbol(word.c_str());
    if (context == Context::statement) return statementStarters.contains(s) || s == endsy || s == untilsy;
    if (context == Context::typeName) return typeStarters.contains(s);
    return true;
}

std::vector<std::string> Features::expectedWords(const At& at, size_t from) const {
    const SourceFile& f = a.files[static_cast<size_t>(at.file)];
    size_t line = f.lines.lineOf(at.offset);
    const std::string tail = " expected";
    for (const Problem& p : a.problems) {
        if (p.at.file != at.file) continue;
        size_t o = offsetOf(p.at);
        if (o < from || f.lines.lineOf(o) != line) continue;
        const std::string& m = p.message;
        if (m.size() <= tail.size() || m.compare(m.size() - tail.size(), tail.size(), tail) != 0) continue;
        // "TO or DOWNTO expected": the words its message names
        std::vector<std::string> words;
        std::string w;
        for (char c : m.substr(0, m.size() - tail.size()) + " ") {
            if (c != ' ' && c != ',') {
                w += c;
                continue;
            }
            if (!w.empty() && w != "or" && keywordSymbol(w.c_str()) != ident) words.push_back(w);
            w.clear();
        }
        return words;   // the first report that says what it expected
    }
    return {};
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
    // the reserved words the compiler said it expected where the typed
    // word stands or after it on the line ("TO or DOWNTO expected" after
    // FOR K := 1 T), first
    for (const std::string& k : expectedWords(at, prefixBegin)) {
        add({{"label", k}, {"kind", keywordKind}}, k);
        seen.insert(k);
    }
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
