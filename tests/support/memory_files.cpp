/*
 * Stands in for the console and the file system while a compiler runs in process. Key reads and
 * line reads take their characters from one script and share one position. MemFiles keeps contents
 * as strings in a map and hands out counting readers and writers that append straight into those
 * strings, so it must outlive them.
 */
#include "tests/support/memory_files.h"

#include "platform/memory.h"

namespace pgmc::test {

int ScriptConsole::readKey() {
    ++keyReads;
    // The cast keeps byte 255 at 255; as a signed char it would read as -1, the value for no key.
    if (inputPos < input.size()) return static_cast<unsigned char>(input[inputPos++]);
    return afterScript;
}

bool ScriptConsole::readLine(char* buf, int max) {
    int n = 0;
    // The newline is kept and one place is left for the NUL: with max 4, "abcde\n" comes as "abc"
    // and then "de\n".
    while (n < max - 1 && inputPos < input.size()) {
        char c = input[inputPos++];
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return n > 0;
}

namespace {

// A text in memory whose every character read is counted.
class CountedText : public TextIn {
public:
    CountedText(std::string copied, uint64_t fileId, size_t& count)
        : reader(std::move(copied), fileId), counter(count) {}
    CountedText(std::string_view inPlace, uint64_t fileId, size_t& count)
        : reader(inPlace, fileId, MemoryTextIn::InPlace{}), counter(count) {}
    size_t readLine(char* buf, int max) override {
        size_t before = reader.consumed();
        size_t n = reader.readLine(buf, max);
        counter += reader.consumed() - before;
        lastTextLength = reader.textLength();
        return n;
    }
    void identity(uint64_t& dev, uint64_t& ino) const override { reader.identity(dev, ino); }
    size_t lineOffset() const override { return reader.lineOffset(); }
    size_t lineBytes() const override { return reader.lineBytes(); }

private:
    MemoryTextIn reader;
    size_t& counter;
};

class MemTextOut : public TextOut {
public:
    // Creating a file empties it. The name must not be erased from the map while the writer lives,
    // since target refers to the string there.
    explicit MemTextOut(std::string& into) : target(into) { target.clear(); }
    void write(const char* p, size_t n) override { target.append(p, n); }

private:
    std::string& target;
};

class MemBinaryOut : public BinaryOut {
public:
    MemBinaryOut(std::string& into, size_t& count) : target(into), written(count) { target.clear(); }
    size_t write(const uint8_t* p, size_t n) override {
        target.append(reinterpret_cast<const char*>(p), n);
        written += n;
        return n;
    }

private:
    std::string& target;
    size_t& written;
};

} // namespace

std::unique_ptr<TextIn> MemFiles::openText(const std::string& name) {
    opened.push_back(name);
    if (directories.count(name)) return nullptr;
    if (auto v = views.find(name); v != views.end()) {
        // The number is the name's place in the map; views start at 1000001 and files at 1, so the
        // two ranges stay apart for up to a million files.
        uint64_t id = static_cast<uint64_t>(std::distance(views.begin(), v)) + 1000001;
        return std::make_unique<CountedText>(v->second, id, charactersRead);
    }
    if (auto it = files.find(name); it != files.end()) {
        uint64_t id = static_cast<uint64_t>(std::distance(files.begin(), it)) + 1;
        return std::make_unique<CountedText>(it->second, id, charactersRead);
    }
    return nullptr;
}

std::unique_ptr<TextOut> MemFiles::createText(const std::string& name) {
    // The refusal comes first, because files[name] adds the name at once and the writer then
    // clears its text.
    if (unwritable.count(name) || directories.count(name)) return nullptr;
    return std::make_unique<MemTextOut>(files[name]);
}

std::unique_ptr<BinaryOut> MemFiles::createBinary(const std::string& name) {
    if (unwritable.count(name) || directories.count(name)) return nullptr;
    ++binariesCreated;
    return std::make_unique<MemBinaryOut>(files[name], binaryBytesWritten);
}

Bytes MemFiles::bytes(const std::string& name) const {
    // A missing file and an empty one look alike here; exists tells them apart.
    auto it = files.find(name);
    if (it == files.end()) return {};
    return Bytes(it->second.begin(), it->second.end());
}

std::string MemFiles::text(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
}

} // namespace pgmc::test
