// Benchmark programs: the largest sources pgmc accepts, generated, and
// their compilation in process with the files in memory.
#pragma once

#include "tests/support/memory_files.h"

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

// (e) 440 global names, looked up from the statements of 24 procedures
// past their own few names. `statements` is the number of statements in
// each procedure.
std::string manyNamesProgram(int statements);

// The manyNamesProgram with the most statements per procedure whose object
// file still stays below `limit` bytes and compiles without any error
// report.
std::string fittedManyNamesProgram(int limit = 59900);

// (b) A long source of `lines` lines, mostly comments and empty statements,
// with a short statement now and then.
std::string longSourceProgram(int lines = 200000);

int countLines(std::string_view text);

struct BenchRun {
    int status = -1;
    bool clean = false;   // status 0 and no error report or fatal message
    size_t objectSize = 0;
    size_t listingSize = 0;
    size_t consoleSize = 0;
};

// Files held in memory, sources read in place; a console whose every key
// read answers ESC.
using test::MemFiles;
using test::ScriptConsole;

// Compiles `source` as NAME.src in process, with LIST when `list` is set.
// The files and console of the previous run are used again.
BenchRun compileInProcess(const std::string& name, std::string_view source, bool list,
                          MemFiles& files, ScriptConsole& con);

}   // namespace pgmc::bench
