// The language server's protocol: JSON-RPC messages in, replies and
// notifications out, each method dispatched through one table to its
// handler. What the answers say is worked out elsewhere: the documents and
// their analyses in Workspace, the answers from one analysis in Features.
#pragma once

#include "lsp/features.h"
#include "lsp/workspace.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    requestFailed = -32803,
};

class Server {
public:
    using Send = std::function<void(const std::string& body)>;
    explicit Server(Send sender);

    // One message's content.
    void receive(const std::string& body);
    // A message whose framing could not be read.
    void malformed(const std::string& problem);
    // No message is waiting: the documents changed are analysed now.
    void idle() { workspace.flush(); }
    // analyses made so far
    long analysesRun() const { return workspace.analysesRun(); }

    bool finished() const { return exited; }
    // 0 after shutdown then exit, 1 for an exit without shutdown
    int exitStatus() const { return shutdownAsked ? 0 : 1; }

    // The analysis that answers for a document, null when none does.
    std::shared_ptr<const Analysis> analysisFor(const std::string& uri);

    struct Method;   // a row of the dispatch table (server.cpp)

private:
    static const std::vector<Method>& methods();
    static const Method* method(const std::string& name);
    // runs the handler, answering a request's failure with an error
    void run(const Method& m, const json* id, const json& params);
    void dispatch(const Method& m, const json* id, const json& params);

    // the methods of the protocol's life cycle
    json initialize(const json& params);
    void initializedNote(const json& params);
    json shutdown(const json& params);
    void exit(const json& params);
    // workspace/symbol, over every analysis (navigation.cpp)
    json workspaceSymbols(const json& params);

    void reply(const json& id, json result);
    void error(const json& id, int code, const std::string& message);
    void notify(const std::string& method, json params);
    // asks the client to watch the files of the glob pattern
    void watch(const std::string& id, const std::string& pattern);

    Send send;
    bool initialized = false, shutdownAsked = false, exited = false;
    bool watchOffered = false;   // the client registers file watchers on request
    long includeWatches = 0;
    ClientOptions client;
    Workspace workspace;
};

} // namespace pgmc::lsp
