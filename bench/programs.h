// Benchmark programs: the largest sources pgmc accepts, generated, and an
// in-memory file system and console to compile them in process.
#pragma once

#include "platform/platform.h"

#include <map>
#include <string>
#include <string_view>

namespace pgmc::bench {

// (a) Code close to the 60000-byte buffer: 600+ identifiers, procedures with
// nested functions, long expressions, CASE statements of 100 labels. `chunks`
// is the number of statement groups in the main program's statement part.
std::string bigCodeProgram(int chunks);

// The bigCodeProgram with the most chunks whose object file still stays below
// `limit` bytes and compiles without any error report.
std::string fittedBigCodeProgram(int limit = 59900);

// (d) Many procedures of short statements filling the code buffer: each
// procedure has parameters and a few locals and a body of short
// assignments, tests, loops and calls of the procedures before it.
// `procedures` is the number of procedures.
std::string manyProceduresProgram(int procedures);

// The manyProceduresProgram with the most procedures whose object file still
// stays below `limit` bytes and compiles without any error report.
std::string fittedManyProceduresProgram(int limit = 59900);

// (b) A long source of `lines` lines, mostly comments and empty statements,
// with a short statement now and then.
std::string longSourceProgram(int lines = 200000);

int countLines(std::string_view text);

// Files held in memory; sources are read in place, without a copy.
class BenchFiles : public FileSystem {
public:
    std::unique_ptr<TextIn> openText(const std::string& name) override;
    std::unique_ptr<TextOut> createText(const std::string& name) override;
    std::unique_ptr<BinaryOut> createBinary(const std::string& name) override;
    bool removeFile(const std::string& name) override { return written.erase(name) > 0; }

    std::map<std::string, std::string_view> sources;   // not owned
    std::map<std::string, std::string> written;        // listing and object file
};

// Captures standard output and standard error; every key read answers ESC.
class CaptureConsole : public Console {
public:
    void clearScreen() override {}
    void moveTo(int, int) override {}
    void out(const char* text, size_t n) override { stdoutText.append(text, n); }
    void err(const char* text, size_t n) override { stderrText.append(text, n); }
    int readKey() override { return 27; }
    bool readLine(char*, int) override { return false; }

    std::string stdoutText, stderrText;
};

struct BenchRun {
    int status = -1;
    bool clean = false;   // status 0 and no error report or fatal message
    size_t objectSize = 0;
    size_t listingSize = 0;
    size_t consoleSize = 0;
};

// Compiles `source` as NAME.src in process, with LIST when `list` is set.
BenchRun compileInProcess(const std::string& name, std::string_view source, bool list,
                          BenchFiles& files, CaptureConsole& con);

}   // namespace pgmc::bench
