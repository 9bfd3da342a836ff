// A language server in process, driven by scripted JSON-RPC messages.
#pragma once

#include "lsp/framing.h"
#include "lsp/server.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace pgmc::lsp::test {

using json = nlohmann::json;

class Session {
public:
    Session();

    // Sends a request and returns its reply (null when none came).
    json request(const std::string& method, json params = json::object());
    void notify(const std::string& method, json params = json::object());
    // One message's content, as it came (it may be anything).
    void receive(const std::string& body) { server.receive(body); }
    // Bytes of the base protocol, headers and all, read as pgmc-lsp reads
    // its standard input; false when the server asked to end.
    bool stream(const std::string& bytes, size_t limit = maxMessageSize);

    // initialize (with the client capabilities given) and initialized
    json start(json capabilities = json::object());
    void open(const std::string& uri, const std::string& text);
    void change(const std::string& uri, const std::string& text);

    // The latest diagnostics published for the URI (null when none were).
    json diagnostics(const std::string& uri) const;
    json hover(const std::string& uri, int line, int character);
    json at(const std::string& method, const std::string& uri, int line, int character,
            json extra = json::object());

    std::vector<json> sent;   // everything the server sent, in order
    Server server;

private:
    int nextId = 1;
};

// The messages of a stream of framed output, parsed.
std::vector<json> unframe(const std::string& bytes);

} // namespace pgmc::lsp::test
