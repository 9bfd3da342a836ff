// The playground's entry into the compiler, built for WebAssembly (and
// natively for the benchmark, which times both builds through it): the
// page's files are held in memory, one run of pgmc in batch mode compiles
// them with a listing, and pgmdis lists the object file. What a run gives
// goes back to the page as one JSON text; the output files' bytes are read
// from memory as they are.

#include "base/errors.h"
#include "base/observer.h"
#include "codegen/code.h"
#include "driver/compiler.h"
#if __has_include("driver/explain.h")
#include "driver/explain.h"
#endif
#include "pgmdis/tool.h"
#include "pgmfmt/format.h"
#include "platform/memory.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE   // the native build of the benchmark's timer
#endif

namespace pgmc::playground {

namespace {

// The page's files, by the names the compiler opens them with: NAME.src,
// include files as their directives name them.
std::map<std::string, std::string> inputs;
// What the last run wrote, by name.
std::map<std::string, std::string> outputs;

// One read of a line by the compiler's reader; each gives one entry of the
// listing, except a read that finds an include file's end.
struct LineRead {
    int file;           // index into the run's list of files opened
    long line;          // counted from 1 within that file
    size_t length;      // characters listed: up to the first NUL
    bool got;           // false: the file had no more lines
    uint16_t codeAt;    // the code address when the line was read
};

// A report, its texts by their index in the run's tables: a program with
// an error on every line gives hundreds of thousands of them, every one
// listed.
struct Problem {
    int number;         // 0 for a fatal stop or a warning
    int kind;           // kindError, kindWarning, kindFatal
    int message;        // index into Run::messages
    int file;           // index into Run::problemFiles
    long line, column;  // column: the byte of the line, as batch mode counts
};

enum { kindError, kindWarning, kindFatal };

struct Run {
    std::vector<std::string> files;   // names in the order first opened
    std::vector<LineRead> reads;
    std::vector<Problem> problems;
    std::vector<std::string> messages, problemFiles;
    std::map<std::string, int> messageIndex, problemFileIndex;
    std::string stdoutText, stderrText, consoleText;
    int status = 0;
    double milliseconds = 0;
};

Run run;

// Gives every text of the console to the page: standard output and standard
// error apart, and both together in the order they were written.
class PageConsole : public Console {
public:
    void clearScreen() override {}
    void moveTo(int, int) override {}
    void out(const char* text, size_t n) override {
        run.stdoutText.append(text, n);
        run.consoleText.append(text, n);
    }
    void err(const char* text, size_t n) override {
        run.stderrText.append(text, n);
        run.consoleText.append(text, n);
    }
    int readKey() override { return -1; }   // batch mode never asks
    bool readLine(char*, int) override { return false; }
};

// A file of the page being read; notes each line read.
class PageTextIn : public TextIn {
public:
    PageTextIn(const std::string& text, int fileIndex)
        : reader(std::string_view(text), static_cast<uint64_t>(fileIndex) + 1, MemoryTextIn::InPlace{}), file(fileIndex) {}

    size_t readLine(char* buf, int max) override {
        size_t n = reader.readLine(buf, max);
        lastTextLength = reader.textLength();
        run.reads.push_back({file, line, lastTextLength, n > 0, codePos});
        if (n > 0 && buf[n - 1] == '\n') ++line;
        return n;
    }
    void identity(uint64_t& dev, uint64_t& ino) const override { reader.identity(dev, ino); }
    size_t lineOffset() const override { return reader.lineOffset(); }
    size_t lineBytes() const override { return reader.lineBytes(); }

private:
    MemoryTextIn reader;
    int file;
    long line = 1;
};

class PageTextOut : public TextOut {
public:
    explicit PageTextOut(std::string& into) : text(into) {}
    void write(const char* p, size_t n) override { text.append(p, n); }

private:
    std::string& text;
};

class PageBinaryOut : public BinaryOut {
public:
    explicit PageBinaryOut(std::string& into) : bytes(into) {}
    size_t write(const uint8_t* p, size_t n) override {
        bytes.append(reinterpret_cast<const char*>(p), n);
        return n;
    }

private:
    std::string& bytes;
};

class PageFiles : public FileSystem {
public:
    std::unique_ptr<TextIn> openText(const std::string& name) override {
        auto it = inputs.find(name);
        if (it == inputs.end()) return nullptr;
        int index = 0;
        while (index < static_cast<int>(run.files.size()) && run.files[static_cast<size_t>(index)] != name)
            ++index;
        if (index == static_cast<int>(run.files.size())) run.files.push_back(name);
        return std::make_unique<PageTextIn>(it->second, index);
    }
    std::unique_ptr<TextOut> createText(const std::string& name) override {
        std::string& text = outputs[name];
        text.clear();
        return std::make_unique<PageTextOut>(text);
    }
    std::unique_ptr<BinaryOut> createBinary(const std::string& name) override {
        std::string& bytes = outputs[name];
        bytes.clear();
        return std::make_unique<PageBinaryOut>(bytes);
    }
    bool removeFile(const std::string& name) override { return outputs.erase(name) > 0; }
};

class PageObserver : public CompilerObserver {
public:
    void errorReported(int number, const SourcePlace& at) override {
        const char* text = errorText(number);
        add(number, kindError, text ? text : "Unknown error " + std::to_string(number), at);
    }
    void fatalStopped(const std::string& message, const SourcePlace& at) override {
        add(0, kindFatal, message, at);
    }
    void warningReported(const std::string& message, const SourcePlace& at) override {
        add(0, kindWarning, message, at);
    }
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int, int, const SourcePlace&) override {}
    void runEnded() override {}

private:
    static int indexOf(const std::string& text, std::vector<std::string>& table, std::map<std::string, int>& index) {
        auto it = index.find(text);
        if (it != index.end()) return it->second;
        table.push_back(text);
        return index[text] = static_cast<int>(table.size()) - 1;
    }
    static void add(int number, int kind, const std::string& message, const SourcePlace& at) {
        run.problems.push_back({number, kind, indexOf(message, run.messages, run.messageIndex),
                                indexOf(at.file ? *at.file : "", run.problemFiles, run.problemFileIndex),
                                at.line, at.column});
    }
};

// The explanation of an error number from the compiler's error index, for
// the page's list and marks; empty where the index has no entry (or the
// compiler carries no index).
// A fatal stop's entry is the one whose title is its message.
#if __has_include("driver/explain.h")
const ErrorIndexEntry* entryOf(int number, const std::string& message) {
    if (number > 0) return errorIndexEntry(number);
    std::string title = message;
    for (int i = 0; i < errorIndexCount; ++i)
        if (errorIndexEntries[i].number == 0 && (title == errorIndexEntries[i].title ||
                                                 title + "." == errorIndexEntries[i].title))
            return &errorIndexEntries[i];
    return nullptr;
}
std::string explanationOf(int number, const std::string& message) {
    const ErrorIndexEntry* e = entryOf(number, message);
    return e ? e->text : "";
}
std::string anchorOf(int number, const std::string& message) {
    const ErrorIndexEntry* e = entryOf(number, message);
    return e ? errorIndexAnchor(*e) : "";
}
#else
std::string explanationOf(int, const std::string&) { return ""; }
std::string anchorOf(int, const std::string&) { return ""; }
#endif

// A JSON string of s: runs of characters that need no escape are copied
// whole (the console of a program with an error on every line is tens of
// megabytes).
void appendJson(std::string& out, const std::string& s) {
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s, plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        }
        }
    }
    out.append(s, plain, s.size() - plain);   // UTF-8 as the page gave it
    out += '"';
}

// n in decimal after out.
void appendNumber(std::string& out, long n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

// The listing's entries in the order the lines were read, each with the
// code address the listing shows for it and the line of the listing file it
// stands on: [file, line, address, listing line] for each. Each read of a
// line gives one entry of "%6u  " and the line's text, but a read that finds
// an include file's end. An entry that does not stand where the reads say,
// or shows another address than the one the read found, means the page
// would link the wrong bytes: then it links none.
std::string lineAddresses(const std::string& listing) {
    std::string out = "[";
    size_t at = 0, counted = 0;
    long listingLine = 0;
    for (const LineRead& r : run.reads) {
        if (!r.got && r.file != 0) continue;
        if (at + 8 > listing.size() || listing[at + 6] != ' ' || listing[at + 7] != ' ') return "[]";
        unsigned address = 0;
        bool digits = false;
        for (size_t k = at; k < at + 6; ++k) {
            char c = listing[k];
            if (c >= '0' && c <= '9') {
                address = address * 10 + static_cast<unsigned>(c - '0');
                digits = true;
            } else if (c != ' ' || digits) {
                return "[]";
            }
        }
        if (!digits || address != r.codeAt) return "[]";
        for (; counted < at; ++counted)
            if (listing[counted] == '\n') ++listingLine;
        at += 8 + (r.got ? r.length : 0);
        if (out.size() > 1) out += ",";
        char entry[96];
        snprintf(entry, sizeof entry, "[%d,%ld,%u,%ld]", r.file, r.line, address, listingLine);
        out += entry;
    }
    return out + "]";
}

std::string baseName(const std::string& name) {
    std::string base = name;
    size_t slash = base.rfind('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    return base;
}

// pgmdis on the object file as the page's file system holds it (the
// run-time library's memory file system: pgmdis reads with stdio).
void disassemble(const std::string& objectName, const std::string& bytes, std::string& out, std::string& err) {
    FILE* f = fopen(objectName.c_str(), "wb");
    if (f == nullptr) {
        err = "pgmdis: cannot open " + objectName + "\n";
        return;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    dis::runPgmdis({objectName}, out, err);
    remove(objectName.c_str());
}

// Standard output and standard error apart are for their last lines (a
// fatal stop's message); the console, which holds both, is given whole. Of
// a text of megabytes (an error on every line) the lines of its last 4 KB.
std::string lastLines(const std::string& text) {
    const size_t most = 1 << 20, tail = 4096;
    if (text.size() <= most) return text;
    size_t from = text.find('\n', text.size() - tail);
    return from == std::string::npos ? std::string() : text.substr(from + 1);
}

std::string resultJson(const std::string& program) {
    std::string objectName = baseName(program) + ".pgm";
    std::string listName = program;
    size_t dot = listName.rfind('.');
    size_t slash = listName.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) listName.erase(dot);
    listName += ".lst";

    std::string j = "{\"status\":" + std::to_string(run.status);
    j += ",\"milliseconds\":" + std::to_string(run.milliseconds);
    j += ",\"files\":[";
    for (size_t i = 0; i < run.files.size(); ++i) {
        if (i) j += ",";
        appendJson(j, run.files[i]);
    }
    // the reports as six numbers each: number, kind, message, file, line,
    // column; the texts once each, and the index's entry of each number
    // and message
    j += "],\"problemCount\":" + std::to_string(run.problems.size());
    j += ",\"problems\":[";
    std::set<std::pair<int, int>> explained;
    j.reserve(j.size() + run.problems.size() * 24);
    for (size_t i = 0; i < run.problems.size(); ++i) {
        const Problem& p = run.problems[i];
        for (long x : {long{p.number}, long{p.kind}, long{p.message}, long{p.file}, p.line, p.column}) {
            if (j.back() != '[') j += ',';
            appendNumber(j, x);
        }
        explained.insert({p.number, p.number > 0 ? 0 : p.message});
    }
    j += "],\"messages\":[";
    for (size_t i = 0; i < run.messages.size(); ++i) {
        if (i) j += ",";
        appendJson(j, run.messages[i]);
    }
    j += "],\"problemFiles\":[";
    for (size_t i = 0; i < run.problemFiles.size(); ++i) {
        if (i) j += ",";
        appendJson(j, run.problemFiles[i]);
    }
    // [number, message index (fatal stops and warnings), anchor, text]
    j += "],\"explanations\":[";
    bool firstEntry = true;
    for (const auto& key : explained) {
        const std::string& message = run.messages[static_cast<size_t>(key.second)];
        std::string text = explanationOf(key.first, message);
        if (text.empty()) continue;
        j += firstEntry ? "[" : ",[";
        firstEntry = false;
        j += std::to_string(key.first) + "," + std::to_string(key.first > 0 ? -1 : key.second) + ",";
        appendJson(j, anchorOf(key.first, message));
        j += ",";
        appendJson(j, text);
        j += "]";
    }
    j += "],\"codeLimit\":" + std::to_string(codeBufferSize);
    j += ",\"stdout\":";
    appendJson(j, lastLines(run.stdoutText));
    j += ",\"stderr\":";
    appendJson(j, lastLines(run.stderrText));
    j += ",\"console\":";
    appendJson(j, run.consoleText);

    auto object = outputs.find(objectName);
    auto listing = outputs.find(listName);
    j += ",\"objectName\":";
    appendJson(j, objectName);
    j += ",\"listName\":";
    appendJson(j, listName);
    j += ",\"hasObject\":" + std::string(object != outputs.end() ? "true" : "false");
    j += ",\"hasListing\":" + std::string(listing != outputs.end() ? "true" : "false");
    j += ",\"lines\":" + lineAddresses(listing != outputs.end() ? listing->second : "");
    j += ",\"codeSize\":" + std::to_string(codePos);
    if (object != outputs.end() && !object->second.empty()) {
        std::string out, err;
        disassemble(objectName, object->second, out, err);
        j += ",\"disassembly\":";
        appendJson(j, out);
        j += ",\"disassemblyErrors\":";
        appendJson(j, err);
    }
    return j + "}";
}

std::string lastResult;

} // namespace

} // namespace pgmc::playground

using namespace pgmc::playground;

extern "C" {

EMSCRIPTEN_KEEPALIVE void pgClearFiles() { inputs.clear(); }

// A file of the page; the text is `length` bytes (it may hold NULs).
EMSCRIPTEN_KEEPALIVE void pgSetFile(const char* name, const char* text, int length) {
    inputs[name] = std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}

// Compiles `program` (NAME.src of the page's files) as `pgmc --batch NAME
// LIST` would, and returns what it gave as JSON.
EMSCRIPTEN_KEEPALIVE const char* pgCompile(const char* program) {
    run = Run{};
    outputs.clear();
    std::string name = program;
    std::string word = name.size() > 4 && name.compare(name.size() - 4, 4, ".src") == 0
                           ? name.substr(0, name.size() - 4) : name;
    PageConsole con;
    PageFiles fs;
    PageObserver observer;
    pgmc::compilerObserver = &observer;
    auto start = std::chrono::steady_clock::now();
    run.status = pgmc::runCompiler({"--batch", word, "LIST"}, con, fs);
    run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    pgmc::compilerObserver = nullptr;
    lastResult = resultJson(name);
    return lastResult.c_str();
}

// Formats `name` of the page's files with pgmfmt, the page's other files as
// its include files: {"formatted", "changed", "text", "message"} as JSON.
EMSCRIPTEN_KEEPALIVE const char* pgFormat(const char* name) {
    pgmc::fmt::Source source(name, "", inputs[name]);
    for (const auto& f : inputs)
        if (f.first != name) source.includes[f.first] = f.second;
    pgmc::fmt::Outcome o = pgmc::fmt::formatSource(source);
    lastResult = std::string("{\"formatted\":") + (o.formatted ? "true" : "false") +
                 ",\"changed\":" + (o.changed() ? "true" : "false") + ",\"text\":";
    appendJson(lastResult, o.text);
    lastResult += ",\"message\":";
    appendJson(lastResult, o.message);
    lastResult += "}";
    return lastResult.c_str();
}

// The bytes of an output file of the last run; its size from pgOutputSize,
// -1 when the run left no such file.
EMSCRIPTEN_KEEPALIVE const char* pgOutputData(const char* name) {
    auto it = outputs.find(name);
    return it == outputs.end() ? nullptr : it->second.data();
}

EMSCRIPTEN_KEEPALIVE int pgOutputSize(const char* name) {
    auto it = outputs.find(name);
    return it == outputs.end() ? -1 : static_cast<int>(it->second.size());
}

// Only the compilation, `times` times over, for the page's benchmark: the
// milliseconds of all runs together; -1 when a run did not end with status 0.
EMSCRIPTEN_KEEPALIVE double pgTimeCompile(const char* program, int times) {
    std::string name = program;
    std::string word = name.size() > 4 && name.compare(name.size() - 4, 4, ".src") == 0
                           ? name.substr(0, name.size() - 4) : name;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        run = Run{};
        outputs.clear();
        PageConsole con;
        PageFiles fs;
        if (pgmc::runCompiler({"--batch", word, "LIST"}, con, fs) != 0) return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}
