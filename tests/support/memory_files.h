// A scripted console and files held in memory, for compiling in process.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pgmc::test {

using Bytes = std::vector<uint8_t>;

// Answers key reads and line reads from one input script, in order, and
// records everything written. When the script is used up, readKey gives
// `afterScript` (-1: no key can ever come; 13: ENTER for ever; 27: ESC).
class ScriptConsole : public Console {
public:
    explicit ScriptConsole(std::string script = "", int whenUsedUp = -1)
        : input(std::move(script)), afterScript(whenUsedUp) {}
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
    std::vector<std::string> opened;       // every name opened for reading
    // Texts held elsewhere and read in place (the benchmark's sources): they
    // must outlive the run, and they are found before `files`.
    std::map<std::string, std::string_view> views;
    size_t charactersRead = 0;             // by every reader opened, in all
    int binariesCreated = 0;
    size_t binaryBytesWritten = 0;         // to every binary file, in all
};

} // namespace pgmc::test
