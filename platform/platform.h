// Console and file interfaces: everything that touches the terminal or the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pgmc {

// A text file read line by line.
struct TextIn {
    virtual ~TextIn() = default;
    // Reads at most max - 1 characters of one line, up to and including its
    // line end, into buf and terminates it with NUL. A CR directly before LF
    // is dropped. Returns the number of characters stored (a NUL among them
    // counts like any other), 0 when no character at all could be read.
    virtual size_t readLine(char* buf, int max) = 0;
    // Device and inode of the open file, which tell include cycles.
    virtual void identity(uint64_t& dev, uint64_t& ino) const = 0;
};

// Copies the next run of a line from data[pos, len) to buf + n, at most
// room - n bytes: up to and including the first line end, or up to and
// including crAt, the position of the next CR (len when there is none).
// Returns the number of bytes copied; the readers of text files share it.
size_t copyLineRun(const char* data, size_t pos, size_t len, size_t crAt, char* buf, size_t n,
                   size_t room);

struct TextOut {
    virtual ~TextOut() = default;
    virtual void write(const char* text, size_t n) = 0;
    // Writes what is still held and closes the file; false when any write
    // failed.
    virtual bool finish() { return true; }
};

struct BinaryOut {
    virtual ~BinaryOut() = default;
    // One write of n bytes; returns the number of bytes written.
    virtual size_t write(const uint8_t* p, size_t n) = 0;
};

struct Console {
    virtual ~Console() = default;
    virtual void clearScreen() = 0;
    virtual void moveTo(int col, int row) = 0;   // counted from 1, top left
    virtual void out(const char* text, size_t n) = 0;   // standard output
    virtual void err(const char* text, size_t n) = 0;   // standard error
    virtual void progress() {}                   // a progress dot was written
    // One key without echo: ENTER 13, ESC 27; -1 when no key can ever come.
    virtual int readKey() = 0;
    // At most max - 1 characters of one line, with its line end; false if
    // nothing at all could be read.
    virtual bool readLine(char* buf, int max) = 0;
};

struct FileSystem {
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<TextIn> openText(const std::string& name) = 0;     // null on failure
    virtual std::unique_ptr<TextOut> createText(const std::string& name) = 0;  // null on failure
    virtual std::unique_ptr<BinaryOut> createBinary(const std::string& name) = 0;
    virtual bool removeFile(const std::string& name) = 0;
};

} // namespace pgmc
