// Compiling in process with the console and the files in memory, and what
// the tests read from the results: the statement part of an object file,
// the error numbers of the console text, and expected code built in parts.
#pragma once

#include "base/observer.h"
#include "tests/support/memory_files.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pgmc::test {

struct CompileResult {
    int status = -1;
    std::string out, err;
    Bytes pgm;
    std::string lst;
    bool pgmExists = false;
    long keyReads = 0;
    bool clean = false;   // status 0 and no error reported
    std::vector<int> errors;   // the error numbers reported, in order
};

// The error numbers the compiler reports while it lives, in order, as its
// observer tells them.
class ErrorLog : public CompilerObserver {
public:
    ErrorLog() : before(compilerObserver) { compilerObserver = this; }
    ~ErrorLog() override { compilerObserver = before; }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    void errorReported(int number, const SourcePlace&) override { numbers.push_back(number); }
    void fatalStopped(const std::string&, const SourcePlace&) override {}
    void warningReported(const std::string&, const SourcePlace&) override {}
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int, int, const SourcePlace&) override {}
    void runEnded() override {}

    std::vector<int> numbers;

private:
    CompilerObserver* before;
};

// Compiles `source` as T.src with the given command-line words (default "T")
// and console input (the key `afterKeys` for every read once the keys are
// used up; -1 reads as the end of input); extra files can be given. The
// object file is taken as it is: the tests' compile() also checks that it
// reads as code and data.
CompileResult compileUnchecked(const std::string& source, const std::string& keys = "",
                               std::vector<std::string> args = {"T"},
                               std::initializer_list<std::pair<const std::string, std::string>> extra = {},
                               int afterKeys = -1);

// A program around a statement part: the declarations, then BEGIN body END.
std::string program(const std::string& declarations, const std::string& body);

// The statement part of an object file: the bytes after the main block's
// enter instruction (5 bytes at the entry address) up to the final halt.
Bytes statementPart(const Bytes& pgm);

// The error numbers of the reports in a dialogue's text, in order: for the
// pgmc binary's console, where no observer watches (in process the run's
// `errors` has them).
std::vector<int> dialogueErrorNumbers(const std::string& consoleText);

std::string hex(const Bytes& b);

// Building expected code: parts in a row, an opcode with its word operand,
// a word low byte first.
Bytes cat(std::initializer_list<Bytes> parts);
Bytes operator+(Bytes a, const Bytes& b);
Bytes op(uint8_t code, uint16_t operand);
Bytes word(uint16_t w);

// The difference of the two object files' disassemblies, for a failing
// comparison; empty when they are equal.
std::string objectDifference(const Bytes& expected, const Bytes& actual);

// A number of lines `before` N `after` for N from 1 to n.
std::string numbered(int n, const std::string& before, const std::string& after);
std::string repeat(const std::string& s, int n);

} // namespace pgmc::test
