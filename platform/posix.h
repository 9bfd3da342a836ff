// The real terminal and files of a POSIX host.
#pragma once

#include "platform/platform.h"

#include <string>
#include <time.h>

namespace pgmc {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, before
// any file is opened, so that no file of the run takes their numbers.
void openClosedStandardDescriptors();

class PosixConsole : public Console {
public:
    PosixConsole();
    ~PosixConsole() override;
    void clearScreen() override;
    void moveTo(int col, int row) override;
    void out(const char* text, size_t n) override;
    void err(const char* text, size_t n) override;
    bool progressDue() override;
    bool clearsScreen() const override { return cursorControl; }
    void beginDialogue() override;
    int readKey() override;
    bool readLine(char* buf, int max) override;

private:
    // how long the bytes of one key's sequence may lie apart, as terminal
    // libraries judge it
    static const int escapeDelayMs = 50;
    // how often gathered progress dots are shown at most
    static const int progressIntervalMs = 40;
    // the clock is read at every so many dots: a few microseconds' work
    static const int dotsPerCheck = 16;
    int dotsUnchecked = 0;
    int skipKeySequence();

    struct timespec lastShown = {0, 0};   // when standard output was last written
    bool outIsTerminal;
    bool inIsTerminal;
    bool cursorControl;   // a terminal that takes the cursor and clear sequences
};

class PosixFileSystem : public FileSystem {
public:
    PosixFileSystem();
    std::unique_ptr<TextIn> openText(const std::string& name) override;
    std::unique_ptr<TextOut> createText(const std::string& name) override;
    std::unique_ptr<BinaryOut> createBinary(const std::string& name) override;
    bool removeFile(const std::string& name) override;
    bool plainFile(const std::string& name) override;
    bool identity(const std::string& name, uint64_t& dev, uint64_t& ino) override;
    const char* failureReason() const override;
    void removeOnSignal(const std::string& name) override;

private:
    int lastError = 0;   // errno of the last open that failed
};

} // namespace pgmc
