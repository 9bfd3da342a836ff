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
    // The characters of the line last read before its first NUL: all those
    // stored when it has none.
    size_t textLength() const { return lastTextLength; }

protected:
    size_t lastTextLength = 0;
};

// One line being copied by a reader into the caller's buffer: buf holds
// bufSize bytes, of which the line may take room; n are stored so far; nul
// is the index of the first NUL stored, npos while there is none.
struct LineCopy {
    char* buf;
    size_t bufSize;
    size_t room;
    size_t n = 0;
    size_t nul = std::string::npos;
};

// Copies the next run of a line from data[pos, len) to line.buf + line.n,
// at most line.room - line.n bytes: up to and including the first line end
// or CR (the caller looks behind a CR). The data may be read up to
// data[readable - 1] (readable >= len), beyond what is copied. Returns the
// number of bytes copied, and notes the first NUL in line.nul; the readers
// of text files share it.
size_t copyLineRun(const char* data, size_t pos, size_t len, size_t readable, LineCopy& line);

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
    // Whether the dots of the progress line are to be shown as they come (a
    // terminal): each is then handed to out() by itself, and progress()
    // follows it. The product's consoles need nothing more than the write;
    // a test's console counts the calls.
    virtual void progress() {}
    virtual bool showsProgress() const { return false; }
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
