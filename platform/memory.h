// A text held in memory, read in lines as a source file is read, and a
// console that shows nothing: for the language server, the test harness,
// the fuzz target and the benchmark.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>

namespace pgmc {

class MemoryTextIn : public TextIn {
public:
    // Says that the text is read where it is, not copied.
    struct InPlace {};

    // Reads a copy of text.
    MemoryTextIn(std::string copied, uint64_t fileId) : owned(std::move(copied)), text(owned), id(fileId) {}
    // Reads text in place; it must outlive the reader.
    MemoryTextIn(std::string_view inPlace, uint64_t fileId, InPlace) : text(inPlace), id(fileId) {}

    // At most max - 1 characters up to and including the line end; CR LF
    // reads as LF.
    size_t readLine(char* buf, int max) override;
    void identity(uint64_t& dev, uint64_t& ino) const override {
        dev = 1;
        ino = id;
    }
    size_t consumed() const { return pos; }   // characters of the text read so far
    // a plain line takes the bytes it stores; the general copy notes its own
    size_t lineBytes() const override { return pos == runEnd ? runBytes : lastTextLength; }
    size_t lineOffset() const override { return pos - lineBytes(); }

private:
    std::string owned;
    std::string_view text;
    size_t pos = 0;
    size_t runEnd = static_cast<size_t>(-1), runBytes = 0;   // where the last general copy ended, and its bytes
    uint64_t id;
};

// A console that shows nothing and has no keys, for a compilation in batch
// mode whose reports are taken through the observer.
class NullConsole : public Console {
public:
    void clearScreen() override {}
    void moveTo(int, int) override {}
    void out(const char*, size_t) override {}
    void err(const char*, size_t) override {}
    int readKey() override { return -1; }
    bool readLine(char*, int) override { return false; }
};

} // namespace pgmc
