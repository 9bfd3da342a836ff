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

    // How the client counts characters and what the compiler's bytes stand
    // for; set by initialize.
    Encoding encoding = Encoding::utf16;
    Coding sources = Coding::latin1;

    // textDocument/didOpen, didChange, didSave: the text is taken, its
    // analysis waits for flush(), so that of a burst of changes only the
    // newest text is compiled; didClose
    void open(const json& params);
    void change(const json& params);
    void save(const json& params);
    void close(const json& params);
    // workspace/didChangeWatchedFiles: the programs that read a file that
    // changed on disk are analysed again
    void watched(const json& params);

    // Analyses the documents whose text changed since their last analysis,
    // and publishes their diagnostics: before any answer, and whenever no
    // message is waiting.
    void flush();
    long analysesRun() const { return analyses; }

    // The analysis that answers for positions in `uri` and the index of
    // that file in it; null when none does. (The workspace is flushed.)
    std::shared_ptr<const Analysis> answering(const std::string& uri, int& file);
    // The analysis that answers for each open document, the files it
    // includes with it. (The workspace is flushed.)
    std::vector<std::shared_ptr<const Analysis>> everyAnalysis();

private:
    struct Document {
        std::string path;   // empty for a URI that names no file
        Text text;          // as the editor sent it (UTF-8)
        Text compiled;      // the bytes the compiler reads
    };
    void setText(Document& d, Text text) const;
    // the programs (open or read for an include file) that read `path` from disk
    void rereadFrom(const std::string& path);
    struct Record {
        std::shared_ptr<Analysis> latest;   // of the newest text
        std::set<std::string> uris;         // the files the latest one read
        std::set<std::string> paths;        // and those of them on disk
        std::string note;                   // said instead of an analysis's reports
    };
    // A program on disk, not open, read for an include file that is: by
    // URI, its path.
    std::map<std::string, std::string> hidden;
    // the program in the directory of the document at `uri` whose analysis
    // reads it, analysed into `found`; empty when there is none
    std::string programIncluding(const std::string& uri, std::shared_ptr<Analysis>& found);
    void record(const std::string& root, std::shared_ptr<Analysis> a, std::set<std::string>& touched);
    // the roots whose latest analysis read the document at `uri`
    std::vector<std::string> includersOf(const std::string& uri) const;
    void analyseDocument(const std::string& uri);
    void publishAround(const std::set<std::string>& uris, const std::string& root);
    json diagnosticsFor(const std::string& uri) const;

    Publish publish;
    std::set<std::string> pending;   // documents whose text is newer than their analysis
    long analyses = 0;
    std::map<std::string, Document> documents;
    std::map<std::string, std::string> openPaths;   // path -> URI of an open document
    std::map<std::string, Record> records;
    std::map<std::string, json> published;
};

} // namespace pgmc::lsp
