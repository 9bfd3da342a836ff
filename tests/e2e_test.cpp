// The pgmc binary on real files, with standard input from a pipe.
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pgmc::test;
namespace fs = std::filesystem;

namespace {

const Bytes smallest{3, 0, 0, 112, 8, 0, 0, 0, 0};
const std::string smallSource = "PROGRAM P;\nBEGIN\nEND.\n";
const std::string prompt = "Press ENTER to continue, ESC to quit";

Bytes readBytes(const fs::path& p) {
    std::string s = readFile(p);
    return Bytes(s.begin(), s.end());
}

// Options with one flag set, or another umask.
BinaryOptions with(bool BinaryOptions::*flag) {
    BinaryOptions o;
    o.*flag = true;
    return o;
}

BinaryOptions masked(int mask) {
    BinaryOptions o;
    o.mask = mask;
    return o;
}

// Waits for the child; one that has not ended after 30 seconds hangs, and is
// killed: its wait status then shows no normal exit.
int waitFor(pid_t pid) {
    int wstatus = 0;
    for (int i = 0; i < 3000; ++i) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) return wstatus;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
    return wstatus;
}

// A fresh working directory per test. The terminals made here are of a
// type that takes cursor sequences, whatever the tests were started from.
class Binary : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/pgmc-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        dir = work;
        setenv("TERM", "xterm", 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs pgmc in `dir` with `input` written into a pipe on standard input,
    // the descriptors and umask as `o` gives them.
    BinaryRun run(const std::vector<std::string>& args, const std::string& input = "",
                  BinaryOptions o = {}) {
        o.dir = dir.string();
        o.args = args;
        o.input = input;
        return runBinary(o);
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            names.push_back(e.path().lexically_relative(dir).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

} // namespace

TEST_F(Binary, compilesWithListing) {
    writeFile(dir / "DEMO.src", smallSource);
    BinaryRun r = run({"DEMO", "LIST"});
    EXPECT_EQ(r.status, 0);
    // standard output is no terminal: no screen control sequences
    EXPECT_EQ(r.out, "Compiling DEMO.src\n     1  ...\n (EOF)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);
    std::string lst = readFile(dir / "DEMO.lst");
    EXPECT_EQ(lst.rfind("     0  PROGRAM P;\n     2  BEGIN\n     3  END.\n", 0), 0u) << lst;
    EXPECT_EQ(listing(), (std::vector<std::string>{"DEMO.lst", "DEMO.pgm", "DEMO.src"}));
}

TEST_F(Binary, fileNaming) {
    writeFile(dir / "DEMO.src", smallSource);
    BinaryRun r = run({"DEMO.XYZ"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling DEMO.src\n     1  ...\n (EOF)\n");
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);
    EXPECT_EQ(listing(), (std::vector<std::string>{"DEMO.pgm", "DEMO.src"}));

    fs::remove(dir / "DEMO.pgm");
    fs::rename(dir / "DEMO.src", dir / "x");
    fs::create_directory(dir / "sub");
    fs::rename(dir / "x", dir / "sub" / "DEMO.src");
    r = run({"sub/DEMO", "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling sub/DEMO.src\n     1  ...\n (EOF)\n");
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);   // in the current directory
    EXPECT_EQ(listing(), (std::vector<std::string>{"DEMO.pgm", "sub", "sub/DEMO.lst",
                                                   "sub/DEMO.src"}));

    // a dot in a directory name is no extension
    fs::create_directory(dir / "d.x");
    writeFile(dir / "d.x" / "E.src", smallSource);
    r = run({"d.x/E"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readBytes(dir / "E.pgm"), smallest);
}

// The prompt's line and the pause keys come from the same pipe, in order.
TEST_F(Binary, promptFromAPipe) {
    writeFile(dir / "DEMO.src", ";BEGIN END.\n");
    BinaryRun r = run({}, "DEMO\n\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Enter program name: Compiling DEMO.src\n     1  ."
                     "\n    1 : ;BEGIN END.\n******* ^PROGRAM expected\n" + prompt +
                     "\n (EOF)\n");
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);
    EXPECT_FALSE(fs::exists(dir / "DEMO.lst"));

    r = run({}, "DEMO\n\x1b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), Bytes{});

    r = run({}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Enter program name: File .src not found\n");

    // of a longer line 79 characters are read and the 79th is dropped
    r = run({}, std::string(85, 'A') + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Enter program name: File " + std::string(78, 'A') + ".src not found\n");
}

TEST_F(Binary, helpAndVersionTouchNoFile) {
    writeFile(dir / "T.src", smallSource);
    for (const char* option : {"--help", "-h", "--version"}) {
        BinaryRun r = run({option, "T", "LIST"});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_FALSE(r.out.empty()) << option;
        EXPECT_EQ(listing(), (std::vector<std::string>{"T.src"})) << option;
    }
    EXPECT_EQ(run({"--version"}).out.rfind("pgmc ", 0), 0u);
}

TEST_F(Binary, exitStatusesAtThePause) {
    writeFile(dir / "T.src", "BEGIN END.\n");   // errors 3, 14, 14
    struct Case {
        std::string keys;
        int status;
        bool written;
    } cases[] = {
        {"\r\r\r", 0, true},
        {"ab\n\r\r \r", 0, true},   // other keys, a line feed among them, are ignored
        {"\x1b", 1, false},
        {"\r\x1b", 1, false},
        {"", 1, false},             // end of input acts as ESC
        {"\r\r", 1, false},
    };
    for (const Case& c : cases) {
        BinaryRun r = run({"T"}, c.keys);
        EXPECT_EQ(r.status, c.status) << c.keys.size();
        EXPECT_EQ(readBytes(dir / "T.pgm"), c.written ? smallest : Bytes{}) << c.keys.size();
        EXPECT_EQ(r.err, "");
        // the console text so far reaches standard output also on a stop
        const std::string end = c.written ? "\n (EOF)\n" : prompt;
        ASSERT_GE(r.out.size(), end.size());
        EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << c.keys.size();
    }
}

// A listing longer than the blocks it is written in holds every line read
// when ESC or a fatal stop ends the run. The block's first declaration
// symbol puts the 0 byte of its empty name list at address 2, so the lines
// read after that one are listed at 3.
TEST_F(Binary, longListingOnAStop) {
    const std::string remark = "{ a comment line, to make the listing long }\n";
    std::string comments;
    for (int i = 0; i < 6000; ++i) comments += remark;
    auto listedAt = [](const char* address, const std::string& lines) {
        std::string listed;
        for (size_t from = 0; from < lines.size();) {
            size_t end = lines.find('\n', from) + 1;
            listed += address + lines.substr(from, end - from);
            from = end;
        }
        return listed;
    };
    std::string types;
    for (int i = 0; i < 101; ++i) types += "  A" + std::to_string(i) + " = ARRAY [1..2] OF INTEGER;\n";
    struct Case {
        std::string source, keys, listed;
    } cases[] = {
        // ESC at the undeclared Y
        {"PROGRAM P;\nVAR X: INTEGER;\n" + comments + "BEGIN X := Y END.\n", "\x1b",
         "     0  PROGRAM P;\n     2  VAR X: INTEGER;\n" +
             listedAt("     3  ", comments + "BEGIN X := Y END.\n")},
        // the 101st array range fills the array table
        {"PROGRAM P;\n" + comments + "TYPE\n" + types + "BEGIN END.\n", "",
         "     0  PROGRAM P;\n" + listedAt("     2  ", comments + "TYPE\n") +
             listedAt("     3  ", types)},
    };
    for (const Case& c : cases) {
        writeFile(dir / "T.src", c.source);
        BinaryRun r = run({"T", "LIST"}, c.keys);
        EXPECT_EQ(r.status, 1);
        std::string lst = readFile(dir / "T.lst");
        EXPECT_GT(lst.size(), 300000u);
        EXPECT_TRUE(lst == c.listed) << lst.size() << " bytes, not " << c.listed.size();
    }
}

// A closed standard descriptor behaves as /dev/null: no file of the run
// takes its number, so keys never come from the source and console text
// never lands in the listing.
TEST_F(Binary, closedStandardDescriptors) {
    const std::string withError = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN X := Y; X := 1\nEND.\n";
    // no standard input: end of input at the pause acts as ESC. The source
    // fills the first 64 KB read of it with whole lines; read as keys, what
    // follows would give an ENTER at its CR and lose the statement before it.
    std::string source = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN X := Y\n";
    while (source.size() < 65536 - 40) source += "{ a comment line }\n";
    source += "{" + std::string(65536 - source.size() - 3, ' ') + "}\n";
    ASSERT_EQ(source.size(), 65536u);
    writeFile(dir / "T.src", source + "; X := 1\r\nEND.\n");
    BinaryRun in = run({"T"}, "", with(&BinaryOptions::closeIn));
    EXPECT_EQ(in.status, 1);
    EXPECT_NE(in.out.find("^Undeclared identifier\n" + prompt), std::string::npos) << in.out;
    EXPECT_EQ(readBytes(dir / "T.pgm"), Bytes{});
    // no standard output: the listing holds the listing alone, also when a
    // pause has the console's text written out
    writeFile(dir / "T.src", withError);
    BinaryRun out = run({"T", "LIST"}, "\r\r", with(&BinaryOptions::closeOut));
    EXPECT_EQ(out.status, 0);
    std::string lst = readFile(dir / "T.lst");
    EXPECT_EQ(lst.rfind("     0  PROGRAM P;\n     2  VAR X: INTEGER;\n", 0), 0u) << lst;
    EXPECT_EQ(lst.find("Compiling"), std::string::npos) << lst;
    EXPECT_EQ(lst.find(prompt), std::string::npos) << lst;
    // no standard error: batch diagnostics go nowhere, not into the listing
    writeFile(dir / "T.src", withError);
    BinaryRun err = run({"--batch", "T", "LIST"}, "", with(&BinaryOptions::closeErr));
    EXPECT_EQ(err.status, 2);
    EXPECT_EQ(err.out, "Compiling T.src\n (EOF)\n");
    lst = readFile(dir / "T.lst");
    EXPECT_EQ(lst.rfind("     0  PROGRAM P;\n", 0), 0u) << lst;
    EXPECT_EQ(lst.find("error"), std::string::npos) << lst;
}

// Both streams into one file: each diagnostic on a line of its own, at
// its undeclared name (Y at column 12 of line 3, Z at 20).
TEST_F(Binary, batchStreamsMerged) {
    writeFile(dir / "T.src", "PROGRAM P;\nVAR X: INTEGER;\nBEGIN X := Y; X := Z\nEND.\n");
    BinaryRun r = run({"--batch", "T"}, "", with(&BinaryOptions::merge));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Compiling T.src\nT.src:3:12: error 33: Undeclared identifier\n"
                     "T.src:3:20: error 33: Undeclared identifier\n (EOF)\n");
}

TEST_F(Binary, filesThatCannotBeOpened) {
    // a directory is a source that cannot be opened
    fs::create_directory(dir / "D.src");
    BinaryRun r = run({"D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File D.src not found\n");
    EXPECT_FALSE(fs::exists(dir / "D.pgm"));

    // a missing source leaves an existing object file as it was
    writeFile(dir / "M.pgm", "old");
    r = run({"M", "LIST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File M.src not found\n");
    EXPECT_EQ(readFile(dir / "M.pgm"), "old");
    EXPECT_TRUE(fs::exists(dir / "M.lst"));
    EXPECT_EQ(readFile(dir / "M.lst"), "");

    // the object path is a directory
    writeFile(dir / "O.src", smallSource);
    fs::create_directory(dir / "O.pgm");
    r = run({"O"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Could not open O.pgm.\n");

    // the listing path is a directory: go on without a listing
    writeFile(dir / "L.src", smallSource);
    fs::create_directory(dir / "L.lst");
    r = run({"L", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Could not open list file L.lst\nCompiling L.src\n     1  ...\n (EOF)\n");
    EXPECT_EQ(readBytes(dir / "L.pgm"), smallest);

    // an include file that is a directory: error 59
    writeFile(dir / "I.src", "PROGRAM P;\n{$I incdir}\nBEGIN END.\n");
    fs::create_directory(dir / "incdir");
    r = run({"I"}, "\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dialogueErrorNumbers(r.out), (std::vector<int>{59}));
    EXPECT_EQ(readBytes(dir / "I.pgm"), smallest);
}

// A CR directly before LF is dropped; the listing has "\n" line ends.
TEST_F(Binary, crLfSource) {
    writeFile(dir / "T.src", "PROGRAM P;\r\nBEGIN\r\nEND.\r\n");
    BinaryRun r = run({"T", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readBytes(dir / "T.pgm"), smallest);
    std::string lst = readFile(dir / "T.lst");
    EXPECT_EQ(lst.rfind("     0  PROGRAM P;\n     2  BEGIN\n     3  END.\n", 0), 0u) << lst;
    EXPECT_EQ(lst.find('\r'), std::string::npos);

    // the 239-character piece limit counts after the CR is dropped
    writeFile(dir / "W.src", "PROGRAM P;\r\n{" + std::string(236, 'c') + "}\r\nBEGIN END.\r\n");
    r = run({"W", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling W.src\n     1  ...\n (EOF)\n");   // three lines, no pieces
}

TEST_F(Binary, objectFileMode) {
    writeFile(dir / "T.src", smallSource);
    BinaryRun r = run({"T"}, "", masked(027));
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(stat((dir / "T.pgm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Include cycles are found by the file's identity, also through a link.
TEST_F(Binary, includeCycleThroughALink) {
    writeFile(dir / "T.src", "PROGRAM P;\n{$I A.INC}\nBEGIN END.\n");
    writeFile(dir / "A.INC", "{ a }\n{$I B.INC}\n");
    fs::create_symlink("A.INC", dir / "B.INC");
    BinaryRun r = run({"T"}, "\r\r\r\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dialogueErrorNumbers(r.out), (std::vector<int>{58}));
    EXPECT_EQ(readBytes(dir / "T.pgm"), smallest);
}


// Standard output is flushed before every wait for input: the prompt and
// the pause text arrive while the compiler waits for them to be answered.
TEST_F(Binary, outputIsFlushedBeforeEachWait) {
    writeFile(dir / "DEMO.src", ";BEGIN END.\n");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (chdir(dir.c_str()) != 0) _exit(120);
        execl(PGMC_BINARY, PGMC_BINARY, static_cast<char*>(nullptr));
        _exit(121);
    }
    close(in[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_IGN);
    std::string seen;
    bool promptShown = awaitOutput(out[0], seen, "Enter program name: ");
    EXPECT_TRUE(promptShown) << seen;
    if (promptShown) {
        EXPECT_EQ(write(in[1], "DEMO\n", 5), 5);
    }
    bool pauseShown = promptShown && awaitOutput(out[0], seen, prompt);
    EXPECT_TRUE(pauseShown) << seen;
    if (pauseShown) {
        EXPECT_EQ(write(in[1], "\r", 1), 1);
    }
    close(in[1]);
    awaitOutput(out[0], seen, "\n (EOF)\n");
    close(out[0]);
    int wstatus = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(seen, "Enter program name: Compiling DEMO.src\n     1  ."
                    "\n    1 : ;BEGIN END.\n******* ^PROGRAM expected\n" + prompt +
                    "\n (EOF)\n");
}

// On a terminal: the screen is cleared and the prompt placed with ANSI
// sequences, the pause reads a raw key (ENTER arrives as 13, no echo), and
// the terminal's settings are restored afterwards.
TEST_F(Binary, onATerminal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty";
    std::string slaveName = ptsname(master);
    writeFile(dir / "DEMO.src", ";BEGIN END.\n");
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(122);
        dup2(slave, 0);
        dup2(slave, 1);
        close(slave);
        close(master);
        if (chdir(dir.c_str()) != 0) _exit(120);
        execl(PGMC_BINARY, PGMC_BINARY, static_cast<char*>(nullptr));
        _exit(121);
    }
    std::string seen;
    bool promptShown = awaitOutput(master, seen, "Enter program name: ");
    EXPECT_TRUE(promptShown) << seen;
    if (promptShown) {
        EXPECT_EQ(write(master, "DEMO\n", 5), 5);
    }
    bool pauseShown = promptShown && awaitOutput(master, seen, prompt);
    EXPECT_TRUE(pauseShown) << seen;
    if (pauseShown) {
        // wait until the key read has put the terminal into raw mode
        struct termios t;
        for (int i = 0; i < 500; ++i) {
            if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON)) break;
            usleep(10000);
        }
        EXPECT_FALSE(t.c_lflag & ECHO);
        EXPECT_FALSE(t.c_iflag & ICRNL);
        EXPECT_EQ(write(master, "\r", 1), 1);
    }
    awaitOutput(master, seen, " (EOF)");
    int wstatus = waitFor(pid);
    struct termios after;
    if (tcgetattr(master, &after) == 0) {
        EXPECT_TRUE(after.c_lflag & ICANON);
        EXPECT_TRUE(after.c_lflag & ECHO);
    }
    close(master);
    EXPECT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    EXPECT_EQ(seen.rfind("\x1b[2J\x1b[H\x1b[10;10HEnter program name: ", 0), 0u) << seen;
    // the typed name is echoed by the terminal; the ENTER of the pause is not
    EXPECT_NE(seen.find("Enter program name: DEMO\r\n\x1b[2J\x1b[HCompiling DEMO.src"),
              std::string::npos) << seen;
    EXPECT_NE(seen.find("******* ^PROGRAM expected\r\n" + prompt + "\r\n (EOF)"),
              std::string::npos) << seen;
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);
}

namespace {

// pgmc on a pseudo-terminal, as a shell runs a job: an intermediate
// process leads the terminal's session, as the shell does, and starts pgmc
// in a process group of its own in the foreground, so that Ctrl-C and
// Ctrl-Z reach pgmc alone and a stop really stops it (the group is not
// orphaned). The intermediate tells on `events` how pgmc stopped ('S') and
// ended ('X' and the wait status), and sends SIGCONT for a byte on `resume`.
struct TerminalJob {
    int master = -1, events = -1, resume = -1;
    pid_t leader = -1;

    bool start(const fs::path& dir, const std::vector<std::string>& args) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        std::string slaveName = ptsname(master);
        int ev[2], rs[2];
        if (pipe(ev) != 0 || pipe(rs) != 0) return false;
        leader = fork();
        if (leader == 0) {
            close(ev[0]);
            close(rs[1]);
            setsid();
            int slave = open(slaveName.c_str(), O_RDWR);
            if (slave < 0) _exit(122);
            signal(SIGTTOU, SIG_IGN);
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                tcsetpgrp(slave, getpid());
                signal(SIGTTOU, SIG_DFL);
                dup2(slave, 0);
                dup2(slave, 1);
                close(slave);
                close(ev[1]);
                close(rs[0]);
                if (chdir(dir.c_str()) != 0) _exit(120);
                std::vector<char*> argv{const_cast<char*>(PGMC_BINARY)};
                for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execv(PGMC_BINARY, argv.data());
                _exit(121);
            }
            setpgid(job, job);
            tcsetpgrp(slave, job);
            for (;;) {
                int ws = 0;
                if (waitpid(job, &ws, WUNTRACED) != job) _exit(123);
                if (WIFSTOPPED(ws)) {
                    if (write(ev[1], "S", 1) != 1) _exit(124);
                    char c;
                    if (read(rs[0], &c, 1) != 1) _exit(125);
                    tcsetpgrp(slave, job);
                    kill(job, SIGCONT);
                    continue;
                }
                char msg[1 + sizeof ws];
                msg[0] = 'X';
                memcpy(msg + 1, &ws, sizeof ws);
                if (write(ev[1], msg, sizeof msg) != static_cast<ssize_t>(sizeof msg)) _exit(124);
                _exit(0);
            }
        }
        close(ev[1]);
        close(rs[0]);
        events = ev[0];
        resume = rs[1];
        return true;
    }

    // The next event of pgmc: 'S' for a stop, 'X' for its end with the
    // wait status in `status`; 0 when none came within 10 seconds.
    char nextEvent(int& status) {
        struct pollfd p{events, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return 0;
        char c = 0;
        if (read(events, &c, 1) != 1) return 0;
        if (c == 'X' && read(events, &status, sizeof status) != static_cast<ssize_t>(sizeof status))
            return 0;
        return c;
    }

    // The exit status of pgmc's end as the next event; -1 for any other
    // event, an end by a signal or none.
    int exitStatus() {
        int status = 0;
        return nextEvent(status) == 'X' && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether the terminal's line discipline reaches the wanted ICANON
    // setting within 5 seconds.
    bool canonicalBecomes(bool wanted) const {
        for (int i = 0; i < 500; ++i) {
            struct termios t;
            if (tcgetattr(master, &t) == 0 && static_cast<bool>(t.c_lflag & ICANON) == wanted) return true;
            usleep(10000);
        }
        return false;
    }

    ~TerminalJob() {
        if (leader > 0) {
            kill(leader, SIGKILL);
            waitFor(leader);
        }
        for (int fd : {master, events, resume})
            if (fd >= 0) close(fd);
    }
};

const std::string errorAtLineThree = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN X := Y\nEND.\n";

// Starts pgmc with args on a terminal and waits until it reads keys raw at
// its first pause; false when there is no pty.
bool startAtThePause(TerminalJob& job, const fs::path& dir, const std::vector<std::string>& args,
                     std::string& seen) {
    if (!job.start(dir, args)) return false;
    EXPECT_TRUE(awaitOutput(job.master, seen, prompt)) << seen;
    EXPECT_TRUE(job.canonicalBecomes(false));
    return true;
}

} // namespace

// An arrow or function key at the pause is one key to ignore, sequence and
// all; ENTER then goes on.
TEST_F(Binary, keySequencesAtThePause) {
    writeFile(dir / "T.src", errorAtLineThree);
    BinaryRun enter = run({"T"}, "\r");
    ASSERT_EQ(enter.status, 0);
    const Bytes object = readBytes(dir / "T.pgm");
    fs::remove(dir / "T.pgm");
    TerminalJob job;
    std::string seen;
    if (!startAtThePause(job, dir, {"T"}, seen)) GTEST_SKIP() << "no pty";
    // the last a sequence cut short: what came is passed over, ENTER counts
    for (const char* key : {"\x1b[A", "\x1bOP", "\x1b[15~", "\x1b["}) {
        ASSERT_EQ(write(job.master, key, strlen(key)), static_cast<ssize_t>(strlen(key)));
        usleep(150000);
    }
    ASSERT_EQ(write(job.master, "\r", 1), 1);
    EXPECT_EQ(job.exitStatus(), 0);
    awaitOutput(job.master, seen, " (EOF)");
    EXPECT_EQ(seen.find("[A"), std::string::npos) << seen;
    EXPECT_EQ(readBytes(dir / "T.pgm"), object);
}

// An ESC that the next byte follows at once is the start of a key sequence,
// unless that byte is ESC too: a second ESC is a lone one, and stops the run.
TEST_F(Binary, twoEscapesAtThePauseStop) {
    writeFile(dir / "T.src", errorAtLineThree);
    TerminalJob job;
    std::string seen;
    if (!startAtThePause(job, dir, {"T"}, seen)) GTEST_SKIP() << "no pty";
    ASSERT_EQ(write(job.master, "\x1b\x1b", 2), 2);
    EXPECT_EQ(job.exitStatus(), 1);
    EXPECT_EQ(readBytes(dir / "T.pgm"), Bytes{});
}

// Ctrl-C at the pause ends the run by the signal, with the terminal
// restored and the listing as ESC leaves it.
TEST_F(Binary, interruptAtThePauseKeepsTheListing) {
    writeFile(dir / "T.src", errorAtLineThree);
    BinaryRun esc = run({"T", "LIST"}, "\x1b");
    ASSERT_EQ(esc.status, 1);
    const std::string escListing = readFile(dir / "T.lst");
    ASSERT_EQ(escListing.rfind("     0  PROGRAM P;\n", 0), 0u) << escListing;
    fs::remove(dir / "T.lst");

    TerminalJob job;
    std::string seen;
    if (!startAtThePause(job, dir, {"T", "LIST"}, seen)) GTEST_SKIP() << "no pty";
    ASSERT_EQ(write(job.master, "\x03", 1), 1);
    int status = 0;
    EXPECT_EQ(job.nextEvent(status), 'X');
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(job.canonicalBecomes(true));
    EXPECT_EQ(readFile(dir / "T.lst"), escListing);
}

// Ctrl-Z at the pause gives the terminal back as it was; after fg the
// pause reads raw again, so the first ENTER counts.
TEST_F(Binary, stopAndContinueAtThePause) {
    writeFile(dir / "T.src", errorAtLineThree);
    TerminalJob job;
    std::string seen;
    if (!startAtThePause(job, dir, {"T"}, seen)) GTEST_SKIP() << "no pty";
    ASSERT_EQ(write(job.master, "\x1a", 1), 1);
    int status = 0;
    ASSERT_EQ(job.nextEvent(status), 'S');
    EXPECT_TRUE(job.canonicalBecomes(true)) << "stopped with the terminal raw";
    ASSERT_EQ(write(job.resume, "c", 1), 1);
    EXPECT_TRUE(job.canonicalBecomes(false)) << "continued without raw key reads";
    ASSERT_EQ(write(job.master, "\r", 1), 1);
    EXPECT_EQ(job.exitStatus(), 0);
}

// An output that is the source (a symbolic or a hard link to it) stops the
// run before anything is emptied: the source and every other file stay as
// they were, and no output is created.
TEST_F(Binary, outputThatIsTheSource) {
    const std::string source = "PROGRAM A;\nBEGIN\nEND.\n";
    struct Case {
        const char* what;
        std::string link;
        bool hard;
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {"object, symbolic link", "A.pgm", false, {"A"}, "A.pgm is the same file as the source A.src\n", ""},
        {"object, hard link, batch", "A.pgm", true, {"--batch", "A"}, "",
         "A.pgm:1: error: same file as the source A.src\n"},
        // found before the listing is created
        {"object, with a listing asked for", "A.pgm", false, {"A", "LIST"},
         "A.pgm is the same file as the source A.src\n", ""},
        {"listing, symbolic link", "A.lst", false, {"A", "LIST"},
         "A.lst is the same file as the source A.src\n", ""},
        {"listing, hard link, batch", "A.lst", true, {"-b", "A", "LIST"}, "",
         "A.lst:1: error: same file as the source A.src\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"A.src", "A.pgm", "A.lst"}) fs::remove(dir / f);
        writeFile(dir / "A.src", source);
        if (c.hard)
            fs::create_hard_link(dir / "A.src", dir / c.link);
        else
            fs::create_symlink("A.src", dir / c.link);
        BinaryRun r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readFile(dir / "A.src"), source);
        EXPECT_EQ(listing(), (std::vector<std::string>{c.link, "A.src"}));
        EXPECT_EQ(fs::is_symlink(dir / c.link), !c.hard);
    }
}

// An include of the listing being written, or of the object file, is
// refused as an include of a file already open is: error 58, reading goes
// on behind the directive, and the run completes. (A file-size limit keeps
// a listing that reads itself from filling the disk.)
TEST_F(Binary, includeOfTheRunsOwnOutputs) {
    writeFile(dir / "P.src", "PROGRAM P;\n{$I P.lst}\n{$I P.pgm}\nBEGIN END.\n");
    BinaryOptions o;
    o.fileLimit = 1 << 20;
    o.timeoutSeconds = 10;
    BinaryRun r = run({"P", "LIST"}, "\r\r", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dialogueErrorNumbers(r.out), (std::vector<int>{58, 58}));
    EXPECT_EQ(readBytes(dir / "P.pgm"), smallest);
    std::string lst = readFile(dir / "P.lst");
    EXPECT_EQ(lst.rfind("     0  PROGRAM P;\n     2  {$I P.lst}\n     2  {$I P.pgm}\n"
                        "     2  BEGIN END.\n", 0), 0u) << lst.substr(0, 300);
    EXPECT_LT(lst.size(), 10000u);
}

// A name on the command line may be as long as a path: editors and build
// tools pass absolute paths.
TEST_F(Binary, longAbsolutePath) {
    fs::path sub = dir;
    while ((sub / "DEMO").string().size() < 200) sub /= "a-directory-of-the-project";
    fs::create_directories(sub);
    writeFile(sub / "DEMO.src", smallSource);
    const std::string name = (sub / "DEMO").string();
    ASSERT_GE(name.size(), 200u);
    BinaryRun r = run({name, "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling " + name + ".src\n     1  ...\n (EOF)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);
    EXPECT_EQ(readFile(sub / "DEMO.lst").rfind("     0  PROGRAM P;\n     2  BEGIN\n     3  END.\n", 0), 0u);
    fs::remove(dir / "DEMO.pgm");
    r = run({"--batch", name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling " + name + ".src\n (EOF)\n");
    EXPECT_EQ(readBytes(dir / "DEMO.pgm"), smallest);
}

// A batch run that a signal ends (timeout, a CI runner, the OOM killer)
// leaves no object file that make would take for up to date; the listing
// keeps the lines written. pgmc waits at the opening of an include file
// that is a FIFO nobody writes when the signal comes.
TEST_F(Binary, batchRunEndedBySignalLeavesNoObject) {
    if (access("/usr/bin/make", X_OK) != 0) GTEST_SKIP() << "no make";
    writeFile(dir / "T.src", "PROGRAM P;\n{$I F.INC}\nBEGIN END.\n");
    writeFile(dir / "Makefile", "T.pgm: T.src\n\tpgmc --batch T LIST\n");
    ASSERT_EQ(mkfifo((dir / "F.INC").c_str(), 0600), 0);
    BinaryOptions makeQuery;
    makeQuery.binary = "/usr/bin/make";
    makeQuery.dir = dir.string();
    makeQuery.args = {"-q", "T.pgm"};   // status 0: up to date, 1: to be made
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        BinaryOptions o;
        o.signal = sig;
        o.signalWhen = "T.pgm";
        o.timeoutSeconds = 10;
        BinaryRun r = run({"--batch", "T", "LIST"}, "", o);
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_FALSE(fs::exists(dir / "T.pgm"));
        EXPECT_EQ(readFile(dir / "T.lst"), "     0  PROGRAM P;\n     2  {$I F.INC}\n");
        EXPECT_EQ(runProgram(makeQuery).status, 1);
    }
    // a complete run: make takes its object as up to date
    fs::remove(dir / "F.INC");
    writeFile(dir / "F.INC", "{ }\n");
    EXPECT_EQ(run({"--batch", "T", "LIST"}).status, 0);
    EXPECT_EQ(readBytes(dir / "T.pgm"), smallest);
    EXPECT_EQ(runProgram(makeQuery).status, 0);
}

// Every fatal stop of batch mode is one line on standard error that names
// the file it concerns, "FILE:LINE: error: MESSAGE" (line 1 for a file as a
// whole), with the system's reason when a file exists but cannot be opened.
TEST_F(Binary, batchFatalForms) {
    fs::create_directory(dir / "D.src");
    writeFile(dir / "O.src", smallSource);
    fs::create_directory(dir / "O.pgm");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--batch", "M"}, "M.src:1: error: file not found\n"},
        {{"--batch", "D"}, "D.src:1: error: could not open: Is a directory\n"},
        {{"--batch", "O"}, "O.pgm:1: error: could not open: Is a directory\n"},
        {{"--batch", std::string(4092, 'n')}, std::string(4092, 'n') + ":1: error: program name too long\n"},
        {{"--batch"}, "pgmc: batch mode needs a program name\nusage: pgmc [--batch] NAME [LIST]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err.substr(0, 60));
        BinaryRun r = run(c.args, "NONE\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"D.src", "O.pgm", "O.src"}));
}

namespace {

// Reads what the terminal shows until nothing more comes for half a second.
void drain(int fd, std::string& seen) {
    for (;;) {
        struct pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 500) <= 0) return;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        seen.append(buf, static_cast<size_t>(n));
    }
}

bool echoIsOff(int master) {
    for (int i = 0; i < 500; ++i) {
        struct termios t;
        if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ECHO) && (t.c_lflag & ICANON)) return true;
        usleep(10000);
    }
    return false;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

// Keys typed while the program compiles are not echoed into the progress
// line: on a terminal echo is off for the whole run (lines still end at
// ENTER), and the terminal is restored at its end. pgmc is held in the
// compilation at the opening of an include file that is a FIFO.
TEST_F(Binary, noEchoWhileCompiling) {
    writeFile(dir / "T.src", "PROGRAM P;\n{$I F.INC}\nBEGIN END.\n");
    ASSERT_EQ(mkfifo((dir / "F.INC").c_str(), 0600), 0);
    TerminalJob job;
    if (!job.start(dir, {"T"})) GTEST_SKIP() << "no pty";
    EXPECT_TRUE(echoIsOff(job.master));
    ASSERT_EQ(write(job.master, "hello", 5), 5);
    usleep(200000);   // the terminal takes typed keys in a moment of its own
    int fifo = open((dir / "F.INC").c_str(), O_WRONLY);   // pgmc opens the other end
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, "{ }\n", 4), 4);
    close(fifo);
    EXPECT_EQ(job.exitStatus(), 0);
    std::string seen;
    drain(job.master, seen);
    EXPECT_EQ(seen.find("hello"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Compiling T.src\r\n     1  ....\r\n (EOF)\r\n"), std::string::npos) << seen;
    EXPECT_TRUE(job.canonicalBecomes(true));
    struct termios after;
    ASSERT_EQ(tcgetattr(job.master, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_EQ(readBytes(dir / "T.pgm"), smallest);
}

// After ESC and after Ctrl-C at the pause the line is ended, so that the
// shell's prompt begins a line of its own.
TEST_F(Binary, lineEndedAfterEscapeAndInterrupt) {
    writeFile(dir / "T.src", errorAtLineThree);
    for (const char* key : {"\x1b", "\x03"}) {
        SCOPED_TRACE(key[0] == 27 ? "ESC" : "Ctrl-C");
        TerminalJob job;
        std::string seen;
        if (!startAtThePause(job, dir, {"T"}, seen)) GTEST_SKIP() << "no pty";
        ASSERT_EQ(write(job.master, key, 1), 1);
        int status = 0;
        EXPECT_EQ(job.nextEvent(status), 'X');
        if (key[0] == 27)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        drain(job.master, seen);
        ASSERT_GE(seen.size(), prompt.size() + 2);
        EXPECT_EQ(seen.substr(seen.size() - prompt.size() - 2), prompt + "\r\n") << seen;
    }
}

// After Ctrl-Z and fg the pause's prompt is drawn again, from the start of
// the line: the user sees that a key is awaited.
TEST_F(Binary, promptDrawnAgainAfterContinue) {
    writeFile(dir / "T.src", errorAtLineThree);
    TerminalJob job;
    std::string seen;
    if (!startAtThePause(job, dir, {"T"}, seen)) GTEST_SKIP() << "no pty";
    ASSERT_EQ(write(job.master, "\x1a", 1), 1);
    int status = 0;
    ASSERT_EQ(job.nextEvent(status), 'S');
    drain(job.master, seen);
    EXPECT_EQ(occurrences(seen, prompt), 1u);
    ASSERT_EQ(write(job.resume, "c", 1), 1);
    // from the line's start: after the shell's lines, or over the line itself
    EXPECT_TRUE(awaitOutput(job.master, seen, "\r" + prompt)) << seen;
    EXPECT_EQ(occurrences(seen, prompt), 2u) << seen;
    EXPECT_TRUE(job.canonicalBecomes(false));
    ASSERT_EQ(write(job.master, "\r", 1), 1);
    EXPECT_EQ(job.exitStatus(), 0);
}

// On a terminal the screen is cleared after "Could not open list file": the
// warning is shown again at the end of the run. The progress dots, written
// in gathered pieces, are the dots of a file: 120 lines, in rows of 50.
TEST_F(Binary, listingWarningVisibleOnATerminal) {
    std::string source = "PROGRAM P;\n";
    for (int i = 0; i < 118; ++i) source += "{ comment }\n";
    writeFile(dir / "L.src", source + "BEGIN END.\n");
    fs::create_directory(dir / "L.lst");
    TerminalJob job;
    if (!job.start(dir, {"L", "LIST"})) GTEST_SKIP() << "no pty";
    EXPECT_EQ(job.exitStatus(), 0);
    std::string seen;
    drain(job.master, seen);
    const std::string clear = "\x1b[2J\x1b[H";
    const std::string warning = "Could not open list file L.lst\r\n";
    EXPECT_EQ(seen, clear + warning + clear + "Compiling L.src\r\n     1  " + std::string(50, '.') +
                        "\r\n    51  " + std::string(50, '.') + "\r\n   101  " + std::string(20, '.') +
                        "\r\n (EOF)\r\n" + warning);
    EXPECT_EQ(readBytes(dir / "L.pgm"), smallest);
}

// A terminal that is not the run's controlling one (no job control reaches
// it) still gives the pause its raw keys, and is restored afterwards.
TEST_F(Binary, terminalThatIsNotTheControllingOne) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty";
    std::string slaveName = ptsname(master);
    writeFile(dir / "T.src", errorAtLineThree);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();   // a session without a controlling terminal
        int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) _exit(122);
        dup2(slave, 0);
        dup2(slave, 1);
        close(slave);
        close(master);
        if (chdir(dir.c_str()) != 0) _exit(120);
        execl(PGMC_BINARY, PGMC_BINARY, "T", static_cast<char*>(nullptr));
        _exit(121);
    }
    std::string seen;
    EXPECT_TRUE(awaitOutput(master, seen, prompt)) << seen;
    struct termios t;
    for (int i = 0; i < 500; ++i) {
        if (tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON)) break;
        usleep(10000);
    }
    EXPECT_FALSE(t.c_lflag & ICANON);
    EXPECT_EQ(write(master, "\r", 1), 1);
    awaitOutput(master, seen, " (EOF)");
    int wstatus = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    close(master);
}

// Ctrl-J (LF) at the pause is ENTER, as CR is (at a terminal in raw mode
// the Enter key sends CR).
TEST_F(Binary, lineFeedAtThePauseOnATerminal) {
    writeFile(dir / "T.src", errorAtLineThree);
    ASSERT_EQ(run({"T"}, "\r").status, 0);
    const Bytes object = readBytes(dir / "T.pgm");
    fs::remove(dir / "T.pgm");
    TerminalJob job;
    std::string seen;
    if (!startAtThePause(job, dir, {"T"}, seen)) GTEST_SKIP() << "no pty";
    ASSERT_EQ(write(job.master, "\n", 1), 1);
    EXPECT_EQ(job.exitStatus(), 0);
    EXPECT_EQ(readBytes(dir / "T.pgm"), object);
}

// A terminal without a type, or of type dumb (Emacs's shell), gets no
// cursor or clear-screen sequences; the text is the same.
TEST_F(Binary, noCursorSequencesWithoutATerminalType) {
    writeFile(dir / "T.src", errorAtLineThree);
    struct Case {
        const char* term;   // null: unset
        bool sequences;
    } cases[] = {{nullptr, false}, {"", false}, {"dumb", false}, {"xterm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "unset");
        if (c.term)
            setenv("TERM", c.term, 1);
        else
            unsetenv("TERM");
        TerminalJob job;
        std::string seen;
        bool started = startAtThePause(job, dir, {"T"}, seen);
        setenv("TERM", "xterm", 1);
        if (!started) GTEST_SKIP() << "no pty";
        ASSERT_EQ(write(job.master, "\r", 1), 1);
        EXPECT_EQ(job.exitStatus(), 0);
        drain(job.master, seen);
        EXPECT_EQ(seen.find('\x1b') != std::string::npos, c.sequences) << seen;
        EXPECT_EQ(seen.find("\x1b[2J\x1b[H") == 0, c.sequences) << seen;
        EXPECT_NE(seen.find("Compiling T.src\r\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("^Undeclared identifier\r\n" + prompt + "\r\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("\r\n (EOF)\r\n"), std::string::npos) << seen;
    }
}
