// The language server: JSON-RPC messages in, replies and notifications
// out, documents kept as the editor sends them, each analysed on open,
// change and save.
#pragma once

#include "lsp/analysis.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace pgmc::lsp {

using json = nlohmann::json;

// JSON-RPC and protocol error codes
enum ErrorCode {
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    internalError = -32603,
    serverNotInitialized = -32002,
};

class Server {
public:
    using Send = std::function<void(const std::string& body)>;
    explicit Server(Send sender) : send(std::move(sender)) {}

    // One message's content.
    void receive(const std::string& body);
    // A message whose framing could not be read.
    void malformed(const std::string& problem);

    bool finished() const { return exited; }
    // 0 after shutdown then exit, 1 for an exit without shutdown
    int exitStatus() const { return shutdownAsked ? 0 : 1; }

    // The analysis that answers for a document, null when none does.
    std::shared_ptr<const Analysis> analysisFor(const std::string& uri) const;

private:
    struct Document {
        std::string path;   // empty for a URI that names no file
        Text text;
    };
    struct Record {
        std::shared_ptr<Analysis> latest;   // diagnostics
        std::shared_ptr<Analysis> good;     // the last one without a fatal stop
        std::set<std::string> uris;         // the files the latest one read
        std::set<std::string> paths;        // and those of them on disk
    };
    // the roots whose latest analysis read the document at `uri`
    std::vector<std::string> includersOf(const std::string& uri) const;

    void request(const json& id, const std::string& method, const json& params);
    void notification(const std::string& method, const json& params);
    json initialize(const json& params);
    void reply(const json& id, json result);
    void error(const json& id, int code, const std::string& message);
    void notify(const std::string& method, json params);

    void open(const json& params);
    void change(const json& params);
    void save(const json& params);
    void close(const json& params);
    void analyseDocument(const std::string& uri);
    void publishAround(const std::set<std::string>& uris, const std::string& root);
    json diagnosticsFor(const std::string& uri) const;

    // the analysis and file that hold positions in `uri`
    std::shared_ptr<const Analysis> answering(const std::string& uri, int& file) const;
    json positional(const std::string& method, const json& params);

    Send send;
    bool initialized = false, shutdownAsked = false, exited = false;
    Encoding encoding = Encoding::utf16;
    bool markdown = false;
    std::map<std::string, Document> documents;
    std::map<std::string, std::string> openPaths;   // path -> URI of an open document
    std::map<std::string, Record> records;
    std::map<std::string, json> published;
};

} // namespace pgmc::lsp
