#include "platform/posix.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace pgmc {

namespace {

// false when a write failed (a full disk, a closed pipe)
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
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

// Whether a byte arrives on descriptor fd within ms milliseconds.
bool byteWithin(int fd, int ms) {
    struct pollfd p = {fd, POLLIN, 0};
    for (;;) {
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// The terminal settings in force before a key read, and the raw ones of
// the read; the saved ones are restored after it, when the run is stopped
// (Ctrl-Z) and by the handlers of the signals that end it, so no way out
// leaves the terminal raw. After fg the read goes on raw.
struct termios savedTerminal, rawTerminal;
volatile sig_atomic_t terminalIsRaw = 0;

void restoreTerminal() {
    if (terminalIsRaw) {
        tcsetattr(0, TCSANOW, &savedTerminal);
        terminalIsRaw = 0;
    }
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The listing being written, so that a signal that ends the run leaves in
// the file every line written so far, as ESC does. While the listing's
// buffer is being changed, such a signal waits for the change to end.
class FdTextOut;
FdTextOut* liveListing;
volatile sig_atomic_t listingBusy = 0;
volatile sig_atomic_t deferredSignal = 0;
void writeListingNow();

void endBySignal(int sig) {
    restoreTerminal();
    writeListingNow();
    signal(sig, SIG_DFL);
    unblock(sig);
    raise(sig);
}

void onSignal(int sig) {
    if (listingBusy) {
        deferredSignal = sig;
        return;
    }
    endBySignal(sig);
}

void onStop(int) {
    int savedErrno = errno;
    bool raw = terminalIsRaw;
    if (raw) tcsetattr(0, TCSANOW, &savedTerminal);
    signal(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    raise(SIGTSTP);   // stopped here until continued
    signal(SIGTSTP, onStop);
    if (raw) tcsetattr(0, TCSANOW, &rawTerminal);
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    if (terminalIsRaw) tcsetattr(0, TCSANOW, &rawTerminal);
    errno = savedErrno;
}

// Handles sig unless the run was started with it ignored (nohup, a
// background job of a plain shell).
void handle(int sig, void (*handler)(int)) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    signal(sig, handler);
}

class FdTextIn : public TextIn {
public:
    FdTextIn(int file, uint64_t device, uint64_t inode) : fd(file), dev(device), ino(inode) {}
    ~FdTextIn() override { ::close(fd); }

    // Copies whole runs up to the line end (or a CR, to look behind it).
    size_t readLine(char* buf, int max) override {
        size_t bufSize = max > 0 ? static_cast<size_t>(max) : 1;
        LineCopy line{buf, bufSize, bufSize - 1};
        while (line.n < line.room) {
            if (pos == len && !fill()) break;
            size_t take = copyLineRun(data, pos, len, sizeof data, line);
            line.n += take;
            pos += take;
            char last = buf[line.n - 1];
            if (last == '\n') break;
            if (last == '\r' && peek() == '\n') --line.n;   // CR LF reads as LF
        }
        buf[line.n] = '\0';
        lastTextLength = std::min(line.n, line.nul);
        return line.n;
    }

    void identity(uint64_t& d, uint64_t& i) const override {
        d = dev;
        i = ino;
    }

private:
    // Reads fill at most this much; the bytes behind may be read, not used.
    static const size_t dataSize = 131072;

    bool fill() {
        if (atEnd) return false;
        for (;;) {
            ssize_t r = ::read(fd, data, dataSize);
            if (r > 0) {
                pos = 0;
                len = static_cast<size_t>(r);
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

    int fd;
    uint64_t dev, ino;
    char data[dataSize + 16];
    size_t pos = 0, len = 0;
    bool atEnd = false;
};

// Text written in large blocks; a failing write is remembered and told by
// finish().
class FdTextOut : public TextOut {
public:
    explicit FdTextOut(int file) : fd(file) { liveListing = this; }
    ~FdTextOut() override { finish(); }
    void write(const char* text, size_t n) override {
        listingBusy = 1;
        if (n > blockSize - used) writePending();
        if (n > blockSize) {
            if (!writeAll(fd, text, n)) failed = true;
        } else {
            memcpy(block + used, text, n);
            used += n;
        }
        endBusy();
    }
    bool finish() override {
        if (fd >= 0) {
            listingBusy = 1;
            writePending();
            if (::close(fd) != 0) failed = true;
            fd = -1;
            if (liveListing == this) liveListing = nullptr;
            endBusy();
        }
        return !failed;
    }
    // Only write(2): also called from a signal handler, never while busy.
    void writePending() {
        if (!writeAll(fd, block, used)) failed = true;
        used = 0;
    }

private:
    static void endBusy() {
        listingBusy = 0;
        if (deferredSignal) endBySignal(deferredSignal);
    }

    static const size_t blockSize = 131072;

    int fd;
    char block[blockSize];   // written, not yet in the file
    size_t used = 0;
    bool failed = false;
};

void writeListingNow() {
    if (liveListing) liveListing->writePending();
}

class FdBinaryOut : public BinaryOut {
public:
    explicit FdBinaryOut(int file) : fd(file) {}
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

void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // the lowest free number, so fd itself
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            ::close(null);
        }
    }
}

PosixConsole::PosixConsole() : outIsTerminal(isatty(1)), inIsTerminal(isatty(0)) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) handle(sig, onSignal);
    if (inIsTerminal) {
        handle(SIGTSTP, onStop);
        signal(SIGCONT, onContinue);
    }
}

PosixConsole::~PosixConsole() { restoreTerminal(); }

void PosixConsole::clearScreen() {
    if (outIsTerminal) out("\x1b[2J\x1b[H", 7);
}

void PosixConsole::moveTo(int col, int row) {
    if (!outIsTerminal) return;
    std::string text = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    out(text.data(), text.size());
}

// Standard output comes in blocks already (the compiler's console gathers
// it), so each piece is written as it comes.
void PosixConsole::out(const char* text, size_t n) { writeAll(1, text, n); }

void PosixConsole::err(const char* text, size_t n) { writeAll(2, text, n); }

int PosixConsole::readKey() {
    if (!inIsTerminal) return readByte(0);
    if (tcgetattr(0, &savedTerminal) != 0) return readByte(0);
    rawTerminal = savedTerminal;
    rawTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    rawTerminal.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    rawTerminal.c_cc[VMIN] = 1;
    rawTerminal.c_cc[VTIME] = 0;
    terminalIsRaw = 1;
    tcsetattr(0, TCSANOW, &rawTerminal);
    int c = readByte(0);
    if (c == 27 && byteWithin(0, escapeDelayMs)) c = skipKeySequence();
    restoreTerminal();
    return c;
}

// An arrow or function key sends ESC and, at once, the rest of a sequence:
// "[" parameters and a final byte, "O" and one byte, or one byte (Alt with
// a key). The whole sequence is one key that is not ENTER; a second ESC
// is a lone ESC.
int PosixConsole::skipKeySequence() {
    int c = readByte(0);
    if (c == 27 || c < 0) return c;
    if (c == 'O') {
        if (byteWithin(0, escapeDelayMs)) readByte(0);
    } else if (c == '[') {
        for (int n = 0; n < 32 && byteWithin(0, escapeDelayMs); ++n) {
            int b = readByte(0);
            if (b < 0x20 || b > 0x3f) break;   // the final byte, or no sequence byte
        }
    }
    return 0;
}

bool PosixConsole::readLine(char* buf, int max) {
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
