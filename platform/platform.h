// Console and file interfaces: everything that touches the terminal or the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Where the line last read begins in the file, in bytes from the file's
    // start, and the bytes it takes there: one more than it stores when a
    // CR before its LF was dropped (worked out when asked, not per line).
    virtual size_t lineOffset() const { return 0; }
    virtual size_t lineBytes() const { return lastTextLength; }

protected:
    size_t lastTextLength = 0;
};

struct TextOut {
    virtual ~TextOut() = default;
    virtual void write(const char* text, size_t n) = 0;
    // Writes what is still held and closes the file; false when any write
    // failed.
    virtual bool finish() { return true; }
    // Why a write failed, as the system words it; null when none failed
    // (or the reason is not known).
    const char* failureReason() const { return failure ? strerror(failure) : nullptr; }

protected:
    int failure = 0;   // the errno of the first failed write
};

struct BinaryOut {
    virtual ~BinaryOut() = default;
    // Writes n bytes; returns the number of bytes written, fewer when a
    // write failed.
    virtual size_t write(const uint8_t* p, size_t n) = 0;
    // Empties the file again after a failed write, so that no cut-off
    // object is left for the interpreter.
    virtual void discard() {}
    // Why a write failed, as the system words it; null when none failed
    // (or the reason is not known).
    const char* failureReason() const { return failure ? strerror(failure) : nullptr; }
    // Whether the name opened is a regular file of this run's own (not a
    // symbolic link, a FIFO or a device), which the run may remove again.
    bool ownFile() const { return own; }

protected:
    int failure = 0;   // the errno of the last failed write
    bool own = true;
};

struct Console {
    virtual ~Console() = default;
    virtual void clearScreen() = 0;
    virtual void moveTo(int col, int row) = 0;   // counted from 1, top left
    virtual void out(const char* text, size_t n) = 0;   // standard output
    virtual void err(const char* text, size_t n) = 0;   // standard error
    // A progress dot was gathered: true when the output gathered so far
    // should be shown now (a terminal, some tens of milliseconds after it
    // was last shown), so that the dots stay live to the eye.
    virtual bool progressDue() { return false; }
    // Whether clearScreen() really clears what was shown (a terminal).
    virtual bool clearsScreen() const { return false; }
    // The dialogue of a run begins (not in batch mode): a terminal echoes no
    // key typed from now until the run ends, but the line typed at the
    // program-name prompt.
    virtual void beginDialogue() {}
    // One key without echo: ENTER 13, ESC 27; -1 when no key can ever come.
    virtual int readKey() = 0;
    // At most max - 1 characters of one line, with its line end; false if
    // nothing at all could be read.
    virtual bool readLine(char* buf, int max) = 0;
};

// Creating an output (createText, createBinary) empties an existing file in
// place, and writes through a symbolic link; a regular file that has other
// names too (hard links, as snapshots share files) is removed first, so
// that the output is a new file and the other names keep their contents.
struct FileSystem {
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<TextIn> openText(const std::string& name) = 0;     // null on failure
    virtual std::unique_ptr<TextOut> createText(const std::string& name) = 0;  // null on failure
    virtual std::unique_ptr<BinaryOut> createBinary(const std::string& name) = 0;
    virtual bool removeFile(const std::string& name) = 0;
    // Whether name itself is a regular file (not a link to one).
    virtual bool plainFile(const std::string& /*name*/) { return true; }
    // Device and inode of the file that name leads to, through links; false
    // when there is none (or they cannot be known).
    virtual bool identity(const std::string& /*name*/, uint64_t& /*dev*/, uint64_t& /*ino*/) {
        return false;
    }
    // Why the last open or create failed, as the system words it; null when
    // the file does not exist (or the reason is not known).
    virtual const char* failureReason() const { return nullptr; }
    // The file a signal that ends the run removes ("" for none): the object
    // file in batch mode, which must not look complete to make. Given just
    // before the file is created (by the next createBinary); only a regular
    // file of the run's own (BinaryOut::ownFile) is removed.
    virtual void removeOnSignal(const std::string& /*name*/) {}
};

} // namespace pgmc
