// Places: the editor's positions and ranges for the compiler's places, and
// the diagnostics at them.
#include "lsp/features.h"

#include "driver/explain.h"

#include <algorithm>
#include <filesystem>

namespace pgmc::lsp {

std::optional<At> Features::locate(int file, long line, long character) const {
    // `file` is one of the analysis's, as the dispatch found it
    if (line < 0 || character < 0) return std::nullopt;
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    if (static_cast<size_t>(line) >= f.lines.lineCount()) return std::nullopt;
    std::string_view text = *f.text;
    std::string_view l = f.lines.line(text, static_cast<size_t>(line));
    // a character beyond the line's end stands for its end
    size_t bytes = bytesForUnits(l, static_cast<size_t>(character), client.encoding, f.coding);
    return At{file, f.lines.lineStart(static_cast<size_t>(line)) + bytes};
}

size_t Features::offsetOf(const Place& p) const { return a.offsetOf(p); }

size_t Features::nameEnd(int file, size_t offset) const {
    int t = a.tokenAt(file, offset);
    return t < 0 ? offset : a.files[static_cast<size_t>(file)].tokens[static_cast<size_t>(t)].end;
}

json Features::position(int file, size_t offset) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    std::string_view text = *f.text;
    offset = std::min(offset, text.size());
    size_t line = f.lines.lineOf(offset);
    size_t start = f.lines.lineStart(line);
    size_t units;
    if (last.file == file && last.line == line && last.offset <= offset)
        units = last.units + unitsOf(text.substr(last.offset, offset - last.offset), client.encoding, f.coding);
    else
        units = unitsOf(text.substr(start, offset - start), client.encoding, f.coding);
    last = Counted{file, line, offset, units};
    return json{{"line", line}, {"character", units}};
}

json Features::range(int file, size_t begin, size_t end) const {
    return json{{"start", position(file, begin)}, {"end", position(file, end)}};
}

json Features::nameRange(const Place& p) const {
    size_t b = offsetOf(p);
    return range(p.file, b, nameEnd(p.file, b));
}

json Features::location(const Place& p) const {
    return json{{"uri", a.files[static_cast<size_t>(p.file)].uri}, {"range", nameRange(p)}};
}

int Features::entryAt(const At& at, size_t& begin, size_t& end) const {
    int t = a.identifierAt(at.file, at.offset);
    if (t < 0) return -1;
    const Token& name = a.files[static_cast<size_t>(at.file)].tokens[static_cast<size_t>(t)];
    begin = name.begin;
    end = name.end;
    return a.entryAt(a.placeOf(at.file, name.begin));
}

void Features::problemSpan(int file, const Problem& p, size_t& b, size_t& e) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    // the symbol the report is about, from its first character; a report
    // that covers none (a missing symbol's place) marks the character it
    // stands at, and at the end of a line (or past the last line, for an
    // unexpected end) it is empty
    size_t line = static_cast<size_t>(std::max(1L, p.at.line) - 1);
    if (line >= f.lines.lineCount()) {
        b = e = f.text->size();
        return;
    }
    std::string_view l = f.lines.line(*f.text, line);
    size_t col = std::min(static_cast<size_t>(std::max(1L, p.at.column) - 1), l.size());
    size_t lineEnd = f.lines.lineStart(line) + l.size();
    b = f.lines.lineStart(line) + col;
    e = b;
    if (p.length > 0) {
        e = std::min(b + static_cast<size_t>(p.length), lineEnd);
    } else if (col < l.size()) {
        // one character: in UTF-8 the bytes its first one says
        unsigned char c = static_cast<unsigned char>(l[col]);
        size_t bytes = f.coding == Coding::latin1 || c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        e = std::min(b + bytes, lineEnd);
    }
}

namespace {

// Whether the error index the links point to is there (a build tree has
// none installed): looked at once.
bool errorIndexThere() {
    static const bool there = [] {
        // the index itself, for a number without an entry
        std::string url = errorIndexUrl(0);
        const std::string scheme = "file://";
        if (url.compare(0, scheme.size(), scheme) != 0) return false;
        std::string path = url.substr(scheme.size());
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    }();
    return there;
}

} // namespace

json Features::diagnostics(int file) const {
    json list = json::array();
    for (const Problem& p : a.problems) {
        if (p.at.file != file) continue;
        size_t b, e;
        problemSpan(file, p, b, e);
        // DiagnosticSeverity: 1 error, 2 warning
        json d{{"range", range(file, b, e)}, {"severity", p.warning ? 2 : 1}, {"source", "pgmc"}, {"message", p.message}};
        if (p.number != 0) {
            d["code"] = p.number;
            // the entry of the error index that explains it
            if (errorIndexEntry(p.number) && errorIndexThere()) d["codeDescription"] = {{"href", errorIndexUrl(p.number)}};
        }
        list.push_back(std::move(d));
    }
    return list;
}

} // namespace pgmc::lsp
