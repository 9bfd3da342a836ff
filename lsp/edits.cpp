// Edits: renaming a name everywhere the compiler took it for its entry, and
// the quick fixes for a missing ";" and an undeclared variable.
#include "lsp/features.h"

#include "base/errors.h"
#include "lexer/scanner.h"
#include "lexer/symbols.h"
#include "lsp/describe.h"
#include "lsp/params.h"

#include <algorithm>

namespace pgmc::lsp {

namespace {

// a name of the program that can be renamed: declared in it, with a name
bool renamable(const Analysis& a, int entry) {
    return entry >= firstProgramName && entry != programEntry && a.declaredAt[static_cast<size_t>(entry)] >= 0 &&
           !a.entryName(entry).empty();
}

} // namespace

json Features::prepareRename(const At& at, const json&) const {
    size_t b, e;
    int entry = entryAt(at, b, e);
    if (entry < 0 || !renamable(a, entry)) return nullptr;
    std::string_view text = *a.files[static_cast<size_t>(at.file)].text;
    return json{{"range", range(at.file, b, e)}, {"placeholder", std::string(text.substr(b, e - b))}};
}

json Features::rename(const At& at, const json& params) const {
    const std::string& newName = stringAt(params, {"newName"}, "newName");
    size_t b, e;
    int entry = entryAt(at, b, e);
    if (entry < 0 || !renamable(a, entry)) throw RequestFailed{"No name of the program to rename here"};
    std::string key = keptName(newName);
    if (key.empty()) throw RequestFailed{"'" + newName + "' is not an identifier"};
    if (keywordSymbol(key.c_str()) != ident) throw RequestFailed{"'" + newName + "' is a reserved word"};
    // the blocks the entry's name reaches: its own and those inside it;
    // and those it is seen from: its block and the blocks around it
    int home = a.entryBlock[static_cast<size_t>(entry)];
    std::vector<int> around = blocksAround(home);
    for (int x = 0; x < static_cast<int>(a.ids.size()); ++x) {
        if (x == entry || a.entryName(x) != key) continue;
        int block = a.entryBlock[static_cast<size_t>(x)];
        std::vector<int> chain = blocksAround(block);
        bool outer = std::find(around.begin(), around.end(), block) != around.end();
        bool inner = std::find(chain.begin(), chain.end(), home) != chain.end();
        if (outer || inner)
            throw RequestFailed{"'" + newName + "' is the name of " + declarationText(a, x) +
                                (outer ? ", which it would hide or repeat" : ", which would hide it")};
    }
    json changes = json::object();
    for (const Place& p : placesOf(entry, true)) {
        const std::string& uri = a.files[static_cast<size_t>(p.file)].uri;
        changes[uri].push_back({{"range", nameRange(p)}, {"newText", newName}});
    }
    return json{{"changes", changes}};
}

json Features::codeActions(int file, const json& params) const {
    // the range asked about, as (line, character) pairs
    auto point = [&](const char* end) {
        return std::make_pair(integerAt(params, {"range", end, "line"}, "range line"),
                              integerAt(params, {"range", end, "character"}, "range character"));
    };
    auto from = point("start"), to = point("end");
    auto pointOf = [](const json& p) { return std::make_pair(p["line"].get<long>(), p["character"].get<long>()); };
    json actions = json::array();
    std::vector<Lexeme> all = lexemes();
    const std::vector<Token>& here = a.files[static_cast<size_t>(file)].tokens;
    json wanted = json::array();
    if (const json* d = find(params, {"context", "diagnostics"}); d && d->is_array()) wanted = *d;
    json published = diagnostics(file);
    for (size_t n = 0, k = 0; n < a.problems.size(); ++n) {
        const Problem& p = a.problems[n];
        if (p.at.file != file) continue;
        json diagnostic = published[k++];
        // the reports whose range meets the one asked about; those the
        // client names, when it names some
        if (pointOf(diagnostic["range"]["start"]) > to || pointOf(diagnostic["range"]["end"]) < from) continue;
        bool named = false;
        for (const json& w : wanted)
            named = named || (w.is_object() && w.value("code", json()) == diagnostic["code"] &&
                              w.value("range", json()) == diagnostic["range"]);
        if (!wanted.empty() && !named) continue;
        size_t offset = offsetOf(p.at);
        auto action = [&](const std::string& title, json changes) {
            // two reports that want the same edit (a second "; expected" at
            // the same symbol) are mended by one action
            for (json& offered : actions)
                if (offered["edit"]["changes"] == changes) {
                    offered["diagnostics"].push_back(diagnostic);
                    return;
                }
            json act{{"title", title}, {"kind", "quickfix"}, {"edit", {{"changes", std::move(changes)}}}};
            act["diagnostics"] = json::array({diagnostic});
            act["isPreferred"] = true;
            actions.push_back(std::move(act));
        };
        if (p.number == errSemicolonExpected || p.number == errIllegalSymbol) {
            // after the symbol before the one the report stands at, or
            // after the one whose end it stands on or behind
            int before = tokenBefore(here, offset + 1);
            if (before >= 0 && here[static_cast<size_t>(before)].begin == offset) {
                // the caret on a symbol's first character: the symbol that
                // wants the ";" before it, unless it is a one-character
                // symbol that ends its line, whose end the caret marks for
                // a symbol that begins the next
                const Token& l = here[static_cast<size_t>(before)];
                const LineIndex& lines = a.files[static_cast<size_t>(file)].lines;
                size_t next = static_cast<size_t>(before) + 1;
                bool endsLine = next >= here.size() || lines.lineOf(here[next].begin) > lines.lineOf(l.begin);
                if (!(l.end == l.begin + 1 && endsLine)) --before;
            }
            // an illegal symbol after a ";" wants no second one
            if (before < 0 || here[static_cast<size_t>(before)].is(semicolon)) continue;
            size_t at = here[static_cast<size_t>(before)].end;
            json edit{{"range", range(file, at, at)}, {"newText", ";"}};
            action("Insert ';'", {{a.files[static_cast<size_t>(file)].uri, json::array({edit})}});
        } else if (p.number == errUndeclared) {
            json fix = declareVariable(all, file, offset);
            if (!fix.is_null()) action(fix["title"], fix["changes"]);
        }
    }
    return actions;
}

int Features::visibleEntry(const std::string& name, const At& at) const {
    // a name the compiler passed over after an error: the one its
    // spelling would find there, innermost first
    if (name.empty() || a.ids.empty()) return -1;
    for (int block : scopeOf(routineAround(at)))
        for (int e = static_cast<int>(a.ids.size()) - 1; e > 0; --e)
            if (a.entryBlock[static_cast<size_t>(e)] == block && e != programEntry && a.entryName(e) == name &&
                declaredBefore(e, at))
                return e;
    return -1;
}

json Features::declareVariable(const std::vector<Lexeme>& all, int file, size_t offset) const {
    // the undeclared name: the last lookup that found nothing at or before
    // the report, on its line
    size_t undeclaredAt = offset + 1;
    const SourceFile& sf = a.files[static_cast<size_t>(file)];
    size_t reportLine = sf.lines.lineOf(std::min(offset, sf.text->size()));
    for (const NameEvent& n : a.lookups) {
        if (n.entry != 0 || n.at.file != file) continue;
        size_t o = offsetOf(n.at);
        if (o <= offset && sf.lines.lineOf(o) == reportLine) undeclaredAt = o;
    }
    int use = -1;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const Lexeme& l = all[static_cast<size_t>(i)];
        if (l.file == file && l.is(ident) && l.begin == undeclaredAt) use = i;
    }
    if (use < 0) return nullptr;
    auto at = [&](int i) -> const Lexeme* {
        return i >= 0 && i < static_cast<int>(all.size()) ? &all[static_cast<size_t>(i)] : nullptr;
    };
    auto ends = [&](int i) {
        const Lexeme* l = at(i);
        return !l || l->is(semicolon) || l->is(endsy) || l->is(elsesy) || l->is(untilsy) || l->is(tosy) ||
               l->is(downtosy);
    };
    // the type of one symbol of an expression, where it is plain
    auto typeOf = [&](int i) -> std::string {
        const Lexeme* l = at(i);
        if (!l) return "";
        switch (l->symbol) {
        case intcon: return "INTEGER";
        case longcon: return "LONG";
        case realcon: return "REAL";
        case charcon: return "CHAR";
        case ident: {
            const SourceFile& f = a.files[static_cast<size_t>(l->file)];
            int e = a.entryAt(a.placeOf(l->file, l->begin));
            if (e <= 0) e = visibleEntry(keptName(std::string(f.text->substr(l->begin, l->end - l->begin))),
                                         At{l->file, l->begin});
            if (e <= 0) return "";
            NameKind k = kindOf(a, e);
            if (k != NameKind::variable && k != NameKind::parameter && k != NameKind::constant &&
                k != NameKind::enumValue)
                return "";
            const IdEntry& x = a.ids[static_cast<size_t>(e)];
            std::string t = typeText(a, x.type, x.typeRef);
            return keptName(t).empty() ? "" : t;   // a type with a name only
        }
        default: return "";
        }
    };
    std::string type;
    const Lexeme* next = at(use + 1);
    const Lexeme* prev = at(use - 1);
    if (next && next->is(assignsy) && ends(use + 3)) type = typeOf(use + 2);   // NAME := value
    else if (prev && prev->is(assignsy) && ends(use + 1)) type = typeOf(use - 2);   // variable := NAME
    if (type.empty()) return nullptr;
    const Lexeme& u = all[static_cast<size_t>(use)];
    std::string name(a.files[static_cast<size_t>(file)].text->substr(u.begin, u.end - u.begin));

    // the declarations of the block the use is in: those of the innermost
    // routine around it, or the main program's; the routines declared in
    // it passed over
    At where{file, offset};
    int routine = routineAround(where);
    size_t from = 0;
    if (routine >= 0) {
        const Place& p = a.entered[static_cast<size_t>(a.declaredAt[static_cast<size_t>(routine)])].at;
        size_t nameAt = offsetOf(p);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].file == p.file && all[i].begin == nameAt) from = i + 1;
    }
    std::map<int, std::map<size_t, Extent>> extents;   // by file, as needed
    int parens = 0, lastVar = -1, firstBody = -1;
    bool inVar = false, heading = routine >= 0;
    for (size_t i = from; i < all.size(); ++i) {
        const Lexeme& l = all[i];
        if (l.is(lparen)) ++parens;
        if (l.is(rparen) && parens > 0) --parens;
        if (parens > 0) continue;
        if (heading) {
            heading = !l.is(semicolon);   // the routine's heading ends at its ";"
            continue;
        }
        if (l.is(procsy) || l.is(functsy) || l.is(beginsy)) {
            if (firstBody < 0) firstBody = static_cast<int>(i);
            if (l.is(beginsy) || i + 1 >= all.size()) break;
            // a routine declared here: passed over to the end of its block
            const Lexeme& n = all[i + 1];
            if (!extents.count(n.file)) extents[n.file] = routineExtents(a, n.file);
            auto it = extents[n.file].find(n.begin);
            if (it == extents[n.file].end()) break;
            while (i + 1 < all.size() && all[i + 1].file == n.file && all[i + 1].begin < it->second.end) ++i;
            inVar = false;
            continue;
        }
        if (l.is(varsy)) inVar = true;
        else if (l.is(constsy) || l.is(typesy) || l.is(externsy)) inVar = false;
        else if (inVar) lastVar = static_cast<int>(i);
    }
    json changes = json::object();
    std::string declaration = name + ": " + type + ";";
    if (lastVar >= 0) {
        const Lexeme& l = all[static_cast<size_t>(lastVar)];
        const SourceFile& f = a.files[static_cast<size_t>(l.file)];
        changes[f.uri] = json::array({{{"range", range(l.file, l.end, l.end)}, {"newText", "\n  " + declaration}}});
    } else if (firstBody >= 0) {
        const Lexeme& l = all[static_cast<size_t>(firstBody)];
        const SourceFile& f = a.files[static_cast<size_t>(l.file)];
        size_t lineStart = f.lines.lineStart(f.lines.lineOf(l.begin));
        changes[f.uri] = json::array({{{"range", range(l.file, lineStart, lineStart)}, {"newText", "VAR " + declaration + "\n"}}});
    } else {
        return nullptr;
    }
    return json{{"title", "Declare '" + name + ": " + type + "'"}, {"changes", changes}};
}

} // namespace pgmc::lsp
