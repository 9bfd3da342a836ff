// The documents the editor has open, each analysed on open, change and
// save, and the diagnostics published for them and the files they include.
#pragma once

#include "lsp/analysis.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pgmc::lsp {

using json = nlohmann::json;

class Workspace {
public:
    // Called with a URI and the diagnostics it now has, as the protocol
    // publishes them.
    using Publish = std::function<void(const std::string& uri, json diagnostics)>;
    explicit Workspace(Publish publisher) : publish(std::move(publisher)) {}

    // How the client counts characters; set by initialize.
    Encoding encoding = Encoding::utf16;

    // textDocument/didOpen, didChange, didSave, didClose
    void open(const json& params);
    void change(const json& params);
    void save(const json& params);
    void close(const json& params);

    // The analysis that answers for positions in `uri` and the index of
    // that file in it; null when none does.
    std::shared_ptr<const Analysis> answering(const std::string& uri, int& file) const;
    // The analysis that answers for each open document, the files it
    // includes with it.
    std::vector<std::shared_ptr<const Analysis>> analyses() const;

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
    void analyseDocument(const std::string& uri);
    void publishAround(const std::set<std::string>& uris, const std::string& root);
    json diagnosticsFor(const std::string& uri) const;

    Publish publish;
    std::map<std::string, Document> documents;
    std::map<std::string, std::string> openPaths;   // path -> URI of an open document
    std::map<std::string, Record> records;
    std::map<std::string, json> published;
};

} // namespace pgmc::lsp
