#include "lsp/workspace.h"

#include "lsp/features.h"
#include "lsp/params.h"

#include <algorithm>
#include <filesystem>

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
    LineIndex lines(text);
    auto offset = [&](const char* which) {
        size_t line = static_cast<size_t>(integerAt(*r, {which, "line"}, "range line"));
        size_t character = static_cast<size_t>(integerAt(*r, {which, "character"}, "range character"));
        if (line >= lines.lineCount()) return text.size();
        return lines.lineStart(line) + bytesForUnits(lines.line(text, line), character, enc);
    };
    size_t b = offset("start"), e = offset("end");
    if (e < b) std::swap(b, e);
    text.replace(b, e - b, t->get<std::string>());
}

} // namespace

void Workspace::open(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    const std::string& text = stringAt(params, {"textDocument", "text"}, "textDocument.text");
    Document d;
    if (uriToPath(uri, d.path))
        d.path = std::filesystem::path(d.path).lexically_normal().string();
    else
        d.path.clear();
    d.text = std::make_shared<const std::string>(text);
    if (!d.path.empty()) openPaths[d.path] = uri;
    documents[uri] = std::move(d);
    analyseDocument(uri);
}

void Workspace::change(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    const json* changes = find(params, {"contentChanges"});
    if (!changes || !changes->is_array()) return;
    std::string text = *it->second.text;
    for (const json& c : *changes) applyChange(text, c, encoding);
    it->second.text = std::make_shared<const std::string>(std::move(text));
    analyseDocument(uri);
}

void Workspace::save(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    const json* text = find(params, {"text"});
    if (text && text->is_string()) it->second.text = std::make_shared<const std::string>(text->get<std::string>());
    analyseDocument(uri);
}

void Workspace::close(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    std::vector<std::string> includers = includersOf(uri);
    if (!it->second.path.empty()) openPaths.erase(it->second.path);
    documents.erase(it);
    std::set<std::string> touched{uri};
    auto r = records.find(uri);
    if (r != records.end()) {
        touched.insert(r->second.uris.begin(), r->second.uris.end());
        records.erase(r);
    }
    // the documents that include it read it from disk now
    for (const std::string& root : includers) analyseDocument(root);
    publishAround(touched, "");
}

void Workspace::analyseDocument(const std::string& uri) {
    OpenTexts openTexts = [this](const std::string& path, std::string& found) -> Text {
        auto p = openPaths.find(path);
        if (p == openPaths.end()) return nullptr;
        auto doc = documents.find(p->second);
        if (doc == documents.end()) return nullptr;
        found = doc->first;
        return doc->second.text;
    };
    std::set<std::string> touched;
    auto reanalyse = [&](const std::string& root) {
        const Document& d = documents.at(root);
        auto a = analyse(root, d.path, d.text, openTexts);
        Record& rec = records[root];
        touched.insert(rec.uris.begin(), rec.uris.end());
        rec.latest = a;
        if (!a->fatal || !rec.good) rec.good = a;
        rec.uris.clear();
        rec.paths.clear();
        for (const SourceFile& f : a->files) {
            rec.uris.insert(f.uri);
            if (!f.path.empty()) rec.paths.insert(f.path);
        }
        touched.insert(rec.uris.begin(), rec.uris.end());
    };
    reanalyse(uri);
    // the open documents that include this one see its new text
    for (const std::string& root : includersOf(uri)) reanalyse(root);
    publishAround(touched, uri);
}

std::vector<std::string> Workspace::includersOf(const std::string& uri) const {
    std::vector<std::string> roots;
    auto d = documents.find(uri);
    const std::string path = d == documents.end() ? "" : d->second.path;
    for (const auto& [root, rec] : records)
        if (root != uri && documents.count(root) && (rec.uris.count(uri) || (!path.empty() && rec.paths.count(path))))
            roots.push_back(root);
    return roots;
}

json Workspace::diagnosticsFor(const std::string& uri) const {
    json list = json::array();
    auto add = [&](const Analysis& a, bool skipMain) {
        Features f(a, {encoding});
        for (size_t i = skipMain ? 1 : 0; i < a.files.size(); ++i) {
            if (a.files[i].uri != uri) continue;
            for (auto& d : f.diagnostics(static_cast<int>(i)))
                if (std::find(list.begin(), list.end(), d) == list.end()) list.push_back(d);
        }
    };
    // a file that open documents include gets their reports about it
    bool included = false;
    for (const auto& [root, rec] : records) {
        if (root == uri || !rec.uris.count(uri) || !rec.latest) continue;
        included = true;
        add(*rec.latest, true);
    }
    if (!included) {
        auto own = records.find(uri);
        if (own != records.end() && own->second.latest) add(*own->second.latest, false);
    }
    return list;
}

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

std::shared_ptr<const Analysis> Workspace::answering(const std::string& uri, int& file) const {
    for (const auto& [root, rec] : records) {
        if (root == uri || !rec.good) continue;
        int f = rec.good->fileOf(uri);
        if (f > 0) {
            file = f;
            return rec.good;
        }
    }
    auto own = records.find(uri);
    if (own == records.end() || !own->second.good) return nullptr;
    file = 0;
    return own->second.good;
}

std::vector<std::shared_ptr<const Analysis>> Workspace::analyses() const {
    std::vector<std::shared_ptr<const Analysis>> all;
    for (const auto& [root, rec] : records)
        if (rec.good) all.push_back(rec.good);
    return all;
}

} // namespace pgmc::lsp
