/*
 * Keeps one analysis per program in step with the editor's texts and sends out the diagnostics
 * that result. Open, change, save and watch notifications store what is new and put URIs in
 * `pending`; flush() drains that set through analyseDocument(), which picks the programs to run,
 * while record() stores each result with the files it read and publishAround() sends the lists. An
 * include file is answered for by a program that reads it, if need be one found on disk and kept
 * in `hidden`. close() runs its analyses at once, since it must decide which disk programs are
 * still needed. Queries flush first, so they see the newest text.
 */
#include "lsp/workspace.h"

#include "lsp/features.h"
#include "lexer/symbols.h"
#include "lsp/params.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pgmc::lsp {

namespace {

// Applies one change of textDocument/didChange: a whole text, or a range
// of the old one replaced.
void applyChange(std::string& text, const json& change, Encoding enc) {
    const json* t = find(change, {"text"});
    if (!t || !t->is_string()) throw BadParams{"change without text"};
    const json* r = find(change, {"range"});
    if (!r) {
        text = t->get<std::string>();
        return;
    }
    // The index is built anew for each change, because each range refers to the text as the
    // changes before it left it.
    LineIndex lines(text);
    auto offset = [&](const char* which) {
        size_t line = static_cast<size_t>(integerAt(*r, {which, "line"}, "range line"));
        size_t character = static_cast<size_t>(integerAt(*r, {which, "character"}, "range character"));
        // A line past the last one stands for the end of the text. Otherwise the character count
        // is turned from the client's units into bytes: in UTF-16, character 1 of a line "éa" is
        // byte 2, as "é" is one unit but two bytes.
        if (line >= lines.lineCount()) return text.size();
        return lines.lineStart(line) + bytesForUnits(lines.line(text, line), character, enc);
    };
    size_t b = offset("start"), e = offset("end");
    // The offsets are unsigned, so a reversed range would make e - b wrap round to a huge length.
    if (e < b) std::swap(b, e);
    text.replace(b, e - b, t->get<std::string>());
}

} // namespace

// Takes the document into the maps and leaves its analysis to flush(). The path is put in normal
// form because openPaths and the records' paths are compared as plain strings; a URI that names no
// file keeps an empty path and stays out of openPaths.
void Workspace::open(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    const std::string& text = stringAt(params, {"textDocument", "text"}, "textDocument.text");
    Document d;
    if (uriToPath(uri, d.path))
        d.path = std::filesystem::path(d.path).lexically_normal().string();
    else
        d.path.clear();
    // The coding must be set before setText(), which derives the compiled bytes from it.
    d.coding = codingOnDisk(d.path);
    setText(d, std::make_shared<const std::string>(text));
    if (!d.path.empty()) openPaths[d.path] = uri;
    documents[uri] = std::move(d);
    // From here on the editor's text counts, so the file is no longer a program read from disk on
    // behalf of others.
    hidden.erase(uri);
    closedPrograms.erase(uri);
    pending.insert(uri);
    touchedAt[uri] = ++touches;
}

void Workspace::change(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    const json* changes = find(params, {"contentChanges"});
    if (!changes || !changes->is_array()) return;
    // The changes are applied in order to a copy. If one of them throws BadParams, the document
    // keeps its old text and is not queued.
    std::string text = *it->second.text;
    for (const json& c : *changes) applyChange(text, c, encoding);
    setText(it->second, std::make_shared<const std::string>(std::move(text)));
    pending.insert(uri);
    touchedAt[uri] = ++touches;
}

void Workspace::save(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    const json* text = find(params, {"text"});
    // saved, the file holds what the editor wrote
    it->second.coding = codingOnDisk(it->second.path);
    // A client may leave the text out of a save. The text at hand is then set again, because the
    // coding just read may differ from the old one and the compiled bytes depend on it. touchedAt
    // stays as it is: a save does not alter which program answers for an include file.
    setText(it->second, text && text->is_string() ? std::make_shared<const std::string>(text->get<std::string>())
                                                  : it->second.text);
    pending.insert(uri);
    // a save is also when include files changed on disk are picked up,
    // for a client that does not tell of changes to files it has not open
    for (const auto& [root, rec] : records)
        for (const std::string& p : rec.paths)
            if (!openPaths.count(p)) {
                // One file that is not open is enough to queue the program. A program whose files
                // are all open has nothing to pick up from disk.
                pending.insert(root);
                break;
            }
}

void Workspace::close(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    // The records must match the newest texts before they are asked who includes this file and
    // what it reads.
    flush();
    // Asked before the document is erased, because includersOf() takes the path to compare from
    // it.
    std::vector<std::string> includers = includersOf(uri);
    std::string path = it->second.path;
    if (!path.empty()) openPaths.erase(path);
    documents.erase(it);
    touchedAt.erase(uri);
    std::set<std::string> touched{uri};
    auto r = records.find(uri);
    if (r != records.end()) {
        touched.insert(r->second.uris.begin(), r->second.uris.end());
        // a program that reads files still open goes on being analysed for
        // them, read from disk
        bool forOpen = false;
        // The closed document has already left `documents`, so it does not count as a reason to
        // keep itself.
        for (const std::string& u : r->second.uris) forOpen = forOpen || documents.count(u) > 0;
        std::error_code ec;
        if (forOpen && !path.empty() && std::filesystem::is_regular_file(path, ec)) {
            // Entered in `hidden` before the analysis, since that is where analyseDocument() finds
            // the path of a program that is not open.
            hidden[uri] = path;
            closedPrograms.insert(uri);
            analyseDocument(uri);
        } else {
            records.erase(r);
        }
    }
    // a program read only for it
    for (auto h = hidden.begin(); h != hidden.end();) {
        auto hr = records.find(h->first);
        bool forOthers = false;
        if (hr != records.end())
            for (const std::string& u : hr->second.uris) forOthers = forOthers || documents.count(u) > 0;
        if (forOthers) {
            ++h;
            continue;
        }
        if (hr != records.end()) {
            touched.insert(hr->second.uris.begin(), hr->second.uris.end());
            records.erase(hr);
        }
        includers.erase(std::remove(includers.begin(), includers.end(), h->first), includers.end());
        closedPrograms.erase(h->first);
        h = hidden.erase(h);
    }
    // the documents that include it read it from disk now
    for (const std::string& root : includers) analyseDocument(root);
    // No URI is given as root, so only lists that differ from what was last published go out; the
    // closed file's reports are cleared here if nothing else gives it any.
    publishAround(touched, "");
}

void Workspace::watched(const json& params) {
    const json* changes = find(params, {"changes"});
    if (!changes || !changes->is_array()) return;
    for (const json& c : *changes) {
        const json* u = find(c, {"uri"});
        std::string path;
        if (u && u->is_string() && uriToPath(u->get<std::string>(), path))
            rereadFrom(std::filesystem::path(path).lexically_normal().string());
    }
}

void Workspace::rereadFrom(const std::string& path) {
    if (openPaths.count(path)) return;   // the editor's text stands
    // Only queued here. Several changed files that belong to one program therefore cost one
    // analysis at the next flush().
    for (const auto& [root, rec] : records)
        if (rec.paths.count(path)) pending.insert(root);
}

void Workspace::setText(Document& d, Text text) const {
    // In UTF-8 both fields share one string. The parameter is moved from only at the end, as the
    // lines before still read it.
    d.compiled = d.coding == Coding::latin1 ? toLatin1(text, encoding) : text;
    d.unheld.clear();
    // This compares pointers, not contents: if toLatin1() hands back the very same string, the
    // search for characters that do not fit is skipped.
    if (d.coding == Coding::latin1 && d.compiled != text) d.unheld = beyondLatin1(*text);
    d.text = std::move(text);
}

Coding Workspace::codingOnDisk(const std::string& path) const {
    // A coding set by the client wins without a look at the file. Otherwise the whole file is
    // checked: plain ASCII counts as UTF-8, while a lone byte E9 makes it ISO 8859-1.
    if (sources) return *sources;
    if (path.empty()) return Coding::utf8;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Coding::utf8;   // not saved yet
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return validUtf8(data) ? Coding::utf8 : Coding::latin1;
}

Codings Workspace::codings(const Document& d) const {
    Codings c;
    c.document = d.coding;
    c.disk = sources;
    // The lookup goes through `this` each time it is called, so the workspace must outlive the
    // Codings it returns.
    c.open = [this](const std::string& path) {
        auto p = openPaths.find(path);
        auto doc = p == openPaths.end() ? documents.end() : documents.find(p->second);
        return doc == documents.end() ? Coding::utf8 : doc->second.coding;
    };
    return c;
}

void Workspace::addUnheld(const Document& d, json& list) const {
    if (d.unheld.empty()) return;
    const std::string& text = *d.text;
    LineIndex lines(text);
    // Turns a byte offset into a protocol position. A euro sign at byte 3 of an ASCII first line
    // is three bytes long, so its range runs from byte 3 to 6, which in UTF-16 is character 3 to
    // 4.
    auto position = [&](size_t offset) {
        size_t line = lines.lineOf(offset);
        size_t start = lines.lineStart(line);
        return json{{"line", line}, {"character", unitsOf(std::string_view(text).substr(start, offset - start), encoding)}};
    };
    for (const auto& [at, length] : d.unheld)
        list.push_back({{"range", {{"start", position(at)}, {"end", position(at + length)}}},
                        {"severity", 2},
                        {"source", "pgmc"},
                        {"message", "The file is kept in ISO 8859-1, which has no such character: the compiler "
                                    "reads a '?' for it"}});
}

// Each URI is taken out of the set before its analysis. One that has been closed since it was
// queued, and is not hidden either, is skipped.
void Workspace::flush() {
    while (!pending.empty()) {
        std::string uri = *pending.begin();
        pending.erase(pending.begin());
        if (documents.count(uri) || hidden.count(uri)) analyseDocument(uri);
    }
}

namespace {

const char* const notAnalysed =
    "Not a program, and no program in its directory includes it: it is analysed when a program that "
    "includes it is open";

// 16 MiB, or 16777216 bytes; readDisk() treats a larger file like one it cannot read.
const size_t maxProgramSize = 16u << 20;
// Bounds the work of programIncluding(), which may have to analyse each candidate in full.
const int maxProgramsLookedAt = 64;

Text readDisk(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxProgramSize) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string data(static_cast<size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was asked, so the string is cut to the bytes really
    // read.
    data.resize(static_cast<size_t>(in.gcount()));
    return std::make_shared<const std::string>(std::move(data));
}

// Judges by the first token of the main file, files[0], not by its name. An empty file has no
// tokens and is not a program.
bool isProgram(const Analysis& a) {
    const std::vector<Token>& ts = a.files[0].tokens;
    return !ts.empty() && ts[0].symbol == progsy;
}

bool sourceName(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    // The cast is needed because tolower() is undefined for negative values, which a plain char
    // above 127 can have.
    for (char& c : e) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return e == ".src";
}

} // namespace

Codings Workspace::diskCodings(const std::string& bytes) const {
    // This document serves only to carry the coding into codings(); the result keeps a copy of
    // that value and no reference to the local.
    Document d;
    d.coding = sources ? *sources : validUtf8(bytes) ? Coding::utf8 : Coding::latin1;
    return codings(d);
}

// record() tests for the same four spellings, so the two must be changed together. A file ending
// in ".Inc" matches none of them and is reported through includeSeen.
const char* const Workspace::watchedByName = "**/*.{src,SRC,inc,INC}";

void Workspace::record(const std::string& root, std::shared_ptr<Analysis> a, std::set<std::string>& touched) {
    ++analyses;
    // Starts at 1 because files[0] is the program itself. `seenIncludes` makes sure that a path is
    // reported once, however many programs read it.
    for (size_t i = 1; i < a->files.size() && includeSeen; ++i) {
        const std::string& p = a->files[i].path;
        std::string e = std::filesystem::path(p).extension().string();
        bool byName = e == ".src" || e == ".SRC" || e == ".inc" || e == ".INC";
        if (!p.empty() && !byName && seenIncludes.insert(p).second) includeSeen(p);
    }
    Record& rec = records[root];
    // Both the old and the new files are collected. If a program read a.inc before and reads b.inc
    // now, a.inc is in `touched` too and loses the reports this program gave it.
    touched.insert(rec.uris.begin(), rec.uris.end());
    rec.latest = std::move(a);
    rec.note.clear();
    rec.uris.clear();
    rec.paths.clear();
    for (const SourceFile& f : rec.latest->files) {
        rec.uris.insert(f.uri);
        if (!f.path.empty()) rec.paths.insert(f.path);
    }
    touched.insert(rec.uris.begin(), rec.uris.end());
}

// Three cases: a URI that is not open is a program read from disk; an open file that no known
// program reads is analysed by itself; an open file that programs read is analysed through each of
// them.
void Workspace::analyseDocument(const std::string& uri) {
    // Offers the compiled bytes of open documents, so that a program sees an include file as it
    // stands in the editor, and passes back the URI under which it is open.
    OpenTexts openTexts = [this](const std::string& path, std::string& found) -> Text {
        auto p = openPaths.find(path);
        if (p == openPaths.end()) return nullptr;
        auto doc = documents.find(p->second);
        if (doc == documents.end()) return nullptr;
        found = doc->first;
        return doc->second.compiled;
    };
    std::set<std::string> touched{uri};
    // Runs one program: from the editor's text if it is open, else from the disk path kept in
    // `hidden`. A program that can no longer be read is forgotten.
    auto reanalyse = [&](const std::string& root) {
        auto d = documents.find(root);
        if (d != documents.end())
            return record(root, analyse(root, d->second.path, d->second.compiled, openTexts, codings(d->second)),
                          touched);
        auto h = hidden.find(root);
        Text text = h == hidden.end() ? nullptr : readDisk(h->second);
        if (text) return record(root, analyse(root, h->second, text, openTexts, diskCodings(*text)), touched);
        hidden.erase(root);
        closedPrograms.erase(root);
        records.erase(root);
    };
    auto doc = documents.find(uri);
    std::vector<std::string> roots = includersOf(uri);
    if (doc == documents.end()) {
        reanalyse(uri);   // a program read for an include file
    } else if (roots.empty()) {
        reanalyse(uri);
        const Document& d = doc->second;
        // The record is sure to exist, because reanalyse() has just made one for this open
        // document.
        if (!isProgram(*records[uri].latest)) {
            // an include file opened alone: analysed through its program
            std::shared_ptr<Analysis> program;
            std::string root = programIncluding(uri, program);
            if (!root.empty()) {
                // Kept in `hidden` so that later runs find the program again. The include file's
                // own record goes, since it came from compiling the file as if it were a program.
                hidden[root] = program->files[0].path;
                record(root, program, touched);
                records.erase(uri);
            } else if (!sourceName(d.path.empty() ? std::filesystem::path(uri) : std::filesystem::path(d.path))) {
                Record& own = records[uri];
                // Must come after reanalyse(), because record() clears the note.
                own.note = notAnalysed;
            }
        }
    } else {
        // the programs that include it see its new text
        records.erase(uri);
        for (const std::string& root : roots) reanalyse(root);
    }
    publishAround(touched, uri);
}

std::string Workspace::programIncluding(const std::string& uri, std::shared_ptr<Analysis>& found) {
    const Document& d = documents.at(uri);
    if (d.path.empty()) return "";
    OpenTexts openTexts = [this](const std::string& path, std::string& u) -> Text {
        auto p = openPaths.find(path);
        if (p == openPaths.end()) return nullptr;
        u = p->second;
        return documents.at(p->second).compiled;
    };
    std::filesystem::path dir = std::filesystem::path(d.path).parent_path();
    // With an error code, a directory that cannot be opened yields no candidates instead of an
    // exception.
    std::error_code ec;
    std::vector<std::string> candidates;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (static_cast<int>(candidates.size()) >= maxProgramsLookedAt) break;
        std::string path = std::filesystem::path(e.path()).lexically_normal().string();
        // Open programs are left out, as they are analysed in their own right.
        if (sourceName(e.path()) && path != d.path && !openPaths.count(path)) candidates.push_back(path);
    }
    // Directory listings come in no set order; sorting makes the first match by path win among the
    // candidates collected.
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& path : candidates) {
        Text text = readDisk(path);
        // a program that includes anything has a directive
        if (!text || (text->find("{$I") == std::string::npos && text->find("{$i") == std::string::npos)) continue;
        std::string root = pathToUri(path);
        auto a = analyse(root, path, text, openTexts, diskCodings(*text));
        for (const SourceFile& f : a->files)
            if (f.path == d.path || f.uri == uri) {
                found = a;
                return root;
            }
    }
    return "";
}

std::vector<std::string> Workspace::includersOf(const std::string& uri) const {
    std::vector<std::string> roots;
    auto d = documents.find(uri);
    const std::string path = d == documents.end() ? "" : d->second.path;
    // A record counts only while its program is open or hidden. The path is compared as well as
    // the URI, because one file can be written as a URI in more than one way.
    for (const auto& [root, rec] : records)
        if (root != uri && (documents.count(root) || hidden.count(root)) &&
            (rec.uris.count(uri) || (!path.empty() && rec.paths.count(path))))
            roots.push_back(root);
    return roots;
}

json Workspace::diagnosticsFor(const std::string& uri) const {
    // Gathers the reports of one analysis about `uri`. A file included twice has two entries in
    // `files`, so all indexes are searched and equal reports are kept once.
    auto of = [&](const Analysis& a, bool skipMain) {
        json list = json::array();
        Features f(a, {encoding, false});
        for (size_t i = skipMain ? 1 : 0; i < a.files.size(); ++i) {
            if (a.files[i].uri != uri) continue;
            for (auto& d : f.diagnostics(static_cast<int>(i)))
                if (std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
        }
        return list;
    };
    json list = json::array();
    // a file that programs include gets the reports about it of the one
    // program that answers for it; a report the others that include it do
    // not have names that program
    std::string root = answeringRoot(uri);
    if (!root.empty()) {
        const Record& chosen = records.at(root);
        list = of(*chosen.latest, true);
        std::vector<json> others;
        // The other programs that read the file as an include; index 0 would mean that it is their
        // main file.
        for (const auto& [r, rec] : records)
            if (r != uri && r != root && rec.latest && rec.uris.count(uri) && rec.latest->fileOf(uri) > 0)
                others.push_back(of(*rec.latest, true));
        const SourceFile& program = chosen.latest->files[0];
        std::string name = std::filesystem::path(program.path.empty() ? root : program.path).filename().string();
        // If A answers for x.inc and B includes it too, a report found only in A gets a pointer to
        // A, while one found in both stays plain. With no other program, `everywhere` stays true
        // and nothing is added. The comparison comes before the pointer is attached, since the
        // lists in `others` have none.
        for (json& d : list) {
            bool everywhere = true;
            for (const json& o : others) everywhere = everywhere && std::find(o.begin(), o.end(), d) != o.end();
            if (everywhere) continue;
            json start{{"line", 0}, {"character", 0}};
            d["relatedInformation"] = json::array(
                {{{"location", {{"uri", root}, {"range", {{"start", start}, {"end", start}}}}},
                  {"message", "as " + name + " includes it; not so in the other programs that include it"}}});
        }
    } else if (auto own = records.find(uri); own != records.end() && documents.count(uri)) {
        if (!own->second.note.empty()) {
            // said once, at the start of the file: DiagnosticSeverity 3, information
            Features f(*own->second.latest, {encoding, false});
            list.push_back({{"range", f.range(0, 0, 0)}, {"severity", 3}, {"source", "pgmc"}, {"message", own->second.note}});
        } else if (own->second.latest) {
            list = of(*own->second.latest, false);
        }
    } else if (own != records.end() && own->second.latest && own->second.note.empty() && !closedPrograms.count(uri)) {
        // A program the editor has closed is kept out by `closedPrograms`, so its list is empty
        // although its analysis still serves the include files.
        list = of(*own->second.latest, false);   // a program read for an include file
    }
    // Added whichever analysis answered, as these warnings come from the editor's text and not
    // from the compiler.
    if (auto d = documents.find(uri); d != documents.end()) addUnheld(d->second, list);
    return list;
}

// The list of `root` is always sent, even if unchanged. Another file's list is sent only if it
// differs from the last one, and an empty list is not sent for a file that has had none.
void Workspace::publishAround(const std::set<std::string>& uris, const std::string& root) {
    for (const std::string& uri : uris) {
        json list = diagnosticsFor(uri);
        auto it = published.find(uri);
        if (uri != root && it != published.end() && it->second == list) continue;
        if (uri != root && it == published.end() && list.empty()) continue;
        published[uri] = list;
        publish(uri, list);
    }
}

std::string Workspace::answeringRoot(const std::string& uri) const {
    std::string best;
    long bestAt = -1;
    for (const auto& [root, rec] : records) {
        if (root == uri || !rec.latest || !rec.uris.count(uri) || rec.latest->fileOf(uri) <= 0) continue;
        auto t = touchedAt.find(root);
        // Open programs have numbers from 1 up and hidden ones count as 0, so an open one wins.
        // With a hidden at 0, b at 5 and c at 3, the answer is b. The strict comparison below
        // keeps the first by URI among equals.
        long at = documents.count(root) && t != touchedAt.end() ? t->second : 0;
        if (best.empty() || at > bestAt) best = root, bestAt = at;
    }
    return best;
}

std::shared_ptr<const Analysis> Workspace::answering(const std::string& uri, int& file) {
    // Must come first, because it can replace or remove the records read below.
    flush();
    std::string root = answeringRoot(uri);
    if (!root.empty()) {
        const Record& rec = records.at(root);
        file = rec.latest->fileOf(uri);
        // Shared ownership keeps this analysis alive for the caller after a later run has replaced
        // it in the record.
        return rec.latest;
    }
    auto own = records.find(uri);
    // `file` is left unset when null is returned, so the caller must test the pointer first.
    if (own == records.end() || !own->second.latest || !own->second.note.empty()) return nullptr;
    file = 0;
    return own->second.latest;
}

std::vector<std::shared_ptr<const Analysis>> Workspace::everyAnalysis() {
    flush();
    std::vector<std::shared_ptr<const Analysis>> all;
    // Hidden programs are included, as they answer for open include files. A record with a note is
    // left out, because its analysis is of an include file compiled alone.
    for (const auto& [root, rec] : records)
        if (rec.latest && rec.note.empty()) all.push_back(rec.latest);
    return all;
}

} // namespace pgmc::lsp
