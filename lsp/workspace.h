// The documents the editor has open, each analysed on open, change and
// save, and the diagnostics published for them and the files they include.
#pragma once

#include "lsp/analysis.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

    // Called with the path of each include file read that the watch of
    // sources and include files by name (watchedByName) does not cover,
    // once; null: none is told.
    std::function<void(const std::string& path)> includeSeen;
    static const char* const watchedByName;

    // How the client counts characters, and what the compiler's bytes stand
    // for when the client says (initializationOptions.encoding); set by
    // initialize. Unset, a file's bytes are those it holds on disk: UTF-8
    // unless they are not valid UTF-8 (then ISO 8859-1), UTF-8 for a
    // buffer not saved yet.
    Encoding encoding = Encoding::utf16;
    std::optional<Coding> sources;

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
        Coding coding = Coding::utf8;   // what they stand for
        // the characters of the text its coding cannot hold: offset, bytes
        std::vector<std::pair<size_t, size_t>> unheld;
    };
    void setText(Document& d, Text text) const;
    // the coding of the file at `path` as it is on disk
    Coding codingOnDisk(const std::string& path) const;
    Codings codings(const Document& d) const;
    Codings diskCodings(const std::string& bytes) const;   // of a program read from disk
    // a warning for each character of the editor's text the file cannot hold
    void addUnheld(const Document& d, json& list) const;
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
    // The program whose analysis answers for the include file at `uri`:
    // of those that read it, the open one whose text was opened or changed
    // last, else the first by URI; empty for none.
    std::string answeringRoot(const std::string& uri) const;
    std::set<std::string> seenIncludes;
    std::set<std::string> closedPrograms;    // hidden ones the editor had open: no reports of their own
    std::map<std::string, long> touchedAt;   // by URI: when opened or changed last
    long touches = 0;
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
