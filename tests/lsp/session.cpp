/*
 * Runs a language server inside the test process and keeps each message it sends, parsed, in sent.
 * Calls are built as JSON-RPC objects and handed to the server, and replies and diagnostics are
 * then looked up in that record. The protocol wants initialize first, so start comes before open,
 * change and hover.
 */
#include "tests/lsp/session.h"

#include "lsp/framing.h"

#include <sstream>

namespace pgmc::lsp::test {

// The callback holds this, so a Session must stay where it was built; sent is declared before
// server and so exists first.
Session::Session() : server([this](const std::string& body) { sent.push_back(json::parse(body)); }) {}

// Searches from the messages sent during this call on, so a reply that comes later gives null.
json Session::request(const std::string& method, json params) {
    int id = nextId++;
    size_t before = sent.size();
    server.receive(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
    for (size_t i = before; i < sent.size(); ++i)
        if (sent[i].contains("id") && sent[i]["id"] == id) return sent[i];
    return nullptr;
}

void Session::notify(const std::string& method, json params) {
    server.receive(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
    server.idle();   // as when no message follows at once
}

// finished is asked before each read, so bytes behind the message that ended the server stay
// unread.
bool Session::stream(const std::string& bytes, size_t limit) {
    std::istringstream in(bytes);
    MessageReader reader(in, limit);
    std::string body, problem;
    while (!server.finished()) {
        auto r = reader.next(body, problem);
        if (r == MessageReader::end) {
            server.idle();
            return true;
        }
        if (r == MessageReader::malformed)
            server.malformed(problem);
        else
            server.receive(body);
    }
    return false;
}

json Session::start(json capabilities) {
    json reply = request("initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", capabilities}});
    notify("initialized");
    return reply;
}

void Session::open(const std::string& uri, const std::string& text) {
    notify("textDocument/didOpen",
           {{"textDocument", {{"uri", uri}, {"languageId", "pgm"}, {"version", 1}, {"text", text}}}});
}

void Session::change(const std::string& uri, const std::string& text) {
    notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", json::array({{{"text", text}}})}});
}

// Goes from the newest message back. An empty array means that a publication held no diagnostics,
// null that none came.
json Session::diagnostics(const std::string& uri) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
        if (it->value("method", "") == "textDocument/publishDiagnostics" && (*it)["params"]["uri"] == uri)
            return (*it)["params"]["diagnostics"];
    return nullptr;
}

json Session::at(const std::string& method, const std::string& uri, int line, int character, json extra) {
    json params{{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
    for (auto& [k, v] : extra.items()) params[k] = v;
    return request(method, params);
}

json Session::hover(const std::string& uri, int line, int character) {
    return at("textDocument/hover", uri, line, character);
}

std::vector<json> unframe(const std::string& bytes) {
    std::istringstream in(bytes);
    MessageReader reader(in);
    std::vector<json> out;
    std::string body, problem;
    while (reader.next(body, problem) == MessageReader::message) out.push_back(json::parse(body));
    return out;
}

} // namespace pgmc::lsp::test
