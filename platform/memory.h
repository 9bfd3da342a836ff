// A text held in memory, read in lines as a source file is read: for the
// language server, the test harness, the fuzz target and the benchmark.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>

namespace pgmc {

class MemoryTextIn : public TextIn {
public:
    // Reads a copy of text.
    MemoryTextIn(std::string copied, uint64_t fileId) : owned(std::move(copied)), text(owned), id(fileId) {}
    // Reads text in place; it must outlive the reader.
    MemoryTextIn(std::string_view inPlace, uint64_t fileId, bool /*inPlace*/) : text(inPlace), id(fileId) {}

    // At most max - 1 characters up to and including the line end; CR LF
    // reads as LF.
    size_t readLine(char* buf, int max) override;
    void identity(uint64_t& dev, uint64_t& ino) const override {
        dev = 1;
        ino = id;
    }
    size_t consumed() const { return pos; }   // characters of the text read so far

private:
    std::string owned;
    std::string_view text;
    size_t pos = 0;
    uint64_t id;
};

} // namespace pgmc
