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
    // the reports the client names: by code and line, as a client may count
    // the characters of the line otherwise
    std::vector<std::pair<json, long>> named;
    if (const json* d = find(params, {"context", "diagnostics"}); d && d->is_array())
        for (const json& w : *d)
            if (const json* line = find(w, {"range", "start", "line"}); line && line->is_number_integer())
                named.emplace_back(w.value("code", json()), line->get<long>());
    json published = diagnostics(file);
    // the reports asked about: those on the lines of the range or meeting
    // it, and those named; nearest to the cursor first
    struct Wanted {
        size_t problem;
        json diagnostic;
        std::pair<long, long> distance;   // lines, then characters from the range
    };
    std::vector<Wanted> wanted;
    for (size_t n = 0, k = 0; n < a.problems.size(); ++n) {
        if (a.problems[n].at.file != file) continue;
        const json& d = published[k++];
        auto b = pointOf(d["range"]["start"]), e = pointOf(d["range"]["end"]);
        bool meets = !(b > to || e < from);
        bool onLines = b.first <= to.first && e.first >= from.first;
        bool isNamed = false;
        for (const auto& [code, line] : named) isNamed = isNamed || (code == d.value("code", json()) && line == b.first);
        if (!meets && !onLines && !isNamed) continue;
        std::pair<long, long> distance{0, 0};
        if (!meets) {
            if (onLines) distance = {0, e < from ? from.second - e.second : b.second - to.second};
            else distance = {std::labs(b.first - from.first), 0};
        }
        wanted.push_back({n, d, distance});
    }
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted& x, const Wanted& y) { return x.distance < y.distance; });
    json actions = json::array();
    std::vector<Lexeme> all;
    for (const Wanted& w : wanted) {
        const Problem& p = a.problems[w.problem];
        size_t offset = offsetOf(p.at);
        std::optional<Fix> fix;
        if (p.number == errSemicolonExpected || p.number == errIllegalSymbol) {
            fix = insertSemicolon(file, offset);
        } else if (p.number == errUndeclared) {
            if (all.empty()) all = lexemes();
            fix = declareVariable(all, file, offset);
        }
        if (!fix) continue;
        json changes = changesOf(*fix);
        // two reports that want the same edit (a second "; expected" at
        // the same symbol) are mended by one action
        bool joined = false;
        for (json& offered : actions)
            if (offered["edit"]["changes"] == changes) {
                offered["diagnostics"].push_back(w.diagnostic);
                joined = true;
            }
        // offered only when it works
        if (joined || !mends(*fix, p)) continue;
        json act{{"title", fix->title}, {"kind", "quickfix"}, {"edit", {{"changes", std::move(changes)}}}};
        act["diagnostics"] = json::array({w.diagnostic});
        act["isPreferred"] = true;
        actions.push_back(std::move(act));
    }
    return actions;
}

std::optional<Features::Fix> Features::insertSemicolon(int file, size_t offset) const {
    // after the symbol before the one the report stands at, or after the
    // one whose end it stands on or behind
    const std::vector<Token>& here = a.files[static_cast<size_t>(file)].tokens;
    int before = tokenBefore(here, offset + 1);
    if (before >= 0 && here[static_cast<size_t>(before)].begin == offset) {
        // the caret on a symbol's first character: the symbol that wants
        // the ";" before it, unless it is a one-character symbol that ends
        // its line, whose end the caret marks for a symbol that begins the
        // next
        const Token& l = here[static_cast<size_t>(before)];
        const LineIndex& lines = a.files[static_cast<size_t>(file)].lines;
        size_t next = static_cast<size_t>(before) + 1;
        bool endsLine = next >= here.size() || lines.lineOf(here[next].begin) > lines.lineOf(l.begin);
        if (!(l.end == l.begin + 1 && endsLine)) --before;
    }
    // an illegal symbol after a ";" wants no second one
    if (before < 0 || here[static_cast<size_t>(before)].is(semicolon)) return std::nullopt;
    size_t at = here[static_cast<size_t>(before)].end;
    return Fix{"Insert ';'", {{file, at, at, ";"}}};
}

json Features::changesOf(const Fix& fix) const {
    json changes = json::object();
    for (const Edit& e : fix.edits)
        changes[a.files[static_cast<size_t>(e.file)].uri].push_back(
            {{"range", range(e.file, e.begin, e.end)}, {"newText", e.text}});
    return changes;
}

bool Features::mends(const Fix& fix, const Problem& p) const {
    if (a.problemsNotKept > 0) return false;   // what it had is not known
    // the texts with the fix applied, the last edit of a file first
    std::vector<std::string> texts(a.files.size());
    std::vector<bool> edited(a.files.size(), false);
    std::vector<Edit> edits = fix.edits;
    std::sort(edits.begin(), edits.end(), [](const Edit& x, const Edit& y) {
        return x.file != y.file ? x.file < y.file : x.begin > y.begin;
    });
    for (const Edit& e : edits) {
        size_t f = static_cast<size_t>(e.file);
        if (!edited[f]) texts[f] = *a.files[f].text;
        edited[f] = true;
        texts[f].replace(e.begin, e.end - e.begin, e.text);
    }
    auto textOf = [&](size_t f) {
        return edited[f] ? std::make_shared<const std::string>(texts[f]) : a.files[f].text;
    };
    OpenTexts open = [&](const std::string& path, std::string& uri) -> Text {
        for (size_t f = 1; f < a.files.size(); ++f)
            if (a.files[f].path == path) {
                uri = a.files[f].uri;
                return textOf(f);
            }
        return nullptr;
    };
    Codings codings;
    codings.document = a.files[0].coding;
    codings.open = [&](const std::string& path) {
        for (size_t f = 1; f < a.files.size(); ++f)
            if (a.files[f].path == path) return a.files[f].coding;
        return Coding::utf8;
    };
    auto after = analyse(a.files[0].uri, a.files[0].path, textOf(0), open, codings);
    if (after->problemsNotKept > 0) return false;
    // a report before the fix, its place moved as the edits before it move
    // the text (an edit at its very place may move it or not)
    struct Report {
        std::string uri;
        size_t offset;
        int number;
        std::string message;
    };
    auto moved = [&](const Problem& q, bool atPlace) {
        size_t o = a.offsetOf(q.at);
        size_t to = o;
        for (const Edit& e : fix.edits)
            if (e.file == q.at.file && (e.begin < o || (atPlace && e.begin == o)))
                to = to + e.text.size() - (std::min(e.end, o) - e.begin);
        return Report{a.files[static_cast<size_t>(q.at.file)].uri, to, q.number, q.message};
    };
    auto same = [](const Report& x, const Report& y) {
        return x.uri == y.uri && x.offset == y.offset && x.number == y.number && x.message == y.message;
    };
    Report fixed[2] = {moved(p, false), moved(p, true)};
    for (const Problem& q : after->problems) {
        Report r{after->files[static_cast<size_t>(q.at.file)].uri, after->offsetOf(q.at), q.number, q.message};
        if (same(r, fixed[0]) || same(r, fixed[1])) return false;   // still there
        bool before = false;
        for (const Problem& o : a.problems)
            if (&o != &p) before = before || same(r, moved(o, false)) || same(r, moved(o, true));
        if (!before) return false;   // a new report
    }
    return true;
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

std::optional<Features::Fix> Features::declareVariable(const std::vector<Lexeme>& all, int file, size_t offset) const {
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
    if (use < 0) return std::nullopt;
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
    if (type.empty()) return std::nullopt;
    const Lexeme& u = all[static_cast<size_t>(use)];
    std::string name(a.files[static_cast<size_t>(file)].text->substr(u.begin, u.end - u.begin));

    // the block the use is in: that of the innermost routine around it, or
    // the main program's; its last VAR section, as the compiler read it
    int routine = routineAround(At{file, offset});
    int block = routine >= 0 ? a.ids[static_cast<size_t>(routine)].typeRef : mainBlock;
    const Section* var = nullptr;
    for (const Section& x : a.sections)
        if (x.symbol == varsy && x.block == block) var = &x;
    std::string declaration = name + ": " + type + ";";
    Fix fix{"Declare '" + name + ": " + type + "'", {}};
    if (var) {
        if (var->span.file < 0) return std::nullopt;
        // after its last ";", indented as its last declaration is
        const Span* group = nullptr;
        for (const Declaration& d : a.declarations) {
            const Span& ds = d.span;
            if (ds.file == var->span.file && ds.begin >= var->span.begin && ds.end <= var->span.end &&
                d.last > d.first && a.entryBlock[static_cast<size_t>(d.last)] == block &&
                (!group || ds.begin > group->begin))
                group = &ds;
        }
        if (!group) return std::nullopt;
        const SourceFile& f = a.files[static_cast<size_t>(var->span.file)];
        size_t lineStart = f.lines.lineStart(f.lines.lineOf(group->begin));
        std::string indent = f.text->substr(lineStart, group->begin - lineStart);
        if (indent.find_first_not_of(" \t") != std::string::npos) indent.assign(group->begin - lineStart, ' ');
        fix.edits.push_back({var->span.file, var->span.end, var->span.end, "\n" + indent + declaration});
        return fix;
    }
    // a new section before the block's first routine, else its BEGIN
    Span before = static_cast<size_t>(block) < a.statementsAt.size() ? a.statementsAt[static_cast<size_t>(block)] : Span{};
    for (int e = firstProgramName; e < static_cast<int>(a.ids.size()); ++e) {
        int d = a.declarationOf[static_cast<size_t>(e)];
        if (a.entryBlock[static_cast<size_t>(e)] != block || kindOf(a, e) != NameKind::routine || d < 0) continue;
        before = a.declarations[static_cast<size_t>(d)].span;
        break;
    }
    if (before.file < 0) return std::nullopt;
    // in this file or the program's own; not in another include file:
    // before the directive that reads it
    int into = before.file;
    size_t place = before.begin;
    if (into != file && into != 0) {
        int t = a.tokenAt(into, place);
        if (t < 0) return std::nullopt;
        uint32_t order = a.files[static_cast<size_t>(into)].tokens[static_cast<size_t>(t)].order;
        const Token* directive = nullptr;
        for (const Token& c : a.files[0].comments)
            if (c.order <= order) directive = &c;
        if (!directive) return std::nullopt;
        into = 0;
        place = directive->begin;
    }
    const SourceFile& f = a.files[static_cast<size_t>(into)];
    size_t lineStart = f.lines.lineStart(f.lines.lineOf(place));
    fix.edits.push_back({into, lineStart, lineStart, "VAR " + declaration + "\n"});
    return fix;
}

} // namespace pgmc::lsp
