// The GoogleTest side of the test support: in-process compilation checked
// for a clean disassembly, object files compared instruction by instruction,
// statement code and fatal stops checked case by case, and the pgmc binary
// of this build run in a directory.
#pragma once

#include "tests/support/binary_run.h"
#include "tests/support/compile_run.h"
#include "tests/support/memory_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pgmc::test {

// compileUnchecked, and an object file of a clean run must read as code and
// data throughout (a failure otherwise).
CompileResult compile(const std::string& source, const std::string& keys = "",
                      std::vector<std::string> args = {"T"},
                      std::initializer_list<std::pair<const std::string, std::string>> extra = {},
                      int afterKeys = -1);

// Compares a whole object file and, when it differs, shows the instructions
// that differ.
#define EXPECT_OBJECT(actual, ...)                                                   \
    do {                                                                            \
        const ::pgmc::test::Bytes expectedObject_ = __VA_ARGS__;                    \
        EXPECT_EQ(::pgmc::test::hex(actual), ::pgmc::test::hex(expectedObject_))    \
            << ::pgmc::test::objectDifference(expectedObject_, actual);             \
    } while (0)

// A whole program, or one statement compiled in the main program after the
// declarations, every pause answered with ENTER (through compile).
struct StatementRun {
    int status = -1;
    Bytes pgm;
    Bytes code;                 // the statement part
    std::vector<int> errors;    // the error numbers reported, in order
    std::string console;
};
StatementRun compileProgram(const std::string& source);
StatementRun compileStatement(const std::string& declarations, const std::string& statement);

// A statement of the main program, its code (the statement part) and the
// errors it reports, every pause answered with ENTER.
struct StatementCase {
    std::string statement;
    Bytes code;
    std::vector<int> errors;
};
// Compiles each statement after the declarations; status 0 and the code and
// errors given. entry >= 0: the object file's entry address too (the jump
// targets in the cases are counted from it).
void expectStatement(const std::string& declarations, const StatementCase& c, int entry = -1);
void expectStatements(const std::string& declarations, const std::vector<StatementCase>& cases,
                      int entry = -1);

// A fatal stop: `message` last on the console, status 1, the object file
// created but left empty.
void expectFatal(const CompileResult& r, const std::string& message);

// The pgmc binary of this build, run in dir with the words given and `input`
// on standard input (a pipe).
BinaryRun runBinary(const std::string& dir, const std::vector<std::string>& args,
                  const std::string& input = "");
// The same with the options filled in.
BinaryRun runBinary(BinaryOptions options);

} // namespace pgmc::test
