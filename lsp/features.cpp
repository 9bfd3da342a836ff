/*
 * Turns the tables of one analysis into the JSON an editor asks for: diagnostics, hover,
 * definition, references, an outline and completion. A request's line and character become a byte
 * offset in locate, entryAt finds the entry index of the name there, and declaredAt and lookups
 * lead from the entry to its places. On the way back, offsetOf, position and range turn compiler
 * places into editor positions. The position methods share the cached count in `last`, which
 * changes even though they are const. File 0 is taken as the main program's text, and its outline
 * hangs under one program node.
 */
#include "lsp/features.h"

#include "lsp/describe.h"

#include <algorithm>
#include <set>

namespace pgmc::lsp {

namespace {

// SymbolKind and CompletionItemKind of the protocol, for each kind of name
struct Kinds {
    // Two separate numberings of the protocol: a function is 12 as a symbol and 3 as a completion
    // item, so the two must not be swapped.
    int symbol, completion;
};

Kinds kindsOf(const Analysis& a, int e) {
    switch (kindOf(a, e)) {
    case NameKind::program: return {2, 9};       // Module
    case NameKind::routine: return {12, 3};      // Function
    case NameKind::field: return {8, 5};         // Field
    case NameKind::constant: return {14, 21};    // Constant
    case NameKind::enumValue: return {22, 20};   // EnumMember
    // The name's kind alone does not tell a record from an enumeration, so the entry's type code
    // decides; other types share one kind.
    case NameKind::type: {
        uint8_t t = a.ids[static_cast<size_t>(e)].type;
        if (t == ty_record) return {23, 22};     // Struct
        if (t == ty_enum) return {10, 13};       // Enum
        return {5, 7};                           // Class
    }
    default: return {13, 6};                     // Variable
    }
}

// From the completion numbering; the same 14 as a symbol kind would mean a constant.
const int keywordKind = 14;

} // namespace

// Takes the zero-based line and character of the protocol. A file index, line or character out of
// range gives no position rather than a clamped one, except for a character past the end of its
// line.
std::optional<At> Features::locate(int file, long line, long character) const {
    if (file < 0 || file >= static_cast<int>(a.files.size()) || line < 0 || character < 0) return std::nullopt;
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    if (static_cast<size_t>(line) >= f.lines.lineCount()) return std::nullopt;
    std::string_view text = *f.text;
    std::string_view l = f.lines.line(text, static_cast<size_t>(line));
    // a character beyond the line's end stands for its end
    size_t bytes = bytesForUnits(l, static_cast<size_t>(character), enc);
    return At{file, f.lines.lineStart(static_cast<size_t>(line)) + bytes};
}

size_t Features::offsetOf(const Place& p) const {
    const SourceFile& f = a.files[static_cast<size_t>(p.file)];
    size_t line = static_cast<size_t>(std::max(1L, p.line) - 1);
    if (line >= f.lines.lineCount()) return f.text->size();
    std::string_view l = f.lines.line(*f.text, line);
    size_t col = std::min(static_cast<size_t>(std::max(1L, p.column) - 1), l.size());
    return f.lines.lineStart(line) + col;
}

json Features::position(int file, size_t offset) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    std::string_view text = *f.text;
    offset = std::min(offset, text.size());
    size_t line = f.lines.lineOf(offset);
    size_t start = f.lines.lineStart(line);
    size_t units;
    // Counting resumes from the last answer when it lies on the same line at or before this
    // offset. With a line starting at 100 and a last answer of 10 units at 110, offset 115 needs
    // only the bytes from 110 to 115 counted. A step backwards or onto another line counts from
    // the line's start again.
    if (last.file == file && last.line == line && last.offset <= offset)
        units = last.units + unitsOf(text.substr(last.offset, offset - last.offset), enc);
    else
        units = unitsOf(text.substr(start, offset - start), enc);
    last = Counted{file, line, offset, units};
    return json{{"line", line}, {"character", units}};
}

json Features::range(int file, size_t begin, size_t end) const {
    return json{{"start", position(file, begin)}, {"end", position(file, end)}};
}

// The Place carries no length, so the end of the name is read from the text at its start.
json Features::nameRange(const Place& p) const {
    size_t b = offsetOf(p);
    return range(p.file, b, identifierEnd(*a.files[static_cast<size_t>(p.file)].text, b));
}

json Features::location(const Place& p) const {
    return json{{"uri", a.files[static_cast<size_t>(p.file)].uri}, {"range", nameRange(p)}};
}

// Gives one item for each problem of the file, in the order of a.problems. codeActions pairs the
// two lists by counting, so leaving out or reordering an item here would attach fixes to the wrong
// report.
json Features::diagnostics(int file) const {
    json list = json::array();
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    for (const Problem& p : a.problems) {
        if (p.at.file != file) continue;
        // the caret's character; at the end of a line (or past the last
        // line, for an unexpected end) the range is empty
        size_t line = static_cast<size_t>(std::max(1L, p.at.line) - 1);
        size_t b, e;
        if (line >= f.lines.lineCount()) {
            b = e = f.text->size();
        } else {
            std::string_view l = f.lines.line(*f.text, line);
            size_t col = std::min(static_cast<size_t>(std::max(1L, p.at.column) - 1), l.size());
            b = f.lines.lineStart(line) + col;
            e = b;
            // On a line of 10 bytes, column 11 gives col 10 and the range stays empty. Otherwise
            // it covers one whole character: bytes of the form 10xxxxxx continue a UTF-8
            // character, so C3 A9 moves the end by two bytes, not one.
            if (col < l.size()) {
                ++e;
                while (e < f.lines.lineStart(line) + l.size() && ((*f.text)[e] & 0xC0) == 0x80) ++e;
            }
        }
        // DiagnosticSeverity: 1 error, 2 warning
        json d{{"range", range(file, b, e)}, {"severity", p.warning ? 2 : 1}, {"source", "pgmc"}, {"message", p.message}};
        // A number of 0 is sent without a code.
        if (p.number != 0) d["code"] = p.number;
        list.push_back(std::move(d));
    }
    return list;
}

// Looks up the place where the identifier begins, so any offset within the name finds the same
// entry. When no identifier is there, begin and end are left unset; callers must test the result
// before using them.
int Features::entryAt(const At& at, size_t& begin, size_t& end) const {
    const SourceFile& f = a.files[static_cast<size_t>(at.file)];
    Span s = identifierAt(*f.text, at.offset);
    if (s.begin == s.end) return -1;
    size_t line = f.lines.lineOf(s.begin);
    Place p{at.file, static_cast<long>(line) + 1, static_cast<long>(s.begin - f.lines.lineStart(line)) + 1};
    begin = s.begin;
    end = s.end;
    return a.entryAt(p);
}

json Features::hover(const At& at, bool markdown) const {
    size_t b, e;
    int entry = entryAt(at, b, e);
    // Entry 0 is what a lookup that found nothing records, so an undeclared name gets no hover,
    // just as -1 does.
    if (entry <= 0) return nullptr;
    std::string decl = declarationText(a, entry), where = placementText(a, entry);
    json contents;
    if (markdown)
        contents = {{"kind", "markdown"}, {"value", "```pascal\n" + decl + "\n```\n" + where}};
    else
        contents = {{"kind", "plaintext"}, {"value", decl + "\n" + where}};
    return json{{"contents", contents}, {"range", range(at.file, b, e)}};
}

json Features::definition(const At& at) const {
    size_t b, e;
    int entry = entryAt(at, b, e);
    if (entry < standardEntries) return nullptr;   // standard names have no declaration
    // An index into a.entered, not a position; negative when the entry has no recorded
    // declaration.
    int d = a.declaredAt[static_cast<size_t>(entry)];
    if (d < 0) return nullptr;
    return location(a.entered[static_cast<size_t>(d)].at);
}

json Features::references(const At& at, bool includeDeclaration) const {
    json list = json::array();
    size_t b, e;
    int entry = entryAt(at, b, e);
    if (entry < standardEntries) return list;
    std::vector<Place> places;
    int d = a.declaredAt[static_cast<size_t>(entry)];
    if (includeDeclaration && d >= 0) places.push_back(a.entered[static_cast<size_t>(d)].at);
    for (const NameEvent& use : a.lookups)
        if (use.entry == entry) places.push_back(use.at);
    // Sorting gives a stable order and puts equal places side by side, which std::unique needs to
    // drop a place recorded more than once.
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    for (const Place& p : places) list.push_back(location(p));
    return list;
}

// Builds the outline node of one entry and, by recursion, of its children. The entry must have a
// declaration in this file, since declaredAt is used as an index unchecked; documentSymbols
// filters for that first.
json Features::symbol(int entry, int file, const std::map<size_t, Extent>& routines,
                      const std::vector<std::vector<int>>& children, int depth) const {
    const Place& at = a.entered[static_cast<size_t>(a.declaredAt[static_cast<size_t>(entry)])].at;
    size_t b = offsetOf(at);
    std::string_view text = *a.files[static_cast<size_t>(file)].text;
    size_t nameEnd = identifierEnd(text, b);
    // The protocol wants the selection range inside the full range, so the end is never let fall
    // before the name's own end. A routine found in the map, which is keyed by the offset of its
    // name, takes its whole extent instead.
    Extent whole{b, std::max(nameEnd, declarationEnd(text, b))};
    if (kindOf(a, entry) == NameKind::routine) {
        auto it = routines.find(b);
        if (it != routines.end()) whole = it->second;
    }
    json s{{"name", a.entryName(entry)},
           {"detail", declarationText(a, entry)},
           {"kind", kindsOf(a, entry).symbol},
           {"range", range(file, whole.begin, std::max(whole.end, nameEnd))},
           {"selectionRange", range(file, b, nameEnd)}};
    json kids = json::array();
    // Bounds the recursion; entries nested deeper are left out of the outline.
    if (depth < 16)
        for (int c : children[static_cast<size_t>(entry)]) kids.push_back(symbol(c, file, routines, children, depth + 1));
    if (!kids.empty()) s["children"] = std::move(kids);
    return s;
}

// Works in two passes: each entry declared in this file is first filed under the owner of its
// block, then the nodes are built from the top down.
json Features::documentSymbols(int file) const {
    json list = json::array();
    if (a.ids.empty()) return list;
    std::vector<int> owner = a.blockOwners();
    auto declaredHere = [&](int e) {
        int d = a.declaredAt[static_cast<size_t>(e)];
        return d >= 0 && a.entered[static_cast<size_t>(d)].at.file == file && a.ids[static_cast<size_t>(e)].name[0] != '\0';
    };
    std::vector<std::vector<int>> children(a.ids.size());
    std::vector<int> roots;
    for (int e = standardEntries; e < static_cast<int>(a.ids.size()); ++e) {
        if (!declaredHere(e)) continue;
        int b = a.entryBlock[static_cast<size_t>(e)];
        int parent = b >= 0 && b < static_cast<int>(owner.size()) ? owner[static_cast<size_t>(b)] : -1;
        if (parent == programEntry && file == 0)
            children[programEntry].push_back(e);
        else if (parent >= standardEntries && declaredHere(parent))
            children[static_cast<size_t>(parent)].push_back(e);
        else
            roots.push_back(e);
    }
    std::string_view text = *a.files[static_cast<size_t>(file)].text;
    std::map<size_t, Extent> routines = routineExtents(text);
    json top = json::array();
    for (int e : roots) top.push_back(symbol(e, file, routines, children, 0));
    // Only file 0 gets the program node; other files return their roots as they are.
    if (file != 0) return top;
    json kids = json::array();
    for (int c : children[programEntry]) kids.push_back(symbol(c, file, routines, children, 1));
    for (auto& t : top) kids.push_back(t);
    // the heading's name, or the start of the text
    size_t nameAt = 0, nameEnd = 0;
    if (!a.programName.empty()) {
        nameAt = a.programNameAt;
        nameEnd = nameAt + a.programName.size();
    }
    // The protocol does not allow an empty name, so a text without a heading shows PROGRAM, with
    // an empty selection at offset 0.
    json program{{"name", a.programName.empty() ? "PROGRAM" : a.programName},
                 {"detail", "PROGRAM"},
                 {"kind", 2},
                 {"range", range(file, 0, text.size())},
                 {"selectionRange", range(file, nameAt, nameEnd)}};
    if (!kids.empty()) program["children"] = std::move(kids);
    list.push_back(std::move(program));
    return list;
}

// Collects the visible names from the innermost block outwards, then the reserved words. The list
// is not narrowed by what has been typed so far.
json Features::completion(const At& at) const {
    json items = json::array();
    std::set<std::string> seen;
    if (!a.ids.empty()) {
        std::vector<int> owner = a.blockOwners();
        std::string_view text = *a.files[static_cast<size_t>(at.file)].text;
        // the innermost routine of this file whose extent holds the position
        int routine = -1;
        size_t routineBegin = 0;
        std::map<size_t, Extent> routines = routineExtents(text);
        for (int e = standardEntries; e < static_cast<int>(a.ids.size()); ++e) {
            int d = a.declaredAt[static_cast<size_t>(e)];
            if (d < 0 || kindOf(a, e) != NameKind::routine) continue;
            const Place& p = a.entered[static_cast<size_t>(d)].at;
            if (p.file != at.file) continue;
            auto it = routines.find(offsetOf(p));
            if (it == routines.end() || at.offset <= offsetOf(p) || at.offset > it->second.end) continue;
            // Of nested routines that all hold the position, the one that begins last is
            // innermost. With A over 10 to 200 and B over 50 to 90, offset 60 picks B and offset
            // 120 picks A.
            if (routine < 0 || it->second.begin >= routineBegin) {
                routine = e;
                routineBegin = it->second.begin;
            }
        }
        std::vector<int> chain;
        // A routine's typeRef is the number of its own block; outside all routines the walk starts
        // at block 1, the main program's.
        int b = routine >= 0 ? a.ids[static_cast<size_t>(routine)].typeRef : 1;
        // Steps from a block to its owner and on to the block that owner is declared in. For B
        // inside A this gives B's block, A's block, 1, and then 0 for the standard names. The
        // guard ends the walk even if the tables of a broken program loop.
        for (int guard = 0; guard < maxLevel + 2 && b > 0 && b < static_cast<int>(a.blocks.size()); ++guard) {
            chain.push_back(b);
            if (b == 1) break;
            int o = owner[static_cast<size_t>(b)];
            if (o < 0) break;
            b = a.entryBlock[static_cast<size_t>(o)];
        }
        chain.push_back(0);
        for (int block : chain) {
            for (int e = static_cast<int>(a.ids.size()) - 1; e > 0; --e) {
                if (a.entryBlock[static_cast<size_t>(e)] != block || e == programEntry) continue;
                std::string name = a.entryName(e);
                // The first entry met under a name wins, so an inner declaration hides an outer
                // one.
                if (name.empty() || seen.count(name)) continue;
                int d = a.declaredAt[static_cast<size_t>(e)];
                if (d >= 0) {
                    // a one-pass compiler knows only the names declared before
                    const Place& p = a.entered[static_cast<size_t>(d)].at;
                    // Skipped before the name enters `seen`, so a later local declaration does not
                    // keep an outer name of the same spelling from being offered. Offsets compare
                    // only within one file; names from other files pass untested.
                    if (p.file == at.file && offsetOf(p) >= at.offset) continue;
                }
                seen.insert(name);
                items.push_back({{"label", name}, {"kind", kindsOf(a, e).completion}, {"detail", declarationText(a, e)}});
            }
        }
    }
    // Runs even when the analysis has no entries, so reserved words are still offered then.
    for (const std::string& k : keywords())
        if (!seen.count(k)) items.push_back({{"label", k}, {"kind", keywordKind}});
    return json{{"isIncomplete", false}, {"items", items}};
}

} // namespace pgmc::lsp
