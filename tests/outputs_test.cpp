// The pgmc binary's outputs where names are links: snapshots made with
// hard links, the object file and the listing as one file, a source that
// includes itself, and what batch mode removes when a run fails.
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace pgmc::test;
namespace fs = std::filesystem;

namespace {

// PROGRAM P; BEGIN END.: entry 3, the block's 0 byte, enter 8 0, halt
const std::string smallestObject{"\x03\x00\x00\x70\x08\x00\x00\x00\x00", 9};

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/pgmc-outputs-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        dir = work;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    BinaryRun run(const fs::path& cwd, const std::vector<std::string>& args, const std::string& input = "",
                  BinaryOptions o = {}) {
        o.dir = cwd.string();
        o.args = args;
        o.input = input;
        return runBinary(o);
    }

    // The names in d with what each is: "NAME" a file, "NAME->TARGET" a
    // symbolic link, "NAME|" a FIFO.
    static std::vector<std::string> entries(const fs::path& d) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) {
            std::string name = e.path().filename().string();
            if (e.is_symlink())
                name += "->" + fs::read_symlink(e.path()).string();
            else if (e.is_fifo())
                name += "|";
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static nlink_t links(const fs::path& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? st.st_nlink : 0;
    }

    fs::path dir;
};

} // namespace

// A snapshot made with hard links (cp -al, rsync --link-dest): compiling in
// the copy makes new files there; the original's object and listing keep
// their bytes. A file of one name is emptied in place as always.
TEST_F(Outputs, hardLinkedSnapshotKeepsItsFiles) {
    fs::create_directory(dir / "A");
    writeFile(dir / "A" / "P.src", "PROGRAM P;\nBEGIN\nEND.\n");
    ASSERT_EQ(run(dir / "A", {"P", "LIST"}).status, 0);
    const std::string objectA = readFile(dir / "A" / "P.pgm"), listingA = readFile(dir / "A" / "P.lst");
    ASSERT_EQ(objectA, smallestObject);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"P", "LIST"}, std::vector<std::string>{"--batch", "P", "LIST"}}) {
        SCOPED_TRACE(args[0]);
        fs::remove_all(dir / "B");
        fs::create_directory(dir / "B");
        for (const char* f : {"P.src", "P.pgm", "P.lst"}) fs::create_hard_link(dir / "A" / f, dir / "B" / f);
        // the copy's source is changed (written anew, as an editor saves)
        fs::remove(dir / "B" / "P.src");
        writeFile(dir / "B" / "P.src", "PROGRAM P;\nVAR I: INTEGER;\nBEGIN\nEND.\n");
        BinaryRun r = run(dir / "B", args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(readFile(dir / "A" / "P.pgm"), objectA);
        EXPECT_EQ(readFile(dir / "A" / "P.lst"), listingA);
        // I takes 2 bytes of the main frame: varSize 2
        EXPECT_EQ(readFile(dir / "B" / "P.pgm"), std::string("\x03\x00\x00\x70\x08\x00\x02\x00\x00", 9));
        EXPECT_EQ(readFile(dir / "B" / "P.lst").rfind("     0  PROGRAM P;\n     2  VAR I: INTEGER;\n", 0), 0u);
        EXPECT_EQ(links(dir / "A" / "P.pgm"), 1u);
        EXPECT_EQ(links(dir / "B" / "P.pgm"), 1u);
        EXPECT_EQ(links(dir / "B" / "P.lst"), 1u);
    }
    // a symbolic link is written through
    fs::remove(dir / "B" / "P.pgm");
    fs::create_symlink("../A/P.pgm", dir / "B" / "P.pgm");
    EXPECT_EQ(run(dir / "B", {"P"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "B" / "P.pgm"));
    EXPECT_EQ(readFile(dir / "A" / "P.pgm"), std::string("\x03\x00\x00\x70\x08\x00\x02\x00\x00", 9));
}

// The object file and the listing one file, through a link either way or a
// hard link: the run stops before anything is emptied, status 1. A link to
// a file not yet there is found once the listing has made it, and the file
// made is removed again.
TEST_F(Outputs, objectAndListingOneFile) {
    const std::string oldListing = "an old listing\n", oldObject = "an old object";
    enum Link { objectToListing, listingToObject, hard };
    struct Case {
        const char* what;
        Link link;
        bool existing;
        bool batch;
    } cases[] = {
        {"P.pgm -> P.lst", objectToListing, true, false},
        {"P.pgm -> P.lst, batch", objectToListing, true, true},
        {"P.lst -> P.pgm", listingToObject, true, false},
        {"a hard link, batch", hard, true, true},
        {"P.pgm -> P.lst, not there", objectToListing, false, true},
        {"P.lst -> P.pgm, not there", listingToObject, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        writeFile(dir / "P.src", "PROGRAM P;\nBEGIN\nEND.\n");
        std::vector<std::string> expected;
        switch (c.link) {
        case objectToListing:
            if (c.existing) writeFile(dir / "P.lst", oldListing);
            fs::create_symlink("P.lst", dir / "P.pgm");
            expected = {"P.pgm->P.lst", "P.src"};
            if (c.existing) expected.insert(expected.begin(), "P.lst");
            break;
        case listingToObject:
            if (c.existing) writeFile(dir / "P.pgm", oldObject);
            fs::create_symlink("P.pgm", dir / "P.lst");
            expected = {"P.lst->P.pgm", "P.src"};
            if (c.existing) expected.push_back("P.pgm");
            std::sort(expected.begin(), expected.end());
            break;
        case hard:
            writeFile(dir / "P.pgm", oldObject);
            fs::create_hard_link(dir / "P.pgm", dir / "P.lst");
            expected = {"P.lst", "P.pgm", "P.src"};
            break;
        }
        std::vector<std::string> args{"P", "LIST"};
        if (c.batch) args.insert(args.begin(), "--batch");
        BinaryRun r = run(dir, args);
        EXPECT_EQ(r.status, 1);
        if (c.batch) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "P.pgm:1: error: same file as the listing P.lst\n");
        } else {
            EXPECT_EQ(r.out, "P.pgm is the same file as P.lst\n");
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(entries(dir), expected);
        if (c.existing) {
            EXPECT_EQ(readFile(dir / "P.pgm"), c.link == objectToListing ? oldListing : oldObject);
        }
    }
}

// A source that includes itself, by its own name or under a hard link, is
// refused at once as a file already being read: error 58 at the name, and
// reading goes on behind the directive.
TEST_F(Outputs, sourceIncludingItself) {
    const std::string source = "PROGRAM P;\n{$I SELF.src}\n{$I ALSO.INC}\nBEGIN\nEND.\n";
    writeFile(dir / "SELF.src", source);
    fs::create_hard_link(dir / "SELF.src", dir / "ALSO.INC");
    BinaryRun batch = run(dir, {"--batch", "SELF"});
    EXPECT_EQ(batch.status, 2);
    // the names begin at column 5, after "{$I "
    EXPECT_EQ(batch.err, "SELF.src:2:5: error 58: Implementation restriction\n"
                         "SELF.src:3:5: error 58: Implementation restriction\n");
    BinaryRun dialogue = run(dir, {"SELF"}, "\r\r");
    EXPECT_EQ(dialogue.status, 0);
    EXPECT_EQ(dialogueErrorNumbers(dialogue.out), (std::vector<int>{58, 58}));
    EXPECT_EQ(readFile(dir / "SELF.pgm"), smallestObject);
    EXPECT_EQ(readFile(dir / "SELF.src"), source);
}

// Batch mode removes the object file of a failed run only when it is a
// regular file the run opened: a symbolic link stays (and what it leads to
// is not removed), and a FIFO stays when a signal ends the run as it waits
// to open it.
TEST_F(Outputs, batchRemovesOnlyItsOwnFile) {
    writeFile(dir / "E.src", "PROGRAM P;\nBEGIN X := 1\nEND.\n");
    writeFile(dir / "OTHER.pgm", "another object");
    fs::create_symlink("OTHER.pgm", dir / "E.pgm");
    BinaryRun r = run(dir, {"--batch", "E"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(fs::is_symlink(dir / "E.pgm"));
    EXPECT_TRUE(fs::exists(dir / "OTHER.pgm"));
    // a regular file is removed
    fs::remove(dir / "E.pgm");
    writeFile(dir / "E.pgm", "an old object");
    EXPECT_EQ(run(dir, {"--batch", "E"}).status, 2);
    EXPECT_FALSE(fs::exists(dir / "E.pgm"));

    // the listing is made before the object is opened, which waits for a
    // reader of the FIFO: the signal comes then
    writeFile(dir / "F.src", "PROGRAM P;\nBEGIN\nEND.\n");
    ASSERT_EQ(mkfifo((dir / "F.pgm").c_str(), 0600), 0);
    BinaryOptions o;
    o.signal = SIGTERM;
    o.signalWhen = "F.lst";
    o.timeoutSeconds = 10;
    r = run(dir, {"--batch", "F", "LIST"}, "", o);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_TRUE(fs::is_fifo(dir / "F.pgm"));
}

// Batch mode's lines about files give the system's reason, in the form
// that vim's default 'errorformat' and Emacs's default "gnu" expression
// take: FILE, line 1, the message.
TEST_F(Outputs, fileReasonsInTheEditorsDefaultForms) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    writeFile(dir / "DEMO.src", "PROGRAM P;\nBEGIN\nEND.\n");
    fs::create_symlink("/dev/full", dir / "DEMO.pgm");
    fs::create_directory(dir / "DEMO.lst");   // a listing that cannot be created, also for root
    BinaryRun r = run(dir, {"--batch", "DEMO", "LIST"});
    EXPECT_EQ(r.status, 1);
    const std::string warning = "DEMO.lst:1: warning: could not open list file: Is a directory";
    const std::string error = "DEMO.pgm:1: error: Error writing .pgm file: No space left on device";
    ASSERT_EQ(r.err, warning + "\n" + error + "\n");
    writeFile(dir / "errors.txt", r.err);
    if (access("/usr/bin/vim", X_OK) == 0) {
        writeFile(dir / "qf.vim", "cgetfile errors.txt\n"
                                  "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . '|' . e.lnum . '|'"
                                  " . e.valid . '|' . trim(e.text)}), 'qf.txt')\n"
                                  "qall!\n");
        BinaryOptions vim;
        vim.binary = "/usr/bin/vim";
        vim.dir = dir.string();
        vim.args = {"-u", "NONE", "-i", "NONE", "-N", "-es", "-S", "qf.vim"};
        runProgram(vim);
        EXPECT_EQ(readFile(dir / "qf.txt"), "DEMO.lst|1|1|warning: could not open list file: Is a directory\n"
                                            "DEMO.pgm|1|1|error: Error writing .pgm file: No space left on device\n");
    }
    if (access("/usr/bin/emacs", X_OK) == 0) {
        // file, line and whether the warning group matched, for each line
        writeFile(dir / "gnu.el",
                  "(require 'compile)\n"
                  "(let ((re (nth 1 (assq 'gnu compilation-error-regexp-alist-alist))))\n"
                  "  (with-temp-file \"gnu.txt\"\n"
                  "    (dolist (line (split-string (with-temp-buffer (insert-file-contents \"errors.txt\")\n"
                  "                                  (buffer-string)) \"\\n\" t))\n"
                  "      (when (string-match re line)\n"
                  "        (insert (format \"%s|%s|%s\\n\" (match-string 1 line) (match-string 2 line)\n"
                  "                        (if (match-beginning 6) \"warning\" \"error\")))))))\n");
        BinaryOptions emacs;
        emacs.binary = "/usr/bin/emacs";
        emacs.dir = dir.string();
        emacs.args = {"-Q", "--batch", "-l", "gnu.el"};
        runProgram(emacs);
        EXPECT_EQ(readFile(dir / "gnu.txt"), "DEMO.lst|1|warning\nDEMO.pgm|1|error\n");
    }
    EXPECT_TRUE(fs::is_symlink(dir / "DEMO.pgm"));
}

// The README's make rule for sources in subdirectories: the object lands
// in the current directory, and make then takes it as up to date.
TEST_F(Outputs, readmeRuleForSourcesInSubdirectories) {
    if (access("/usr/bin/make", X_OK) != 0) GTEST_SKIP() << "no make";
    const std::string readme = readFile(PGMC_SOURCE_DIR "/README.md");
    size_t at = readme.find("\n    vpath ");
    ASSERT_NE(at, std::string::npos);
    std::string rule;
    for (size_t from = at + 1, end; (end = readme.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = readme.substr(from, end - from);
        if (line.rfind("    ", 0) != 0) break;
        line = line.substr(4);
        if (line.rfind("\tpgmc ", 0) == 0) line = std::string("\t") + PGMC_BINARY + line.substr(5);
        rule += line + "\n";
    }
    writeFile(dir / "Makefile", rule);
    fs::create_directory(dir / "a");
    writeFile(dir / "a" / "DEMO.src", "PROGRAM P;\nBEGIN\nEND.\n");
    BinaryOptions make;
    make.binary = "/usr/bin/make";
    make.dir = dir.string();
    make.args = {"DEMO.pgm"};
    BinaryRun r = runProgram(make);
    EXPECT_EQ(r.status, 0) << rule << r.out << r.err;
    EXPECT_EQ(readFile(dir / "DEMO.pgm"), smallestObject);
    make.args = {"-q", "DEMO.pgm"};
    EXPECT_EQ(runProgram(make).status, 0);
}
