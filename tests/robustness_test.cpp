// Deep nesting, odd prompt lines, programs written for other Pascal
// compilers, and files that cannot be read or written: every run ends by
// itself, with reports, within the compiler's limits.
#include "tests/harness.h"

#include "driver/compiler.h"
#include "fuzz/fuzz_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pgmc::test;
namespace fs = std::filesystem;

namespace {

// Runs one input as the fuzzer does, the fixed program after it; a broken
// limit or a difference from a fresh run fails the test.
pgmc::fuzz::Outcome replay(const std::string& input) {
    try {
        return pgmc::fuzz::runInput(input);
    } catch (const pgmc::fuzz::Violation& v) {
        ADD_FAILURE() << v.what;
        return {};
    }
}

int count(const std::vector<int>& v, int n) { return static_cast<int>(std::count(v.begin(), v.end(), n)); }

} // namespace

// Nesting deeper than the compiler's stack allows: error 58 at the first
// construct too deep, which is passed over, and the run ends as usual.
TEST(robustness, deepNestingEnds) {
    const int deep = 100000;
    const std::string head = "PROGRAM P;\nVAR B: BOOLEAN; I: INTEGER; A: ARRAY [1..2] OF INTEGER;\n";
    struct Case {
        const char* name;
        std::string source;
        bool closed;   // every construct closed: error 58 is the only report
        std::vector<int> closedErrors = {58};
    };
    const Case cases[] = {
        {"parentheses", head + "BEGIN I := " + repeat("(", deep) + "1" + repeat(")", deep) + " END.\n",
         true},
        {"unclosed parentheses", head + "BEGIN I := " + repeat("(", deep), false},
        {"NOT", head + "BEGIN B := " + repeat("NOT ", deep) + "TRUE END.\n", true},
        // the index passed over has no type: error 48 at the one around it
        {"index", head + "BEGIN I := " + repeat("A[", deep) + "1" + repeat("]", deep) + " END.\n",
         true, {58, 48}},
        {"standard function",
         head + "BEGIN I := " + repeat("ABS(", deep) + "1" + repeat(")", deep) + " END.\n", true},
        {"call",
         head + "FUNCTION F(X: LONG): LONG; BEGIN END;\nBEGIN I := " + repeat("F(", deep) +
             "1" + repeat(")", deep) + " END.\n",
         true},
        {"BEGIN", head + "BEGIN " + repeat("BEGIN ", deep) + repeat("END ", deep) + "END.\n", true},
        {"unclosed BEGIN", head + "BEGIN " + repeat("BEGIN ", deep), false},
        {"IF", head + "BEGIN " + repeat("IF B THEN ", deep) + "I := 1 END.\n", true},
        {"WHILE", head + "BEGIN " + repeat("WHILE B DO ", deep) + "I := 1 END.\n", true},
        {"REPEAT", head + "BEGIN " + repeat("REPEAT ", deep) + repeat("UNTIL B; ", deep) + "END.\n",
         true},
        {"FOR", head + "BEGIN " + repeat("FOR I := 1 TO 2 DO ", deep) + "B := TRUE END.\n", true},
        {"CASE", head + "BEGIN " + repeat("CASE I OF 1: ", deep) + repeat("END ", deep) + "END.\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = compile(c.source, repeat("\r", 1000));
        EXPECT_EQ(r.status, 0);
        std::vector<int> errors = r.errors;
        if (c.closed) {
            EXPECT_EQ(errors, c.closedErrors);
        } else {
            // then a report or two for each construct left open
            EXPECT_EQ(count(errors, 58), 1);
            EXPECT_LT(errors.size(), 3u * 256);
        }
        EXPECT_FALSE(r.pgm.empty());
        auto o = replay(c.source);
        EXPECT_EQ(o.status, 0);
    }
}

// 256 factors one inside the other fit (the innermost included), as do 256
// statements; one more is error 58.
TEST(robustness, nestingLimits) {
    const std::string head = "PROGRAM P;\nVAR I: INTEGER;\n";
    auto parens = [&](int n) {
        return compile(head + "BEGIN I := " + repeat("(", n) + "1" + repeat(")", n) + " END.\n", "\r");
    };
    auto fits = parens(255);
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(fits.errors, std::vector<int>{});
    EXPECT_EQ(hex(statementPart(fits.pgm)), "79 8 0 116 1 76");
    // the literal, 257 deep, is passed over: no value, no store
    auto past = parens(256);
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.errors, std::vector<int>{58});
    EXPECT_EQ(hex(statementPart(past.pgm)), "79 8 0");

    auto blocks = [&](int n) {
        return compile(head + "BEGIN\n" + repeat("BEGIN ", n) + "I := 1" + repeat(" END", n) +
                           "\nEND.\n",
                       "\r\r");
    };
    auto fitsS = blocks(255);
    EXPECT_EQ(fitsS.errors, std::vector<int>{});
    EXPECT_EQ(hex(statementPart(fitsS.pgm)), "79 8 0 116 1 76");
    auto fits256 = blocks(256);
    EXPECT_EQ(fits256.errors, std::vector<int>{});
    // the 257th BEGIN is passed over up to its own END
    auto pastS = blocks(257);
    EXPECT_EQ(pastS.status, 0);
    EXPECT_EQ(pastS.errors, std::vector<int>{58});
    EXPECT_EQ(hex(statementPart(pastS.pgm)), "");
}

// A routine whose name is refused as a duplicate makes its block complete
// the last entry made, here the variable X, which so becomes a STRING whose
// typeRef is a block number beyond the string table; selecting from it and
// passing it must stay within the tables.
TEST(robustness, refusedDuplicateRoutineCompletesTheLastEntry) {
    std::string procedures;
    for (int i = 1; i <= 100; ++i) procedures += "PROCEDURE Q" + std::to_string(i) + "; BEGIN END;\n";
    std::string source = "PROGRAM P;\nTYPE S = STRING[5];\n" + procedures +
                         "VAR X: INTEGER;\nFUNCTION X: S;\nBEGIN END;\n"
                         "PROCEDURE R(V: S); BEGIN END;\n"
                         "BEGIN X[1] := 'A'; R(X) END.\n";
    auto r = compile(source, "\r\r\r\r");
    EXPECT_EQ(r.status, 0);
    // VAR after the procedures (17), X declared twice (30), X is no S (43)
    EXPECT_EQ(r.errors, (std::vector<int>{17, 30, 43}));
    replay(source);
}

// The prompt's line may begin with a NUL byte: the name is then empty.
TEST(robustness, promptLineStartingWithNul) {
    MemFiles fs{{"T.src", "PROGRAM P; BEGIN END.\n"}};
    ScriptConsole con(std::string("\0T\n", 3));
    EXPECT_EQ(pgmc::runCompiler({}, con, fs), 1);
    EXPECT_EQ(con.stdoutText, "Enter program name: File .src not found\n");
    // the same through the fuzz input layout
    auto o = replay(std::string("P\0T\n", 4) + "\x01PROGRAM P; BEGIN END.\n");
    EXPECT_EQ(o.status, 1);
}

// The fuzz target's seeds replay within the limits, and after each of them
// (some stop in an EXTERN section, a RECORD, an include file, after a call
// still waiting for its patch) the fixed program compiles as in a fresh run,
// whose text is checked against a fresh process here.
TEST(robustness, fuzzSeedsLeaveNothingBehind) {
    char work[] = "/tmp/pgmc-seeds-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const fs::path dir = work;
    writeFile(dir / "CHECK.src", pgmc::fuzz::checkSource);
    writeFile(dir / "CHECK.INC", pgmc::fuzz::checkInclude);
    BinaryRun fresh = runBinary(dir, {"CHECK", "LIST"}, pgmc::fuzz::checkKeys);
    const pgmc::fuzz::CheckRun& inProcess = pgmc::fuzz::freshCheckRun();
    EXPECT_EQ(fresh.status, inProcess.status);
    EXPECT_EQ(fresh.out, inProcess.out);
    EXPECT_EQ(fresh.err, inProcess.err);
    EXPECT_EQ(readFile(dir / "CHECK.pgm"), inProcess.object);
    EXPECT_EQ(readFile(dir / "CHECK.lst"), inProcess.listing);
    EXPECT_EQ(dialogueErrorNumbers(inProcess.out), std::vector<int>{33});
    fs::remove_all(dir);

    std::vector<fs::path> seeds;
    for (const auto& e : fs::directory_iterator(fs::path(PGMC_SOURCE_DIR) / "fuzz/corpus"))
        seeds.push_back(e.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& f : seeds) {
        SCOPED_TRACE(f.filename().string());
        replay(readFile(f));
    }
}

namespace {

const std::string smallest("\x03\x00\x00\x70\x08\x00\x00\x00\x00", 9);

// PROGRAM P; VAR A, B: INTEGER; BEGIN A := 1000; B := A + 2000 END.
std::string smallestOf27() {
    const unsigned char b[] = {3, 0, 0, 112, 8, 0, 4, 0, 79, 8, 0, 53, 232, 3, 76,
                               79, 10, 0, 91, 8, 0, 53, 208, 7, 36, 76, 0};
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// The real binary in its own directory, run as an unprivileged user when
// the tests run as root, so that permission bits count.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/pgmc-rob-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        dir = work;
        fs::permissions(dir, fs::perms::all);
        fs::create_directory(dir / "out");
        // a copy of the binary, which the unprivileged user can run whatever
        // directory the build lies in
        fs::create_directory(dir / "bin");
        binary = dir / "bin" / "pgmc";
        fs::copy_file(PGMC_BINARY, binary);
        fs::permissions(binary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    void put(const std::string& name, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                  fs::perms::owner_write |
                                                                                  fs::perms::group_read |
                                                                                  fs::perms::others_read) {
        writeFile(dir / name, text);
        fs::permissions(dir / name, perms);
    }

    // Runs pgmc in `cwd` (relative to the test directory) with `input` on
    // standard input; fileLimit > 0 caps the size of every file written
    // (standard output and error are not capped).
    BinaryRun run(const std::vector<std::string>& args, const std::string& input = "",
                  const std::string& cwd = ".", long fileLimit = 0) {
        BinaryOptions o;
        o.binary = binary.string();
        o.dir = (dir / cwd).string();
        o.args = args;
        o.input = input;
        o.unprivileged = true;
        o.fileLimit = fileLimit;
        BinaryRun r = runBinary(o);
        EXPECT_LT(r.status, 120) << "the binary could not be started";
        return r;
    }

    // Whatever happened, a run that left a short, stale or missing object
    // file did not report success.
    void expectNoFalseSuccess(const BinaryRun& r, const std::string& object, const std::string& complete) {
        if (r.status == 0) {
            EXPECT_EQ(readFile(dir / object), complete);
        }
    }

    const fs::perms anyone = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    fs::path dir, binary;
};

} // namespace

// A source the user may not read is one that cannot be opened: the run
// stops before the object file is touched.
TEST_F(Files, unreadableSource) {
    put("T.src", "PROGRAM P; BEGIN END.\n", fs::perms::owner_write);
    put("T.pgm", "old object");
    BinaryRun r = run({"T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File T.src not found\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "T.pgm"), "old object");
    // batch mode gives the system's reason
    r = run({"--batch", "T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "T.src:1: error: could not open: Permission denied\n");
    EXPECT_EQ(readFile(dir / "T.pgm"), "old object");
}

// The listing goes beside the source: in a directory that cannot be
// written, the run goes on without it.
TEST_F(Files, listingInAReadOnlyDirectory) {
    fs::create_directory(dir / "sub");
    put("sub/T.src", "PROGRAM P;\nBEGIN\nEND.\n");
    fs::permissions(dir / "sub", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    if (geteuid() != 0) fs::permissions(dir / "sub", fs::perms::owner_write, fs::perm_options::remove);
    BinaryRun r = run({"sub/T", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Could not open list file sub/T.lst\nCompiling sub/T.src\n     1  ...\n (EOF)\n");
    EXPECT_FALSE(fs::exists(dir / "sub" / "T.lst"));
    EXPECT_EQ(readFile(dir / "T.pgm"), smallest);
}

// The object file goes to the current directory: if that cannot be
// written, the run stops.
TEST_F(Files, objectInAReadOnlyDirectory) {
    fs::create_directory(dir / "ro");
    put("ro/T.src", "PROGRAM P; BEGIN END.\n");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    BinaryRun r = run({"T", "LIST"}, "", "ro");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Could not open list file T.lst\nCould not open T.pgm.\n");
    EXPECT_FALSE(fs::exists(dir / "ro" / "T.pgm"));
}

// A device that takes nothing, and a file-size limit that lets a file take
// only part of what is written: the message on standard error, status 1.
// No cut-off object is left (the dialogue empties it, batch mode removes
// it); a listing that fails comes after the complete object, which the
// dialogue keeps; the listing gets no table dumps. The limit's signal does
// not end the run: the runner leaves it at its default, pgmc ignores it.
TEST_F(Files, writesThatFail) {
    const std::string small = "PROGRAM P;\nBEGIN\nEND.\n";
    const std::string small27 = "PROGRAM P;\nVAR A, B: INTEGER;\nBEGIN A := 1000; B := A + 2000 END.\n";
    const std::string lines3 = "     0  PROGRAM P;\n     2  BEGIN\n     3  END.\n";
    const std::string dialogueOut = "Compiling T.src\n     1  ...\n (EOF)\n";
    const std::string batchOut = "Compiling T.src\n (EOF)\n";
    const bool full = fs::exists("/dev/full");
    enum Object { linked, empty, removed, complete };
    struct Case {
        const char* what;
        std::string source, onDevFull;   // onDevFull: the name that is a link to /dev/full
        long fileLimit;
        std::vector<std::string> args;
        // listing: "" when not checked; under a limit, what the file begins with
        std::string out, err, listing;
        Object object;
    } cases[] = {
        {"the object file on a full device", small, "T.pgm", 0, {"T", "LIST"}, dialogueOut,
         "Error writing .pgm file\n", lines3, linked},
        {"the listing on a full device", small, "T.lst", 0, {"T", "LIST"}, dialogueOut,
         "Error writing .lst file\n", "", complete},
        // batch mode says why, and leaves a link where it is: it removes
        // only a regular file it opened
        {"the object file on a full device in batch mode", small, "T.pgm", 0, {"--batch", "T"}, batchOut,
         "T.pgm:1: error: Error writing .pgm file: No space left on device\n", "", linked},
        {"the listing on a full device in batch mode", small, "T.lst", 0, {"--batch", "T", "LIST"}, batchOut,
         "T.lst:1: error: Error writing .lst file: No space left on device\n", "", removed},
        // the object is 2 + 1 + 5 + 7 + 11 + 1 = 27 bytes; a file may hold 16
        // (without a listing, which the limit would cut too)
        {"an object file cut short", small27, "", 16, {"T"}, dialogueOut, "Error writing .pgm file\n", "",
         empty},
        {"an object file cut short in batch mode", small27, "", 16, {"--batch", "T"}, batchOut,
         "T.pgm:1: error: Error writing .pgm file: File too large\n", "", removed},
        // the 9-byte object fits in 64 bytes, the listing with its dumps does not
        {"a listing cut short", small, "", 64, {"T", "LIST"}, dialogueOut, "Error writing .lst file\n",
         lines3, complete},
        {"a listing cut short in batch mode", small, "", 64, {"-b", "T", "LIST"}, batchOut,
         "T.lst:1: error: Error writing .lst file: File too large\n", lines3, removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.onDevFull.empty() && !full) continue;
        fs::remove(dir / "T.pgm");
        fs::remove(dir / "T.lst");
        put("T.src", c.source);
        put("T.pgm", "an old object file, longer than the new one", anyone);
        if (!c.onDevFull.empty()) {
            fs::remove(dir / c.onDevFull);
            fs::create_symlink("/dev/full", dir / c.onDevFull);
        }
        BinaryRun r = run(c.args, "", ".", c.fileLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
        std::string lst = c.listing.empty() ? "" : readFile(dir / "T.lst");
        if (!c.listing.empty() && c.fileLimit > 0) {
            EXPECT_EQ(lst.size(), static_cast<size_t>(c.fileLimit));
            EXPECT_EQ(lst.substr(0, c.listing.size()), c.listing);
        } else if (!c.listing.empty()) {
            EXPECT_EQ(lst, c.listing);
        }
        if (c.object == linked) {
            EXPECT_TRUE(fs::is_symlink(dir / "T.pgm"));
        } else if (c.object == removed) {
            EXPECT_FALSE(fs::exists(dir / "T.pgm"));
        } else if (c.object == empty) {
            EXPECT_EQ(readFile(dir / "T.pgm"), "");
        } else if (c.object == complete) {
            EXPECT_EQ(readFile(dir / "T.pgm"), smallest);
        }
    }
    put("T.src", small27);
    BinaryRun whole = run({"T"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(readFile(dir / "T.pgm"), smallestOf27());
}

// A stop before the end of the run leaves the object file empty, never
// the object of an earlier run.
TEST_F(Files, staleObjectNeverSurvives) {
    const std::string old = "an old object file";
    struct Case {
        const char* name;
        std::string source;
        std::string keys;
    };
    const Case cases[] = {
        {"ESC at an error", "PROGRAM P;\nBEGIN X := 1 END.\n", "\x1b"},
        {"end of input at an error", "PROGRAM P;\nBEGIN X := 1 END.\n", ""},
        {"full table", "PROGRAM P;\nVAR I: INTEGER;\nBEGIN CASE I OF\n" + [] {
             std::string l;
             for (int i = 1; i <= 101; ++i) l += std::to_string(i) + ": ;\n";
             return l;
         }() + "END END.\n", ""},
        {"unclosed comment", "PROGRAM P;\nBEGIN { never closed\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("T.src", c.source);
        put("T.pgm", old, anyone);
        BinaryRun r = run({"T"}, c.keys);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(readFile(dir / "T.pgm"), "");
        expectNoFalseSuccess(r, "T.pgm", "");
    }
}

// Programs written for other Pascal compilers (standard Pascal with GOTO,
// WITH, sets and pointers, units, classes, generics, UCSD segments, and the
// same cut short, shuffled or run together): none of them is a program of
// this dialect, and each fails with reports and ends, ENTER answered.
TEST(robustness, foreignPrograms) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(PGMC_SOURCE_DIR) / "tests/data/foreign"))
        if (e.path().extension() == ".src") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        pgmc::fuzz::Case c;
        c.source = readFile(f);
        try {
            pgmc::fuzz::Outcome o = pgmc::fuzz::runCase(c);
            EXPECT_EQ(o.status, 0);
            EXPECT_GT(o.errors, 0);
        } catch (const pgmc::fuzz::Violation& v) {
            ADD_FAILURE() << v.what;
        }
        // and in batch mode every error is a located line on standard error
        MemFiles mem{{"T.src", c.source}};
        ScriptConsole con;
        EXPECT_EQ(pgmc::runCompiler({"--batch", "T"}, con, mem), 2);
        EXPECT_NE(con.stderrText.find("T.src:"), std::string::npos);
    }
}

namespace {

// Peak resident memory, in kilobytes, of the binary compiling NAME.src in
// batch mode in dir; its output is thrown away.
long peakMemoryKb(const fs::path& dir, const std::string& name, int& status) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        int null = open("/dev/null", O_RDWR);
        if (null < 0) _exit(121);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(PGMC_BINARY, "pgmc", "--batch", name.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    int wstatus = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &wstatus, 0, &usage) != pid) return -1;
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return usage.ru_maxrss;
}

} // namespace

// A number literal or an include file name of 100 MB is read in fixed
// memory: the run's peak stays within a few MB of a small program's.
TEST(robustness, hugeTokensTakeFixedMemory) {
    char work[] = "/tmp/pgmc-huge-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const fs::path dir = work;
    const size_t huge = 100u << 20;
    const std::string digits(1u << 20, '7');
    struct Case {
        const char* name;
        std::string head, tail;
        int status;
    } cases[] = {
        {"SMALL", "PROGRAM P; CONST C = 7", "; BEGIN END.\n", 0},
        {"INT", "PROGRAM P; CONST C = ", "; BEGIN END.\n", 0},
        {"REAL", "PROGRAM P; CONST C = 0.", "; BEGIN END.\n", 0},
        {"NAME", "PROGRAM P; {$I ", "} BEGIN END.\n", 2},   // no such file: error 59
    };
    long smallKb = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(dir / (std::string(c.name) + ".src"), std::ios::binary);
            out << c.head;
            if (std::string(c.name) != "SMALL")
                for (size_t n = 0; n < huge; n += digits.size()) out << digits;
            out << c.tail;
        }
        int status = -1;
        long kb = peakMemoryKb(dir, c.name, status);
        fs::remove(dir / (std::string(c.name) + ".src"));
        EXPECT_EQ(status, c.status);
        ASSERT_GT(kb, 0);
        if (smallKb == 0)
            smallKb = kb;
        else
            EXPECT_LT(kb - smallKb, 8 * 1024) << "peak " << kb << " kB against " << smallKb << " kB";
    }
    fs::remove_all(dir);
}
