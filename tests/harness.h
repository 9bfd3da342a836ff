// In-process test harness: a scripted console and in-memory files.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pgmc::test {

using Bytes = std::vector<uint8_t>;

// Answers key reads and line reads from one input script, in order, and
// records everything written. When the script is used up, readKey gives
// `afterScript` (-1: no key can ever come).
class ScriptConsole : public Console {
public:
    explicit ScriptConsole(std::string keys = "", int whenUsedUp = -1)
        : input(std::move(keys)), afterScript(whenUsedUp) {}
    void clearScreen() override { ++clears; }
    void moveTo(int col, int row) override { moves.push_back({col, row}); }
    void out(const char* text, size_t n) override { stdoutText.append(text, n); }
    void err(const char* text, size_t n) override { stderrText.append(text, n); }
    int readKey() override;
    bool readLine(char* buf, int max) override;

    std::string input;
    size_t inputPos = 0;
    int afterScript;
    long keyReads = 0;
    int clears = 0;
    std::vector<std::pair<int, int>> moves;
    std::string stdoutText, stderrText;
};

class MemFiles : public FileSystem {
public:
    MemFiles() = default;
    MemFiles(std::initializer_list<std::pair<const std::string, std::string>> init) : files(init) {}

    std::unique_ptr<TextIn> openText(const std::string& name) override;
    std::unique_ptr<TextOut> createText(const std::string& name) override;
    std::unique_ptr<BinaryOut> createBinary(const std::string& name) override;
    bool removeFile(const std::string& name) override { return files.erase(name) > 0; }

    bool exists(const std::string& name) const { return files.count(name) > 0; }
    Bytes bytes(const std::string& name) const;
    std::string text(const std::string& name) const;

    std::map<std::string, std::string> files;
    std::set<std::string> directories;     // names that open as nothing
    std::set<std::string> unwritable;      // creating these fails
    std::set<std::string> shortWrites;     // binary writes to these stop short
    std::vector<std::string> opened;       // every name opened for reading
};

struct CompileResult {
    int status = -1;
    std::string out, err;
    Bytes pgm;
    std::string lst;
    bool pgmExists = false;
    long keyReads = 0;
};

// Compiles `source` as T.src with the given command-line words (default "T")
// and console input; extra files can be given.
CompileResult compile(const std::string& source, const std::string& keys = "",
                      std::vector<std::string> args = {"T"},
                      std::initializer_list<std::pair<const std::string, std::string>> extra = {});

// A program around a statement part: the declarations, then BEGIN body END.
std::string program(const std::string& declarations, const std::string& body);

// The statement part of an object file: the bytes after the main block's
// enter instruction (5 bytes at the entry address) up to the final halt.
Bytes statementPart(const Bytes& pgm);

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

// Compares a whole object file and, when it differs, shows the instructions
// that differ.
#define EXPECT_OBJECT(actual, ...)                                                   \
    do {                                                                            \
        const ::pgmc::test::Bytes expectedObject_ = __VA_ARGS__;                    \
        EXPECT_EQ(::pgmc::test::hex(actual), ::pgmc::test::hex(expectedObject_))    \
            << ::pgmc::test::objectDifference(expectedObject_, actual);             \
    } while (0)

// The real pgmc binary, run in directory dir with the words given and
// `input` on standard input (a pipe); standard output and standard error are
// captured apart. A run that has not ended after 30 seconds is killed and
// has status -1.
struct BinaryRun {
    int status = -1;
    std::string out, err;
};
BinaryRun runBinary(const std::string& dir, const std::vector<std::string>& args,
                    const std::string& input = "");

// The error numbers reported on the console, in order.
std::vector<int> errorNumbers(const std::string& consoleText);

} // namespace pgmc::test
