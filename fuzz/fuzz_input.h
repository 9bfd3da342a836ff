// One fuzz input: how it is split into a source, include files and a key
// script, and one in-process run of the compiler over it with the checks
// that no input may break. Shared by the libFuzzer target and by the
// regression tests, so a finding replays exactly as it was found.
//
// Input layout. Without a byte 0x01 the whole input is the source T.src,
// and the run is `pgmc T` with ENTER answered at every pause. Otherwise:
//
//   HEADER 0x01 SOURCE [0x01 NAME '\n' CONTENT]...
//
// HEADER: leading flag letters, then the key script. The flags are L (a
// listing: `pgmc T LIST`), B (batch mode: `pgmc --batch T`) and P (no
// argument: the name is typed at the prompt, read from the key script).
// The key script answers key reads and the prompt line in order; after it
// every key read gives ENTER. Each further part is an include file: its
// name up to the first line end, then its text; a name ending in '/' makes
// that name (without the '/') a directory, which cannot be opened.
#pragma once

#include "codegen/code.h"
#include "driver/compiler.h"
#include "driver/errors.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "symtab/tables.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pgmc::fuzz {

struct Case {
    bool listing = false, batch = false, prompt = false;
    std::string keys;
    std::string source;
    std::vector<std::pair<std::string, std::string>> includes;
};

inline Case splitInput(const uint8_t* data, size_t size) {
    Case c;
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t mark = all.find('\x01');
    if (mark == std::string::npos) {
        c.source = all;
        return c;
    }
    std::string header = all.substr(0, mark);
    size_t f = 0;
    for (; f < header.size(); ++f) {
        char h = header[f];
        if (h == 'L')
            c.listing = true;
        else if (h == 'B')
            c.batch = true;
        else if (h == 'P')
            c.prompt = true;
        else
            break;
    }
    c.keys = header.substr(f);
    std::vector<std::string> parts;
    size_t start = mark + 1;
    for (;;) {
        size_t next = all.find('\x01', start);
        parts.push_back(all.substr(start, next == std::string::npos ? std::string::npos
                                                                     : next - start));
        if (next == std::string::npos) break;
        start = next + 1;
    }
    c.source = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        size_t eol = parts[i].find('\n');
        if (eol == std::string::npos)
            c.includes.emplace_back(parts[i], "");
        else
            c.includes.emplace_back(parts[i].substr(0, eol), parts[i].substr(eol + 1));
    }
    return c;
}

// Something no input may cause.
struct Violation {
    std::string what;
};

// The limits every run must keep; checked at every pause, every message and
// at the end. `textRead` counts the characters the compiler read from all
// files so far (an include file counts each time it is read): the errors
// reported must stay proportional to it, or some loop reports errors
// without reading on.
struct Monitor {
    size_t textRead = 0;
    long errorFactor = 16;

    void check() const {
        if (codePos > codeBufferSize) throw Violation{"codePos beyond the code buffer"};
        if (idTop > maxIds - 1) throw Violation{"idTop beyond the identifier table"};
        if (blockCount > maxBlocks) throw Violation{"blockCount beyond btbl"};
        if (arrayCount > maxArrays) throw Violation{"arrayCount beyond the array table"};
        if (stringCount > maxStrings) throw Violation{"stringCount beyond the string table"};
        if (errorCount > errorFactor * static_cast<long>(textRead + 16))
            throw Violation{"errors reported without reading on (a loop without progress)"};
    }
};

class MonitoredConsole : public Console {
public:
    MonitoredConsole(const Monitor& m, std::string script) : monitor(m), keys(std::move(script)) {}
    void clearScreen() override {}
    void moveTo(int, int) override {}
    void out(const char*, size_t) override { monitor.check(); }
    void err(const char*, size_t) override { monitor.check(); }
    int readKey() override {
        monitor.check();
        ++keyReads;
        if (pos < keys.size()) return static_cast<unsigned char>(keys[pos++]);
        return 13;   // ENTER for ever
    }
    bool readLine(char* buf, int max) override {
        int n = 0;
        while (n < max - 1 && pos < keys.size()) {
            char c = keys[pos++];
            buf[n++] = c;
            if (c == '\n') break;
        }
        buf[n] = '\0';
        return n > 0;
    }
    long keyReads = 0;

private:
    const Monitor& monitor;
    std::string keys;
    size_t pos = 0;
};

// An include or source file whose every character read is counted.
class CountedText : public MemoryTextIn {
public:
    CountedText(const std::string& content, uint64_t fileId, Monitor& counter)
        : MemoryTextIn(std::string_view(content), fileId, true), m(counter) {}
    size_t readLine(char* buf, int max) override {
        size_t before = consumed();
        size_t n = MemoryTextIn::readLine(buf, max);
        m.textRead += consumed() - before;
        return n;
    }

private:
    Monitor& m;
};

struct NullText : TextOut {
    void write(const char*, size_t) override {}
};

struct ObjectSink : BinaryOut {
    size_t* written;
    explicit ObjectSink(size_t* w) : written(w) {}
    size_t write(const uint8_t*, size_t n) override {
        *written += n;
        return n;
    }
};

class CaseFiles : public FileSystem {
public:
    CaseFiles(const Case& c, Monitor& m) : monitor(m) {
        files["T.src"] = c.source;
        for (const auto& inc : c.includes) {
            if (!inc.first.empty() && inc.first.back() == '/')
                directories.insert(inc.first.substr(0, inc.first.size() - 1));
            else
                files.emplace(inc.first, inc.second);
        }
    }
    std::unique_ptr<TextIn> openText(const std::string& name) override {
        auto it = files.find(name);
        if (it == files.end() || directories.count(name)) return nullptr;
        uint64_t id = static_cast<uint64_t>(std::distance(files.begin(), it)) + 1;
        return std::make_unique<CountedText>(it->second, id, monitor);
    }
    std::unique_ptr<TextOut> createText(const std::string&) override {
        return std::make_unique<NullText>();
    }
    std::unique_ptr<BinaryOut> createBinary(const std::string&) override {
        ++objectsCreated;
        return std::make_unique<ObjectSink>(&objectBytes);
    }
    bool removeFile(const std::string&) override { return true; }

    size_t objectBytes = 0;
    int objectsCreated = 0;

private:
    std::map<std::string, std::string> files;
    std::set<std::string> directories;
    Monitor& monitor;
};

struct Outcome {
    int status = -1;
    long errors = 0;
    size_t textRead = 0;
    long keyReads = 0;
};

// Compiles the case in process; throws Violation when a check fails.
inline Outcome runCase(const Case& c) {
    Monitor monitor;
    MonitoredConsole con(monitor, c.keys);
    CaseFiles fs(c, monitor);
    std::vector<std::string> args;
    if (c.batch) args.push_back("--batch");
    if (!c.prompt) args.push_back("T");
    if (c.listing) args.push_back("LIST");
    Outcome o;
    o.status = runCompiler(args, con, fs);
    o.errors = errorCount;
    o.textRead = monitor.textRead;
    o.keyReads = con.keyReads;
    monitor.check();
    bool statusOk = o.status == 0 || o.status == 1 || (c.batch && o.status == 2);
    if (!statusOk) throw Violation{"exit status " + std::to_string(o.status)};
    // the object file gets its bytes only after a complete run, all at once
    if (o.status == 0 && fs.objectsCreated == 1 && fs.objectBytes == 0)
        throw Violation{"a complete run wrote no object code"};
    if (o.status != 0 && fs.objectBytes != 0)
        throw Violation{"object code written by a run that did not complete"};
    return o;
}

inline Outcome runInput(const uint8_t* data, size_t size) {
    return runCase(splitInput(data, size));
}

inline Outcome runInput(const std::string& input) {
    return runInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

} // namespace pgmc::fuzz
