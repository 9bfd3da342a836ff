#include "platform/posix.h"

#include "platform/linecopy.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace pgmc {

namespace {

// The bytes written, fewer than n when a write failed (a full disk, a
// file-size limit, a closed pipe; errno says why).
size_t writeAll(int fd, const char* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<size_t>(w);
    }
    return done;
}

// The signals that end a run. While one is handled every other signal
// waits, as the mask of the handlers' action (made once) says.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction handling;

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

// The terminal as the run found it, and the two settings of a dialogue on
// it: quiet (no echo, lines as usual) while compiling, so that keys typed
// meanwhile do not garble the progress line, and raw (no echo, key by key)
// at a pause. The found settings are restored at every end, when the run
// is stopped (Ctrl-Z) and by the handlers of the signals that end it; after
// fg the run's setting is taken up again. The terminal is changed only
// while the run is in the foreground, so that a background job is not
// stopped for it.
struct termios savedTerminal, quietTerminal, rawTerminal;
bool terminalKnown;   // savedTerminal holds the settings found
volatile sig_atomic_t terminalMode = 0;   // the run's setting: 0 as found, 1 quiet, 2 raw
volatile sig_atomic_t terminalChanged = 0;   // a setting other than the found one is in force

// A terminal that is not the run's controlling one has no foreground to
// keep to.
bool inForeground() {
    pid_t foreground = tcgetpgrp(0);
    return foreground < 0 || foreground == getpgrp();
}

void applyTerminal() {
    if (!terminalKnown) return;
    if (terminalMode == 0) {
        if (terminalChanged) tcsetattr(0, TCSANOW, &savedTerminal);
        terminalChanged = 0;
        return;
    }
    if (!inForeground()) return;
    terminalChanged = 1;
    tcsetattr(0, TCSANOW, terminalMode == 2 ? &rawTerminal : &quietTerminal);
}

void setTerminalMode(int mode) {
    terminalMode = mode;
    applyTerminal();
}

void restoreTerminal() {
    if (terminalChanged) {
        tcsetattr(0, TCSANOW, &savedTerminal);
        terminalChanged = 0;
    }
}

// What standard output left on the terminal's last line, so that a signal
// can end that line and fg can draw it again. Kept only when standard
// output is a terminal; while it changes a handler leaves it alone.
bool outputOnTerminal;
char shownLine[512];
volatile sig_atomic_t shownLength = 0;   // -1: longer than shownLine
volatile sig_atomic_t shownBusy = 0;

void noteShown(const char* text, size_t n) {
    shownBusy = 1;
    const void* end = memrchr(text, '\n', n);
    size_t from = 0;
    long length = shownLength;
    if (end) {
        from = static_cast<size_t>(static_cast<const char*>(end) - text) + 1;
        length = 0;
    }
    size_t tail = n - from;
    if (length >= 0 && tail <= sizeof shownLine - static_cast<size_t>(length)) {
        memcpy(shownLine + length, text + from, tail);
        length += static_cast<long>(tail);
    } else {
        length = -1;
    }
    shownLength = static_cast<sig_atomic_t>(length);
    shownBusy = 0;
}

// A run that ends with the terminal's line open ends it, so that the
// shell's prompt starts on a line of its own.
void endShownLine() {
    if (outputOnTerminal && shownLength != 0) {
        ssize_t w = ::write(1, "\n", 1);
        (void)w;
        shownLength = 0;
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

// The file a signal that ends the run removes (the object file of a batch
// run that did not complete), kept where a handler can read it: named (1)
// before it is created, and removed (2) once its creation has begun as a
// regular file of the run's own, as long as the name is a regular file
// (not a symbolic link, FIFO or device put there meanwhile).
char removedBySignal[4096 + 8];
volatile sig_atomic_t removalArmed = 0;

void removeOwnObject() {
    struct stat st;
    if (removalArmed == 2 && ::lstat(removedBySignal, &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(removedBySignal);
}

// Also called outside a handler, for a signal deferred while the listing
// was busy: the other ending signals are held from here on, so that no
// second one writes the listing's block again.
void endBySignal(int sig) {
    sigprocmask(SIG_BLOCK, &handling.sa_mask, nullptr);
    restoreTerminal();
    writeListingNow();
    removeOwnObject();
    endShownLine();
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

// Stopped with the terminal as found; after fg the run's setting again, and
// the last line drawn again (the shell has written its own lines since), so
// that a pause shows that a key is awaited.
void onStop(int) {
    int savedErrno = errno;
    restoreTerminal();
    signal(SIGTSTP, SIG_DFL);
    unblock(SIGTSTP);
    raise(SIGTSTP);   // stopped here until continued
    signal(SIGTSTP, onStop);
    applyTerminal();
    if (!shownBusy && shownLength > 0) {   // kept only on a terminal
        // from the line's start: behind the shell's lines, or over itself
        ssize_t w = ::write(1, "\r", 1);
        w = ::write(1, shownLine, static_cast<size_t>(shownLength));
        (void)w;
    }
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    applyTerminal();
    errno = savedErrno;
}

// Handles sig unless the run was started with it ignored (nohup, a
// background job of a plain shell); the other signals of the run wait
// while a handler runs.
void handle(int sig, void (*handler)(int)) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    handling.sa_handler = handler;
    sigaction(sig, &handling, nullptr);
}

class FdTextIn : public TextIn {
public:
    FdTextIn(int file, uint64_t device, uint64_t inode) : fd(file), dev(device), ino(inode) {}
    ~FdTextIn() override { ::close(fd); }

    // A plain line at once; any other by readRuns.
    size_t readLine(char* buf, int max) override {
        if (pos < len && max > 1) {
            size_t n = copyPlainLine(data + pos, len - pos, sizeof data - pos, buf, static_cast<size_t>(max) - 1);
            if (n != 0) {
                pos += n;
                lastTextLength = n;
                return n;
            }
        }
        return readRuns(buf, max);
    }

    void identity(uint64_t& d, uint64_t& i) const override {
        d = dev;
        i = ino;
    }
    // a plain line takes the bytes it stores; readRuns notes its own
    size_t lineBytes() const override { return before + pos == runEnd ? runBytes : lastTextLength; }
    size_t lineOffset() const override { return before + pos - lineBytes(); }

private:
    // Reads fill at most this much; the bytes behind may be read, not used.
    static const size_t dataSize = 131072;

    // Copies whole runs up to the line end (or a CR, to look behind it).
    [[gnu::noinline]] size_t readRuns(char* buf, int max) {
        size_t bufSize = max > 0 ? static_cast<size_t>(max) : 1;
        size_t start = before + pos;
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
        runEnd = before + pos;
        runBytes = runEnd - start;
        return line.n;
    }

    bool fill() {
        if (atEnd) return false;
        for (;;) {
            ssize_t r = ::read(fd, data, dataSize);
            if (r > 0) {
                before += len;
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
    size_t before = 0;   // the bytes of the file before data
    size_t runEnd = static_cast<size_t>(-1), runBytes = 0;   // where readRuns last ended, and its bytes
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
            if (writeAll(fd, text, n) < n) fail();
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
            if (::close(fd) != 0) fail();
            fd = -1;
            if (liveListing == this) liveListing = nullptr;
            endBusy();
        }
        return !failed;
    }
    // Only write(2): also called from a signal handler, never while busy.
    void writePending() {
        if (writeAll(fd, block, used) < used) fail();
        used = 0;
    }

private:
    void fail() {
        if (!failed) failure = errno;
        failed = true;
    }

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
    FdBinaryOut(int file, bool ownName) : fd(file) { own = ownName; }
    ~FdBinaryOut() override { ::close(fd); }
    size_t write(const uint8_t* p, size_t n) override {
        size_t done = writeAll(fd, reinterpret_cast<const char*>(p), n);
        if (done < n) failure = errno;
        return done;
    }
    void discard() override {
        if (ftruncate(fd, 0) != 0) {
            // nothing more can be done: the caller reports the failed write
        }
    }

private:
    int fd;
};

// Before an output is created: a regular file that other names share is
// removed, so that they keep their contents. True when the name is then
// free or a regular file (creating it gives a regular file of the run's
// own), false for a symbolic link, a FIFO or a device, which are written
// through.
bool freeOutputName(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode)) return false;
    if (st.st_nlink > 1) ::unlink(name.c_str());
    return true;
}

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

namespace {

// A terminal without a type, or of the type that takes no control
// sequences, gets the text alone.
bool takesCursorControl() {
    const char* term = getenv("TERM");
    return term && term[0] != '\0' && strcmp(term, "dumb") != 0;
}

} // namespace

PosixConsole::PosixConsole()
    : outIsTerminal(isatty(1)), inIsTerminal(isatty(0)), cursorControl(outIsTerminal && takesCursorControl()) {
    outputOnTerminal = outIsTerminal;
    sigfillset(&handling.sa_mask);
    handling.sa_flags = SA_RESTART;
    for (int sig : endingSignals) handle(sig, onSignal);
    if (inIsTerminal) {
        handle(SIGTSTP, onStop);
        signal(SIGCONT, onContinue);
    }
}

PosixConsole::~PosixConsole() {
    terminalMode = 0;
    restoreTerminal();
    endShownLine();
}

void PosixConsole::beginDialogue() {
    if (!inIsTerminal || terminalKnown || tcgetattr(0, &savedTerminal) != 0) return;
    terminalKnown = true;
    quietTerminal = savedTerminal;
    quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    rawTerminal = savedTerminal;
    rawTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    rawTerminal.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    rawTerminal.c_cc[VMIN] = 1;
    rawTerminal.c_cc[VTIME] = 0;
    setTerminalMode(1);
}

// Gathered dots are shown when this long has passed since standard output
// was last written.
bool PosixConsole::progressDue() {
    if (!outIsTerminal || ++dotsUnchecked < dotsPerCheck) return false;
    dotsUnchecked = 0;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    long ms = (now.tv_sec - lastShown.tv_sec) * 1000L + (now.tv_nsec - lastShown.tv_nsec) / 1000000L;
    return ms >= progressIntervalMs;
}

void PosixConsole::clearScreen() {
    if (cursorControl) out("\x1b[2J\x1b[H", 7);
}

void PosixConsole::moveTo(int col, int row) {
    if (!cursorControl) return;
    std::string text = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
    out(text.data(), text.size());
}

// Standard output comes in blocks already (the compiler's console gathers
// it), so each piece is written as it comes; on a terminal the time it was
// last shown is kept for the progress dots.
void PosixConsole::out(const char* text, size_t n) {
    writeAll(1, text, n);
    if (!outIsTerminal) return;
    noteShown(text, n);
    clock_gettime(CLOCK_MONOTONIC_COARSE, &lastShown);
}

void PosixConsole::err(const char* text, size_t n) { writeAll(2, text, n); }

// The line end (LF, byte 10) is ENTER as CR is: Ctrl-J at a terminal, RET
// in an editor's shell buffer, a line from a pipe. Each byte is one key.
int PosixConsole::readKey() {
    beginDialogue();
    int c;
    if (!terminalKnown) {
        c = readByte(0);
    } else {
        int before = terminalMode;
        setTerminalMode(2);
        c = readByte(0);
        if (c == 27 && byteWithin(0, escapeDelayMs)) c = skipKeySequence();
        setTerminalMode(before);
    }
    return c == '\n' ? 13 : c;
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

// A line typed on the terminal is echoed as it is typed.
bool PosixConsole::readLine(char* buf, int max) {
    int before = terminalMode;
    setTerminalMode(0);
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
    setTerminalMode(before);
    return any;
}

// A write beyond the file-size limit then fails with EFBIG and is reported
// as any failed write is, instead of ending the run without a word.
PosixFileSystem::PosixFileSystem() { signal(SIGXFSZ, SIG_IGN); }

std::unique_ptr<TextIn> PosixFileSystem::openText(const std::string& name) {
    int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) {
        lastError = errno;
        return nullptr;
    }
    struct stat st;
    int statResult = fstat(fd, &st);
    if (statResult != 0 || S_ISDIR(st.st_mode)) {
        lastError = statResult != 0 ? errno : EISDIR;
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FdTextIn>(fd, static_cast<uint64_t>(st.st_dev),
                                      static_cast<uint64_t>(st.st_ino));
}

std::unique_ptr<TextOut> PosixFileSystem::createText(const std::string& name) {
    freeOutputName(name);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        lastError = errno;
        return nullptr;
    }
    return std::make_unique<FdTextOut>(fd);
}

// The file a signal is to remove is taken as the run's own before it is
// opened (it is emptied then anyway): a name that is free or a regular file
// of one name gives a regular file of the run's own, which the open of a
// regular file does not keep waiting for. A name that leads elsewhere (where
// the open may wait, as for a FIFO) is never taken.
std::unique_ptr<BinaryOut> PosixFileSystem::createBinary(const std::string& name) {
    bool plain = freeOutputName(name);
    if (plain && removalArmed == 1) removalArmed = 2;   // the object file, named just before
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        lastError = errno;
        if (removalArmed == 2) removalArmed = 0;
        return nullptr;
    }
    return std::make_unique<FdBinaryOut>(fd, plain);
}

bool PosixFileSystem::removeFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

bool PosixFileSystem::plainFile(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixFileSystem::identity(const std::string& name, uint64_t& dev, uint64_t& ino) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return false;
    dev = static_cast<uint64_t>(st.st_dev);
    ino = static_cast<uint64_t>(st.st_ino);
    return true;
}

const char* PosixFileSystem::failureReason() const {
    return lastError == 0 || lastError == ENOENT ? nullptr : strerror(lastError);
}

void PosixFileSystem::removeOnSignal(const std::string& name) {
    removalArmed = 0;
    if (name.empty() || name.size() >= sizeof removedBySignal) return;
    memcpy(removedBySignal, name.c_str(), name.size() + 1);
    removalArmed = 1;
}

} // namespace pgmc
