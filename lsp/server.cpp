#include "lsp/server.h"

#include "driver/compiler.h"
#include "lsp/features.h"

#include <cstring>
#include <filesystem>

namespace pgmc::lsp {

namespace {

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

bool validId(const json& id) { return id.is_string() || id.is_number_integer() || id.is_number_unsigned(); }

bool offers(const json& list, const char* what) {
    if (!list.is_array()) return false;
    for (const auto& x : list)
        if (x.is_string() && x.get<std::string>() == what) return true;
    return false;
}

const json* find(const json& j, std::initializer_list<const char*> path) {
    const json* p = &j;
    for (const char* k : path) {
        if (!p->is_object()) return nullptr;
        auto it = p->find(k);
        if (it == p->end()) return nullptr;
        p = &*it;
    }
    return p;
}

// a parameter the request cannot do without
struct BadParams {
    std::string what;
};

const std::string& stringAt(const json& params, std::initializer_list<const char*> path, const char* what) {
    const json* p = find(params, path);
    if (!p || !p->is_string()) throw BadParams{std::string(what) + " missing or not a string"};
    return p->get_ref<const std::string&>();
}

long integerAt(const json& params, std::initializer_list<const char*> path, const char* what) {
    const json* p = find(params, path);
    if (!p || !(p->is_number_integer() || p->is_number_unsigned()))
        throw BadParams{std::string(what) + " missing or not an integer"};
    if (p->is_number_unsigned() && p->get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
        throw BadParams{std::string(what) + " out of range"};
    long v = p->get<long>();
    if (v < 0 || v > INT32_MAX) throw BadParams{std::string(what) + " out of range"};
    return v;
}

std::string serverVersion() {
    std::string v = pgmcVersion;
    size_t blank = v.rfind(' ');
    return blank == std::string::npos ? v : v.substr(blank + 1);
}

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

void Server::receive(const std::string& body) {
    json msg = json::parse(body, nullptr, false);
    if (msg.is_discarded()) {
        error(nullptr, parseError, "Parse error: the message is not JSON");
        return;
    }
    if (!msg.is_object()) {
        error(nullptr, invalidRequest, "Invalid request: not a JSON object");
        return;
    }
    const json* id = find(msg, {"id"});
    const json* method = find(msg, {"method"});
    if (!method) {
        // a response to a request of ours: the server sends none
        if (id && (msg.contains("result") || msg.contains("error"))) return;
        error(id && validId(*id) ? *id : json(nullptr), invalidRequest, "Invalid request: no method");
        return;
    }
    if (!method->is_string() || (id && !validId(*id))) {
        error(id && validId(*id) ? *id : json(nullptr), invalidRequest, "Invalid request");
        return;
    }
    static const json none = json::object();
    const json* params = find(msg, {"params"});
    if (params && !params->is_object() && !params->is_array()) {
        if (id) error(*id, invalidParams, "Invalid params: not an object");
        return;
    }
    const std::string& name = method->get_ref<const std::string&>();
    try {
        if (id)
            request(*id, name, params ? *params : none);
        else
            notification(name, params ? *params : none);
    } catch (const BadParams& bad) {
        if (id) error(*id, invalidParams, "Invalid params: " + bad.what);
    } catch (const json::exception& e) {
        if (id) error(*id, invalidParams, std::string("Invalid params: ") + e.what());
    } catch (const std::exception& e) {
        if (id) error(*id, internalError, std::string("Internal error: ") + e.what());
    }
}

void Server::malformed(const std::string& problem) { error(nullptr, parseError, "Parse error: " + problem); }

void Server::reply(const json& id, json result) {
    send(dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void Server::error(const json& id, int code, const std::string& message) {
    send(dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

void Server::notify(const std::string& method, json params) {
    send(dump(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

void Server::request(const json& id, const std::string& method, const json& params) {
    if (method == "initialize") {
        if (initialized) {
            error(id, invalidRequest, "Invalid request: initialize was sent before");
            return;
        }
        reply(id, initialize(params));
        initialized = true;
        return;
    }
    if (!initialized) {
        error(id, serverNotInitialized, "Server not initialized");
        return;
    }
    if (shutdownAsked) {
        error(id, invalidRequest, "Invalid request: the server is shutting down");
        return;
    }
    if (method == "shutdown") {
        shutdownAsked = true;
        reply(id, nullptr);
    } else if (method == "textDocument/hover" || method == "textDocument/definition" ||
               method == "textDocument/references" || method == "textDocument/completion") {
        reply(id, positional(method, params));
    } else if (method == "textDocument/documentSymbol") {
        const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
        int file = 0;
        auto a = answering(uri, file);
        reply(id, a ? Features(*a, encoding).documentSymbols(file) : json::array());
    } else {
        error(id, methodNotFound, "Method not found: " + method);
    }
}

void Server::notification(const std::string& method, const json& params) {
    if (method == "exit") {
        exited = true;
        return;
    }
    if (!initialized || shutdownAsked) return;   // dropped, as the protocol asks
    if (method == "textDocument/didOpen")
        open(params);
    else if (method == "textDocument/didChange")
        change(params);
    else if (method == "textDocument/didSave")
        save(params);
    else if (method == "textDocument/didClose")
        close(params);
    // "initialized", "$/..." and any other notification need nothing
}

json Server::initialize(const json& params) {
    const json* encodings = find(params, {"capabilities", "general", "positionEncodings"});
    const json* offsetEncodings = find(params, {"capabilities", "offsetEncoding"});
    json result;
    json caps;
    if (encodings && offers(*encodings, "utf-8")) {
        encoding = Encoding::utf8;
        caps["positionEncoding"] = "utf-8";
    } else if (offsetEncodings && offers(*offsetEncodings, "utf-8")) {
        encoding = Encoding::utf8;
        result["offsetEncoding"] = "utf-8";
    } else {
        caps["positionEncoding"] = "utf-16";
    }
    const json* formats = find(params, {"capabilities", "textDocument", "hover", "contentFormat"});
    markdown = formats && offers(*formats, "markdown");
    caps["textDocumentSync"] = {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}};
    caps["hoverProvider"] = true;
    caps["definitionProvider"] = true;
    caps["referencesProvider"] = true;
    caps["documentSymbolProvider"] = true;
    caps["completionProvider"] = json::object();
    result["capabilities"] = caps;
    result["serverInfo"] = {{"name", "pgmc-lsp"}, {"version", serverVersion()}};
    return result;
}

void Server::open(const json& params) {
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

void Server::change(const json& params) {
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

void Server::save(const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    auto it = documents.find(uri);
    if (it == documents.end()) return;
    const json* text = find(params, {"text"});
    if (text && text->is_string()) it->second.text = std::make_shared<const std::string>(text->get<std::string>());
    analyseDocument(uri);
}

void Server::close(const json& params) {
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

void Server::analyseDocument(const std::string& uri) {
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

std::vector<std::string> Server::includersOf(const std::string& uri) const {
    std::vector<std::string> roots;
    auto d = documents.find(uri);
    const std::string path = d == documents.end() ? "" : d->second.path;
    for (const auto& [root, rec] : records)
        if (root != uri && documents.count(root) && (rec.uris.count(uri) || (!path.empty() && rec.paths.count(path))))
            roots.push_back(root);
    return roots;
}

json Server::diagnosticsFor(const std::string& uri) const {
    json list = json::array();
    auto add = [&](const Analysis& a, bool skipMain) {
        Features f(a, encoding);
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

void Server::publishAround(const std::set<std::string>& uris, const std::string& root) {
    for (const std::string& uri : uris) {
        json list = diagnosticsFor(uri);
        auto it = published.find(uri);
        if (uri != root && it != published.end() && it->second == list) continue;
        if (uri != root && it == published.end() && list.empty()) continue;
        published[uri] = list;
        notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", list}});
    }
}

std::shared_ptr<const Analysis> Server::answering(const std::string& uri, int& file) const {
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

std::shared_ptr<const Analysis> Server::analysisFor(const std::string& uri) const {
    int file = 0;
    return answering(uri, file);
}

json Server::positional(const std::string& method, const json& params) {
    const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
    long line = integerAt(params, {"position", "line"}, "position.line");
    long character = integerAt(params, {"position", "character"}, "position.character");
    bool list = method == "textDocument/references";
    int file = 0;
    auto a = answering(uri, file);
    json nothing = list ? json::array() : json(nullptr);
    if (!a) return nothing;
    Features f(*a, encoding);
    auto at = f.locate(file, line, character);
    if (!at) return nothing;
    if (method == "textDocument/hover") return f.hover(*at, markdown);
    if (method == "textDocument/definition") return f.definition(*at);
    if (method == "textDocument/completion") return f.completion(*at);
    const json* decl = find(params, {"context", "includeDeclaration"});
    return f.references(*at, decl && decl->is_boolean() && decl->get<bool>());
}

} // namespace pgmc::lsp
