#include "platform/posix.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace pgmc {

namespace {

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

int readByte(int fd) {
    unsigned char c;
    for (;;) {
        ssize_t r = ::read(fd, &c, 1);
        if (r == 1) return c;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
}

// The terminal settings in force before a key read; restored after it and
// by the signal handler, so no way out leaves the terminal raw.
struct termios savedTerminal;
volatile sig_atomic_t terminalIsRaw = 0;

void restoreTerminal() {
    if (terminalIsRaw) {
        tcsetattr(0, TCSANOW, &savedTerminal);
        terminalIsRaw = 0;
    }
}

void onSignal(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

class FdTextIn : public TextIn {
public:
    FdTextIn(int fd, uint64_t dev, uint64_t ino) : fd(fd), dev(dev), ino(ino) {}
    ~FdTextIn() override { ::close(fd); }

    // Copies whole runs up to the line end (or a CR, to look behind it).
    size_t readLine(char* buf, int max) override {
        size_t n = 0, room = max > 0 ? static_cast<size_t>(max - 1) : 0;
        while (n < room) {
            if (pos == len && !fill()) break;
            if (crAt < pos) crAt = findCR(pos);
            size_t take = copyLineRun(data, pos, len, crAt, buf, n, room);
            n += take;
            pos += take;
            if (buf[n - 1] == '\n') break;
            if (buf[n - 1] == '\r' && peek() == '\n') --n;   // CR LF reads as LF
        }
        buf[n] = '\0';
        return n;
    }

    void identity(uint64_t& d, uint64_t& i) const override {
        d = dev;
        i = ino;
    }

private:
    bool fill() {
        if (atEnd) return false;
        for (;;) {
            ssize_t r = ::read(fd, data, sizeof data);
            if (r > 0) {
                pos = 0;
                len = static_cast<size_t>(r);
                crAt = findCR(0);
                return true;
            }
            if (r < 0 && errno == EINTR) continue;
            atEnd = true;   // end of file, or a failing read
            return false;
        }
    }
    int peek() {
        if (pos == len && !fill()) return -1;
        return static_cast<unsigned char>(data[pos]);
    }
    // The next CR in the data at or after `from`, or len.
    size_t findCR(size_t from) const {
        const void* cr = memchr(data + from, '\r', len - from);
        return cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : len;
    }

    int fd;
    uint64_t dev, ino;
    char data[65536];
    size_t pos = 0, len = 0;
    size_t crAt = 0;   // where findCR found the next CR
    bool atEnd = false;
};

class FdTextOut : public TextOut {
public:
    explicit FdTextOut(int fd) : fd(fd) {}
    ~FdTextOut() override {
        writeAll(fd, pending.data(), pending.size());
        ::close(fd);
    }
    void write(const char* text, size_t n) override {
        pending.append(text, n);
        if (pending.size() >= 65536) {
            writeAll(fd, pending.data(), pending.size());
            pending.clear();
        }
    }

private:
    int fd;
    std::string pending;
};

class FdBinaryOut : public BinaryOut {
public:
    explicit FdBinaryOut(int fd) : fd(fd) {}
    ~FdBinaryOut() override { ::close(fd); }
    size_t write(const uint8_t* p, size_t n) override {
        ssize_t w;
        do {
            w = ::write(fd, p, n);
        } while (w < 0 && errno == EINTR);
        return w < 0 ? 0 : static_cast<size_t>(w);
    }

private:
    int fd;
};

} // namespace

PosixConsole::PosixConsole() : outIsTerminal(isatty(1)), inIsTerminal(isatty(0)) {
    if (inIsTerminal) {
        signal(SIGINT, onSignal);
        signal(SIGTERM, onSignal);
        signal(SIGHUP, onSignal);
        signal(SIGQUIT, onSignal);
    }
}

PosixConsole::~PosixConsole() {
    flush();
    restoreTerminal();
}

void PosixConsole::flush() {
    writeAll(1, pending.data(), pending.size());
    pending.clear();
}

void PosixConsole::clearScreen() {
    if (outIsTerminal) pending += "\x1b[2J\x1b[H";
}

void PosixConsole::moveTo(int col, int row) {
    if (!outIsTerminal) return;
    pending += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void PosixConsole::out(const char* text, size_t n) {
    pending.append(text, n);
    if (pending.size() >= 65536) flush();
}

void PosixConsole::err(const char* text, size_t n) {
    flush();
    writeAll(2, text, n);
}

void PosixConsole::progress() {
    if (outIsTerminal) flush();
}

int PosixConsole::readKey() {
    flush();
    if (!inIsTerminal) return readByte(0);
    struct termios raw;
    if (tcgetattr(0, &savedTerminal) != 0) return readByte(0);
    raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalIsRaw = 1;
    tcsetattr(0, TCSANOW, &raw);
    int c = readByte(0);
    restoreTerminal();
    return c;
}

bool PosixConsole::readLine(char* buf, int max) {
    flush();
    int n = 0;
    bool any = false;
    // byte by byte, so that no key meant for a later pause is taken here
    while (n < max - 1) {
        int c = readByte(0);
        if (c < 0) break;
        any = true;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return any;
}

std::unique_ptr<TextIn> PosixFileSystem::openText(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FdTextIn>(fd, static_cast<uint64_t>(st.st_dev),
                                      static_cast<uint64_t>(st.st_ino));
}

std::unique_ptr<TextOut> PosixFileSystem::createText(const std::string& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<FdTextOut>(fd);
}

std::unique_ptr<BinaryOut> PosixFileSystem::createBinary(const std::string& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return nullptr;
    return std::make_unique<FdBinaryOut>(fd);
}

bool PosixFileSystem::removeFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

} // namespace pgmc
