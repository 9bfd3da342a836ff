// One fuzz input: how it is split into a source, include files and a key
// script, and one in-process run of the compiler over it with the checks
// that no input may break. Shared by the libFuzzer target and by the
// tests, so an input replays in a test exactly as the fuzzer ran it.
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

#include "base/errors.h"
#include "codegen/code.h"
#include "driver/compiler.h"
#include "platform/platform.h"
#include "symtab/tables.h"
#include "tests/support/memory_files.h"

#include <cstdint>
#include <cstring>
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
// at the end. The characters the compiler read from all files so far (an
// include file counts each time it is read) are counted by the files: the
// errors reported must stay proportional to them, or some loop reports
// errors without reading on.
struct Monitor {
    const test::MemFiles& files;
    long errorFactor = 16;

    void check() const {
        if (codePos > codeBufferSize) throw Violation{"codePos beyond the code buffer"};
        if (idTop > maxIds - 1) throw Violation{"idTop beyond the identifier table"};
        if (blockCount > maxBlocks) throw Violation{"blockCount beyond btbl"};
        if (arrayCount > maxArrays) throw Violation{"arrayCount beyond the array table"};
        if (stringCount > maxStrings) throw Violation{"stringCount beyond the string table"};
        if (errorCount > errorFactor * static_cast<long>(files.charactersRead + 16))
            throw Violation{"errors reported without reading on (a loop without progress)"};
    }
};

// The key script, then ENTER for ever; the limits checked at every output
// and every key read.
class MonitoredConsole : public test::ScriptConsole {
public:
    MonitoredConsole(const Monitor& m, std::string keys) : ScriptConsole(std::move(keys), 13), monitor(m) {}
    void out(const char* text, size_t n) override {
        monitor.check();
        ScriptConsole::out(text, n);
    }
    void err(const char* text, size_t n) override {
        monitor.check();
        ScriptConsole::err(text, n);
    }
    int readKey() override {
        monitor.check();
        return ScriptConsole::readKey();
    }

private:
    const Monitor& monitor;
};

// The source T.src and the include files of a case.
inline void addCaseFiles(const Case& c, test::MemFiles& fs) {
    fs.files["T.src"] = c.source;
    for (const auto& inc : c.includes) {
        if (!inc.first.empty() && inc.first.back() == '/')
            fs.directories.insert(inc.first.substr(0, inc.first.size() - 1));
        else
            fs.files.emplace(inc.first, inc.second);
    }
}

struct Outcome {
    int status = -1;
    long errors = 0;
    size_t textRead = 0;
    long keyReads = 0;
};

// Compiles the case in process; throws Violation when a check fails.
inline Outcome runCase(const Case& c) {
    test::MemFiles fs;
    addCaseFiles(c, fs);
    Monitor monitor{fs};
    MonitoredConsole con(monitor, c.keys);
    std::vector<std::string> args;
    if (c.batch) args.push_back("--batch");
    if (!c.prompt) args.push_back("T");
    if (c.listing) args.push_back("LIST");
    Outcome o;
    o.status = runCompiler(args, con, fs);
    o.errors = errorCount;
    o.textRead = fs.charactersRead;
    o.keyReads = con.keyReads;
    monitor.check();
    bool statusOk = o.status == 0 || o.status == 1 || (c.batch && o.status == 2);
    if (!statusOk) throw Violation{"exit status " + std::to_string(o.status)};
    // the object file gets its bytes only after a complete run, all at once
    if (o.status == 0 && fs.binariesCreated == 1 && fs.binaryBytesWritten == 0)
        throw Violation{"a complete run wrote no object code"};
    if (o.status != 0 && fs.binaryBytesWritten != 0)
        throw Violation{"object code written by a run that did not complete"};
    return o;
}

// A run leaves nothing behind: after any input, a fixed program compiles to
// the object file, listing and console text of a fresh process. The program
// calls a procedure before its statement part exists, declares an
// enumeration, a record and a string array in a routine, reads an include
// file with an EXTERN section, has a CASE statement and one error (an
// undeclared name), acknowledged with ENTER.
struct CheckRun {
    int status = -1;
    std::string out, err, object, listing;
    bool operator==(const CheckRun&) const = default;
};

const char* const checkSource =
    "PROGRAM C;\n"
    "{$I CHECK.INC}\n"
    "PROCEDURE A;\n"
    "  TYPE COLOR = (RED, GREEN);\n"
    "    T = ARRAY [1..2] OF STRING[80];\n"
    "    R = RECORD F: INTEGER; G: REAL END;\n"
    "  VAR K: COLOR; S: T; Q, Q2: R; I: INTEGER;\n"
    "  PROCEDURE B;\n"
    "  BEGIN K := RED; A END;\n"
    "BEGIN K := GREEN; B; Q := Q2; I := N; I := ZZ;\n"
    "  CASE K OF RED: S[1] := 'XY'; GREEN: E := 2 END\n"
    "END;\n"
    "BEGIN A; WRITE('DONE', 1.5) END.\n";
const char* const checkInclude = "EXTERN E: INTEGER;\nCONST N = 300;\n";
const char* const checkKeys = "\r\r\r\r";

inline CheckRun compileCheckProgram() {
    test::MemFiles fs{{"CHECK.src", checkSource}, {"CHECK.INC", checkInclude}};
    test::ScriptConsole con(checkKeys);
    CheckRun r;
    r.status = runCompiler({"CHECK", "LIST"}, con, fs);
    r.out = con.stdoutText;
    r.err = con.stderrText;
    r.object = fs.text("CHECK.pgm");
    r.listing = fs.text("CHECK.lst");
    return r;
}

// The fixed program's run in the process as it was before any input: the
// fuzz target computes it at its start.
inline const CheckRun& freshCheckRun() {
    static const CheckRun fresh = compileCheckProgram();
    return fresh;
}

inline void checkNothingLeftBehind() {
    const CheckRun& fresh = freshCheckRun();
    CheckRun now = compileCheckProgram();
    if (now.object != fresh.object) throw Violation{"a later run's object file differs from a fresh one"};
    if (now.listing != fresh.listing) throw Violation{"a later run's listing differs from a fresh one"};
    if (now.out != fresh.out || now.err != fresh.err)
        throw Violation{"a later run's console differs from a fresh one"};
    if (now.status != fresh.status) throw Violation{"a later run's exit status differs from a fresh one"};
}

// The case, then the fixed program.
inline Outcome runInput(const uint8_t* data, size_t size) {
    Outcome o = runCase(splitInput(data, size));
    checkNothingLeftBehind();
    return o;
}

inline Outcome runInput(const std::string& input) {
    return runInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

} // namespace pgmc::fuzz
