#include "lsp/server.h"

#include "driver/compiler.h"
#include "lsp/params.h"

#include <unordered_map>
#include <variant>

namespace pgmc::lsp {

namespace {

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

bool validId(const json& id) { return id.is_string() || id.is_number_integer() || id.is_number_unsigned(); }

std::string serverVersion() {
    std::string v = pgmcVersion;
    size_t blank = v.rfind(' ');
    return blank == std::string::npos ? v : v.substr(blank + 1);
}

} // namespace

// How a method is handled: by the server itself (the life cycle), by the
// workspace (the document notifications), or by Features on the analysis
// that answers for a document, or for a position in it.
using LifeRequest = json (Server::*)(const json& params);
using LifeNotification = void (Server::*)(const json& params);
using DocumentSync = void (Workspace::*)(const json& params);
using DocumentQuery = json (Features::*)(int file, const json& params) const;
using PositionQuery = json (Features::*)(const At& at, const json& params) const;
using Handler = std::variant<LifeRequest, LifeNotification, DocumentSync, DocumentQuery, PositionQuery>;

// a request refused with an error of the protocol
struct Refused {
    int code;
    std::string message;
};

enum class Params {
    none,     // takes none: absent and null are accepted, anything given is ignored
    object,   // the members the handler reads
};

struct Server::Method {
    const char* name;
    Handler handler;
    Params params;
    bool beforeInitialize;   // answered before initialize and after shutdown
    const char* capability;  // the ServerCapabilities member it needs, or null
    json advertised;         // that member's value
    json nothing;            // a query's answer where no analysis covers the place
    bool notification() const {
        return std::holds_alternative<LifeNotification>(handler) || std::holds_alternative<DocumentSync>(handler);
    }
};

// The dispatch table: every method the server knows, once.
//
// To add a method, add one row and write its handler in the file of its
// family: a Features member `json f(int file, const json& params) const`
// for a request about a document, `json f(const At& at, const json&
// params) const` for one at a position. The dispatch finds the analysis,
// the file and the position, refuses missing or mistyped ones as Invalid
// params, and answers the row's `nothing` where no analysis covers the
// place; initialize advertises the row's capability. The families:
//   places.cpp      places, ranges and diagnostics
//   navigation.cpp  hover, definition, references, symbols, highlights
//   completion.cpp  completion
//   signatures.cpp  signature help
//   edits.cpp       rename and code actions
//   tokens.cpp      semantic tokens, folding and selection ranges
// A request about every document (workspace/symbol) is a Server member
// that asks each analysis. A notification of the document's life goes to
// Workspace. The columns:
// method, handler, params, answered before initialize, capability, its
// value in initialize's reply, the answer where no analysis covers the place.
const std::vector<Server::Method>& Server::methods() {
    static const std::vector<Method> table = {
        {"initialize", &Server::initialize, Params::object, true, nullptr, nullptr, nullptr},
        {"initialized", &Server::initializedNote, Params::none, false, nullptr, nullptr, nullptr},
        {"shutdown", &Server::shutdown, Params::none, false, nullptr, nullptr, nullptr},
        {"exit", &Server::exit, Params::none, true, nullptr, nullptr, nullptr},
        {"textDocument/didOpen", &Workspace::open, Params::object, false, "textDocumentSync",
         {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}, nullptr},
        {"textDocument/didChange", &Workspace::change, Params::object, false, nullptr, nullptr, nullptr},
        {"textDocument/didSave", &Workspace::save, Params::object, false, nullptr, nullptr, nullptr},
        {"textDocument/didClose", &Workspace::close, Params::object, false, nullptr, nullptr, nullptr},
        {"workspace/didChangeWatchedFiles", &Workspace::watched, Params::object, false, nullptr, nullptr, nullptr},
        {"textDocument/hover", &Features::hover, Params::object, false, "hoverProvider", true, nullptr},
        {"textDocument/definition", &Features::definition, Params::object, false, "definitionProvider", true,
         nullptr},
        {"textDocument/references", &Features::references, Params::object, false, "referencesProvider", true,
         json::array()},
        {"textDocument/documentSymbol", &Features::documentSymbols, Params::object, false,
         "documentSymbolProvider", true, json::array()},
        {"textDocument/completion", &Features::completion, Params::object, false, "completionProvider",
         json::object(), nullptr},
        {"textDocument/signatureHelp", &Features::signatureHelp, Params::object, false, "signatureHelpProvider",
         {{"triggerCharacters", {"(", ","}}}, nullptr},
        {"textDocument/documentHighlight", &Features::documentHighlight, Params::object, false,
         "documentHighlightProvider", true, json::array()},
        {"textDocument/prepareRename", &Features::prepareRename, Params::object, false, nullptr, nullptr, nullptr},
        {"textDocument/rename", &Features::rename, Params::object, false, "renameProvider",
         {{"prepareProvider", true}}, nullptr},
        {"textDocument/codeAction", &Features::codeActions, Params::object, false, "codeActionProvider",
         {{"codeActionKinds", {"quickfix"}}}, json::array()},
        {"textDocument/semanticTokens/full", &Features::semanticTokens, Params::object, false,
         "semanticTokensProvider", {{"legend", Features::semanticTokensLegend()}, {"full", true}},
         {{"data", json::array()}}},
        {"textDocument/foldingRange", &Features::foldingRanges, Params::object, false, "foldingRangeProvider",
         true, json::array()},
        {"textDocument/selectionRange", &Features::selectionRanges, Params::object, false,
         "selectionRangeProvider", true, json::array()},
        {"textDocument/formatting", &Features::formatting, Params::object, false, "documentFormattingProvider",
         true, json::array()},
        {"workspace/symbol", &Server::workspaceSymbols, Params::object, false, "workspaceSymbolProvider", true,
         nullptr},
    };
    return table;
}

const Server::Method* Server::method(const std::string& name) {
    static const std::unordered_map<std::string, const Method*> byName = [] {
        std::unordered_map<std::string, const Method*> m;
        for (const Method& row : methods()) m[row.name] = &row;
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

Server::Server(Send sender)
    : send(std::move(sender)), workspace([this](const std::string& uri, json diagnostics) {
          notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", std::move(diagnostics)}});
      }) {}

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
    const json* name = find(msg, {"method"});
    if (!name) {
        // a response to a request of ours: the server sends none
        if (id && (msg.contains("result") || msg.contains("error"))) return;
        error(id && validId(*id) ? *id : json(nullptr), invalidRequest, "Invalid request: no method");
        return;
    }
    if (!name->is_string() || (id && !validId(*id))) {
        error(id && validId(*id) ? *id : json(nullptr), invalidRequest, "Invalid request");
        return;
    }
    const std::string& called = name->get_ref<const std::string&>();
    const Method* m = method(called);
    static const json none = json::object();
    const json* params = find(msg, {"params"});
    if (params && params->is_null() && m && m->params == Params::none) params = nullptr;
    if (params && !params->is_object() && !params->is_array()) {
        if (id) error(*id, invalidParams, "Invalid params: not an object");
        return;
    }
    if (!id) {
        // before initialize and after shutdown a notification is dropped,
        // as the protocol asks; "$/..." and any other need nothing
        if (m && m->notification() && (m->beforeInitialize || (initialized && !shutdownAsked)))
            run(*m, nullptr, params ? *params : none);
        return;
    }
    if (!(m && m->beforeInitialize)) {
        if (!initialized) return error(*id, serverNotInitialized, "Server not initialized");
        if (shutdownAsked) return error(*id, invalidRequest, "Invalid request: the server is shutting down");
    }
    if (!m || m->notification()) return error(*id, methodNotFound, "Method not found: " + called);
    run(*m, id, params ? *params : none);
}

void Server::run(const Method& m, const json* id, const json& params) {
    try {
        dispatch(m, id, params);
    } catch (const Refused& r) {
        if (id) error(*id, r.code, r.message);
    } catch (const RequestFailed& failed) {
        if (id) error(*id, requestFailed, failed.message);
    } catch (const BadParams& bad) {
        if (id) error(*id, invalidParams, "Invalid params: " + bad.what);
    } catch (const json::exception& e) {
        if (id) error(*id, invalidParams, std::string("Invalid params: ") + e.what());
    } catch (const std::exception& e) {
        if (id) error(*id, internalError, std::string("Internal error: ") + e.what());
    }
}

void Server::dispatch(const Method& m, const json* id, const json& params) {
    struct Visit {
        Server& s;
        const Method& m;
        const json* id;
        const json& params;
        void operator()(LifeRequest h) const {
            if (id && h) s.reply(*id, (s.*h)(params));
        }
        void operator()(LifeNotification h) const {
            if (!id && h) (s.*h)(params);
        }
        void operator()(DocumentSync h) const {
            if (!id) (s.workspace.*h)(params);
        }
        void operator()(DocumentQuery h) const {
            const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
            int file = 0;
            auto a = s.workspace.answering(uri, file);
            s.reply(*id, a ? (Features(*a, s.client).*h)(file, params) : m.nothing);
        }
        void operator()(PositionQuery h) const {
            const std::string& uri = stringAt(params, {"textDocument", "uri"}, "textDocument.uri");
            long line = integerAt(params, {"position", "line"}, "position.line");
            long character = integerAt(params, {"position", "character"}, "position.character");
            int file = 0;
            auto a = s.workspace.answering(uri, file);
            if (!a) return s.reply(*id, m.nothing);
            Features f(*a, s.client);
            // a place the newest analysis did not reach has no answer
            auto at = f.locate(file, line, character);
            s.reply(*id, at && a->reached(file, at->offset) ? (f.*h)(*at, params) : m.nothing);
        }
    };
    std::visit(Visit{*this, m, id, params}, m.handler);

}

void Server::malformed(const std::string& problem) { error(nullptr, parseError, "Parse error: " + problem); }

void Server::reply(const json& id, json result) {
    send(dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void Server::error(const json& id, int code, const std::string& message) {
    send(dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

void Server::notify(const std::string& name, json params) {
    send(dump(json{{"jsonrpc", "2.0"}, {"method", name}, {"params", std::move(params)}}));
}

json Server::initialize(const json& params) {
    if (initialized) throw Refused{invalidRequest, "Invalid request: initialize was sent before"};
    const json* encodings = find(params, {"capabilities", "general", "positionEncodings"});
    const json* offsetEncodings = find(params, {"capabilities", "offsetEncoding"});
    json result;
    json caps;
    if (encodings && offers(*encodings, "utf-8")) {
        client.encoding = Encoding::utf8;
        caps["positionEncoding"] = "utf-8";
    } else if (offsetEncodings && offers(*offsetEncodings, "utf-8")) {
        client.encoding = Encoding::utf8;
        result["offsetEncoding"] = "utf-8";
    } else {
        caps["positionEncoding"] = "utf-16";
    }
    // the bytes of the sources, when the client says; else as each file holds them
    const json* coding = find(params, {"initializationOptions", "encoding"});
    if (coding && coding->is_string()) {
        std::string c = coding->get<std::string>();
        for (char& ch : c) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        if (c == "utf-8" || c == "utf8") workspace.sources = Coding::utf8;
        if (c == "iso-8859-1" || c == "iso8859-1" || c == "latin1" || c == "latin-1") workspace.sources = Coding::latin1;
    }
    workspace.encoding = client.encoding;
    watchOffered = flagAt(params, {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"});
    const json* formats = find(params, {"capabilities", "textDocument", "hover", "contentFormat"});
    client.markdown = formats && offers(*formats, "markdown");
    for (const Method& m : methods())
        if (m.capability) caps[m.capability] = m.advertised;
    result["capabilities"] = caps;
    result["serverInfo"] = {{"name", "pgmc-lsp"}, {"version", serverVersion()}};
    initialized = true;
    return result;
}

void Server::watch(const std::string& id, const std::string& pattern) {
    json watchers = json::array({{{"globPattern", pattern}}});
    send(dump(json{{"jsonrpc", "2.0"},
                   {"id", id},
                   {"method", "client/registerCapability"},
                   {"params",
                    {{"registrations",
                      json::array({{{"id", id},
                                    {"method", "workspace/didChangeWatchedFiles"},
                                    {"registerOptions", {{"watchers", watchers}}}}})}}}}));
}

void Server::initializedNote(const json&) {
    // the sources and include files the editor has not open are watched
    // where it can: those named as sources and include files usually are,
    // and any other include file once it has been read (a pattern for
    // every file would make a client walk every file of the folder)
    if (!watchOffered) return;
    watch("watch-files", Workspace::watchedByName);
    workspace.includeSeen = [this](const std::string& path) {
        watch("watch-include-" + std::to_string(++includeWatches), path);
    };
}

json Server::shutdown(const json&) {
    shutdownAsked = true;
    return nullptr;
}

void Server::exit(const json&) { exited = true; }

std::shared_ptr<const Analysis> Server::analysisFor(const std::string& uri) {
    int file = 0;
    return workspace.answering(uri, file);
}

} // namespace pgmc::lsp
