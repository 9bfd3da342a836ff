// The pgmc binary where its input or output goes away: a pipe closed by
// its reader, two signals at once, keys from a pipe, and sources whose
// reads end or fail as a terminal's and a broken file's do.
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace pgmc::test;
namespace fs = std::filesystem;

namespace {

const std::string prompt = "Press ENTER to continue, ESC to quit";

class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/pgmc-signals-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        dir = work;
        signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    BinaryRun run(const std::vector<std::string>& args, const std::string& input = "", BinaryOptions o = {}) {
        o.dir = dir.string();
        o.args = args;
        o.input = input;
        return runBinary(o);
    }

    // Starts pgmc in dir with the descriptors given (-1: /dev/null), every
    // signal at its default as a shell leaves it; `session` makes it lead a
    // session of its own, whose terminal standard input is.
    pid_t start(const std::vector<std::string>& args, int in, int out, int err, bool session = false,
                const std::vector<int>& closeInChild = {}) {
        pid_t pid = fork();
        if (pid == 0) {
            if (session) setsid();
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(sig, SIG_DFL);
            int null = open("/dev/null", O_RDWR);
            dup2(in >= 0 ? in : null, 0);
            dup2(out >= 0 ? out : null, 1);
            dup2(err >= 0 ? err : null, 2);
            for (int fd : closeInChild) close(fd);
            if (chdir(dir.c_str()) != 0) _exit(120);
            std::vector<char*> argv{const_cast<char*>(PGMC_BINARY)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(PGMC_BINARY, argv.data());
            _exit(121);
        }
        return pid;
    }

    // The wait status; a run that has not ended after 20 seconds is killed.
    static int waitFor(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 2000; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return status;
            usleep(10000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return status;
    }

    // Waits until `done` holds, for at most 5 seconds.
    template <class F>
    static bool within5s(F done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            usleep(10000);
        }
        return false;
    }

    static int unread(int fd) {
        int n = -1;
        return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
    }

    fs::path dir;
};

// A program with many errors: more report lines than a pipe holds.
std::string manyErrors() {
    std::string s = "PROGRAM P;\nBEGIN\n";
    for (int i = 0; i < 3000; ++i) s += "  X := 1;\n";
    return s + "END.\n";
}

} // namespace

// pgmc --batch MANY 2>&1 | head -1: the closed pipe ends the run as a
// signal does, status 128 + 13, and no object is left for make to take as
// up to date (an older one is gone too).
TEST_F(Signals, batchIntoAClosedPipe) {
    writeFile(dir / "MANY.src", manyErrors());
    writeFile(dir / "MANY.pgm", "an older object");
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = start({"--batch", "MANY"}, -1, p[1], p[1], false, {p[0]});
    close(p[1]);
    std::string seen;
    EXPECT_TRUE(awaitOutput(p[0], seen, "\n"));
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "Compiling MANY.src");
    close(p[0]);
    int status = waitFor(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    EXPECT_FALSE(fs::exists(dir / "MANY.pgm"));
    if (access("/usr/bin/make", X_OK) == 0) {
        writeFile(dir / "Makefile", "MANY.pgm: MANY.src\n\tpgmc --batch MANY\n");
        BinaryOptions q;
        q.binary = "/usr/bin/make";
        q.dir = dir.string();
        q.args = {"-q", "MANY.pgm"};   // 1: to be made
        EXPECT_EQ(runProgram(q).status, 1);
    }
}

// A dialogue on a terminal whose output goes into a pipe that is closed:
// the run ends by the signal and gives the terminal back as it found it
// (echo on, lines as usual).
TEST_F(Signals, dialogueIntoAClosedPipeRestoresTheTerminal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty";
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    writeFile(dir / "MANY.src", manyErrors());
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t pid = start({"MANY"}, slave, p[1], -1, true, {p[0], master});
    close(p[1]);
    close(slave);
    std::string seen;
    EXPECT_TRUE(awaitOutput(p[0], seen, prompt)) << seen;
    // at the pause the keys are read raw, without echo
    EXPECT_TRUE(within5s([&] {
        struct termios t;
        return tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
    }));
    close(p[0]);
    ASSERT_EQ(write(master, "\r", 1), 1);
    int status = waitFor(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    struct termios after;
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
    close(master);
}

// SIGINT, and SIGTERM while the first handler writes the listing's last
// block: the second waits, so the listing is an exact prefix of the whole
// one, ending at a line end, and the run ends by the first signal. The
// source comes from a FIFO, so that pgmc waits for more with lines in its
// listing's block; the listing is a FIFO with room for 4096 bytes, in which
// the handler's write waits.
TEST_F(Signals, secondSignalWhileTheFirstIsHandled) {
    std::string head = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n";
    for (int i = 0; i < 600; ++i) head += "  X := X + 1;\n";
    writeFile(dir / "W.src", head + "END.\n");
    ASSERT_EQ(run({"--batch", "W", "LIST"}).status, 0);
    const std::string whole = readFile(dir / "W.lst");
    ASSERT_GT(whole.size(), 8192u);
    for (const char* f : {"W.src", "W.lst", "W.pgm"}) fs::remove(dir / f);

    ASSERT_EQ(mkfifo((dir / "W.src").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "W.lst").c_str(), 0600), 0);
    int source = open((dir / "W.src").c_str(), O_RDWR);   // a writer, so that pgmc's open goes on
    int listing = open((dir / "W.lst").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(source, 0);
    ASSERT_GE(listing, 0);
    if (fcntl(listing, F_SETPIPE_SZ, 4096) != 4096) GTEST_SKIP() << "pipe size not settable";
    pid_t pid = start({"--batch", "W", "LIST"}, -1, -1, -1, false, {source, listing});
    ASSERT_EQ(write(source, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    // every line taken, and a moment to list them
    EXPECT_TRUE(within5s([&] { return unread(source) == 0; }));
    usleep(300000);
    EXPECT_EQ(unread(listing), 0);   // all of it still in the block
    kill(pid, SIGINT);
    EXPECT_TRUE(within5s([&] { return unread(listing) == 4096; }));
    usleep(100000);
    kill(pid, SIGTERM);
    usleep(100000);
    std::string got;
    for (;;) {
        struct pollfd p{listing, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[4096];
        ssize_t n = read(listing, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    int status = waitFor(pid);
    close(source);
    close(listing);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_GT(got.size(), 4096u);
    EXPECT_EQ(whole.substr(0, got.size()), got);
    EXPECT_EQ(got.back(), '\n');
    EXPECT_FALSE(fs::exists(dir / "W.pgm"));
}

// Keys from a pipe: LF (a line of `yes ""`, Emacs's RET in its shell) is
// ENTER as CR is, and each byte is one key: "\r\n" answers two pauses.
TEST_F(Signals, lineFeedIsEnter) {
    const std::string two = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN X := Y; X := Z\nEND.\n";
    const std::string three = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN X := Y; X := Z; X := W\nEND.\n";
    writeFile(dir / "T.src", two);
    ASSERT_EQ(run({"T"}, "\r\r").status, 0);
    const std::string object = readFile(dir / "T.pgm");
    struct Case {
        std::string source, keys;
        int status;
    } cases[] = {
        {two, "\n\n", 0},
        {two, "\r\n", 0},
        {two, "\n\r", 0},
        // the third pause finds the keys used up: the end of input stops the run
        {three, "\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys == "\n\n" ? "LF LF" : c.keys == "\r\n" ? "CR LF" : "LF CR");
        fs::remove(dir / "T.pgm");
        writeFile(dir / "T.src", c.source);
        BinaryRun r = run({"T"}, c.keys);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(readFile(dir / "T.pgm"), c.status == 0 ? object : "");
    }
}

// A source read that fails (reading /proc/self/mem at offset 0) ends the
// source there, as the end of a file does: the run ends as for an empty
// source, and does not read again and again.
TEST_F(Signals, failingSourceReadIsTheEnd) {
    if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc";
    writeFile(dir / "E.src", "");
    BinaryRun empty = run({"--batch", "E"});
    fs::create_symlink("/proc/self/mem", dir / "M.src");
    BinaryOptions o;
    o.timeoutSeconds = 10;
    BinaryRun r = run({"--batch", "M"}, "", o);
    EXPECT_EQ(r.status, empty.status);
    std::string expected = empty.err;
    for (size_t at = expected.find("E.src"); at != std::string::npos; at = expected.find("E.src", at))
        expected.replace(at, 5, "M.src");
    EXPECT_EQ(r.err, expected);
}

// A terminal's end of input (Ctrl-D) ends the source for good: lines typed
// after it are not read, so the run is that of the source cut there. An
// unclosed comment reads on past the end (error 57 at the second empty
// piece), where a line typed later would close it.
TEST_F(Signals, endOfInputFromATerminalIsFinal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty";
    std::string slaveName = ptsname(master);
    int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);   // keeps the terminal's settings alive
    ASSERT_GE(slave, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    t.c_lflag |= ICANON;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    const std::string typed = "PROGRAM P;\n{ open\n\x04" "} BEGIN END.\n";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    fs::create_symlink(slaveName, dir / "T.src");
    BinaryOptions o;
    o.timeoutSeconds = 10;
    BinaryRun r = run({"--batch", "T"}, "", o);
    close(slave);
    close(master);
    fs::remove(dir / "T.src");
    writeFile(dir / "T.src", "PROGRAM P;\n{ open\n");
    BinaryRun cut = run({"--batch", "T"});
    EXPECT_EQ(r.status, cut.status);
    EXPECT_EQ(r.err, cut.err);
}
