// The error index (docs/errors.md) against the compiler: every number has
// its entry with the message as printed, every example program reports its
// entry's number first, the numbers said never to be reported are reported
// nowhere in the compiler, every fatal stop has an entry, and the table that
// --explain prints is the one generated from the same text.
#include "tests/docs.h"
#include "tests/harness.h"

#include "base/errors.h"
#include "driver/explain.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace pgmc;
using namespace pgmc::test;

namespace {

struct IndexEntry {
    int number = 0;            // 0 for a fatal stop
    std::string title;
    std::vector<std::string> examples;   // the wrong programs
    std::vector<std::string> fixes;      // the same programs mended
    std::string text;          // the entry's Markdown
};

// The ### entries of the index, in order.
std::vector<IndexEntry> indexEntries() {
    std::vector<IndexEntry> entries;
    static const std::regex numbered(R"(^### (\d+): (.*)$)");
    static const std::regex fatal(R"(^### (.*?)( \{#[a-z-]+\})?$)");
    for (const DocSection& s : docSections(readDoc("errors.md"))) {
        if (s.level != 3) continue;
        IndexEntry e;
        std::smatch m;
        std::string heading = "### " + s.heading;
        if (std::regex_match(heading, m, numbered)) {
            e.number = std::stoi(m[1]);
            e.title = m[2];
        } else if (std::regex_match(heading, m, fatal)) {
            e.title = m[1];
        }
        for (const CodeBlock& c : s.code)
            if (c.info == "pgmc") e.examples.push_back(c.text);
            else if (c.info == "pgmc fixed") e.fixes.push_back(c.text);
        e.text = s.body;
        entries.push_back(e);
    }
    return entries;
}

// The batch report lines of a compilation: "error N: MESSAGE" each.
std::vector<std::string> batchReports(const std::string& source) {
    CompileResult r = compileUnchecked(source, "", {"--batch", "T"});
    std::vector<std::string> reports;
    std::istringstream err(r.err);
    static const std::regex report(R"(^T\.src:\d+:\d+: (error \d+: .*)$)");
    for (std::string line; std::getline(err, line);) {
        std::smatch m;
        if (std::regex_match(line, m, report)) reports.push_back(m[1]);
    }
    return reports;
}

// The error numbers the compiler's sources report: the last argument of
// each call that reports, tests or skips (reportError, checkSymbol,
// testSymbols, skipConstruct, refuseOperands ...), the first of a report
// placed by hand (reportErrorAt), and both of a choice; each a name that
// base/errors.h gives its number.
std::set<int> numbersInSources() {
    namespace fs = std::filesystem;
    const fs::path root = PGMC_SOURCE_DIR;
    std::map<std::string, int> numberOf;
    {
        std::ifstream in(root / "base" / "errors.h");
        static const std::regex named(R"(^\s*(err\w+) = (\d+),)");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, named)) numberOf[m[1]] = std::stoi(m[2]);
        }
    }
    std::set<int> numbers;
    auto add = [&](const std::string& name) {
        auto it = numberOf.find(name);
        EXPECT_NE(it, numberOf.end()) << name << " is no error's name";
        if (it != numberOf.end()) numbers.insert(it->second);
    };
    static const std::regex call(
        R"(\b(\w*(Error|ErrorAt|Symbols?|Construct|Operands))\((.*)\);)");
    static const std::regex first(R"(^(err\w+),)");
    static const std::regex last(R"((err\w+)\)*$)");
    static const std::regex choice(R"(\? (err\w+) : (err\w+))");
    for (const char* dir : {"base", "lexer", "symtab", "codegen", "parser", "driver"}) {
        for (const auto& f : fs::directory_iterator(root / dir)) {
            if (f.path().extension() != ".cpp" && f.path().extension() != ".h") continue;
            std::ifstream in(f.path());
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (!std::regex_search(line, m, call)) continue;
                std::string args = m[3];
                std::smatch n;
                if (m[2] == "ErrorAt" && std::regex_search(args, n, first)) {
                    add(n[1]);
                } else if (std::regex_search(args, n, choice)) {
                    add(n[1]);
                    add(n[2]);
                } else if (std::regex_search(args, n, last)) {
                    add(n[1]);
                }
            }
        }
    }
    return numbers;
}

} // namespace

// One entry for each number from 1 to the last, in order, headed by the
// message exactly as the compiler prints it; then the fatal stops.
TEST(errorIndex, oneEntryPerNumberWithItsMessage) {
    std::vector<IndexEntry> entries = indexEntries();
    std::vector<int> numbers;
    for (const IndexEntry& e : entries)
        if (e.number > 0) {
            numbers.push_back(e.number);
            ASSERT_NE(errorText(e.number), nullptr) << e.number;
            EXPECT_EQ(e.title, errorText(e.number)) << "error " << e.number;
        }
    std::vector<int> all;
    for (int n = 1; n <= maxErrorNumber; ++n) all.push_back(n);
    EXPECT_EQ(numbers, all);
    // the numbered entries come first
    bool fatalSeen = false;
    for (const IndexEntry& e : entries) {
        if (e.number == 0) fatalSeen = true;
        EXPECT_FALSE(fatalSeen && e.number > 0) << e.number;
    }
}

// Every example reports its entry's number first, with its message; an
// entry without one says that the number is never reported, and no call
// in the compiler's sources reports it, while every number they report has
// an example.
TEST(errorIndex, examplesReportTheirNumberFirst) {
    std::set<int> reported = numbersInSources();
    ASSERT_GT(reported.size(), 30u);   // the scan found the reports
    // the introduction names the numbers without an example
    std::smatch m;
    std::string markdown = readDoc("errors.md");
    ASSERT_TRUE(std::regex_search(markdown, m, std::regex(R"(never reported by pgmc: ([0-9, and\n]+)\.)")));
    std::set<int> named, silent;
    std::string list = m[1];
    static const std::regex number(R"(\d+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it)
        named.insert(std::stoi((*it)[0]));
    for (const IndexEntry& e : indexEntries())
        if (e.number > 0 && e.examples.empty()) silent.insert(e.number);
    EXPECT_EQ(named, silent);
    for (const IndexEntry& e : indexEntries()) {
        if (e.number == 0) continue;
        SCOPED_TRACE("error " + std::to_string(e.number));
        if (e.examples.empty()) {
            EXPECT_NE(e.text.find("pgmc never reports this number"), std::string::npos);
            EXPECT_EQ(reported.count(e.number), 0u) << "reported in the sources";
            continue;
        }
        EXPECT_EQ(reported.count(e.number), 1u) << "an example of a number the sources never report";
        for (const std::string& example : e.examples) {
            std::vector<std::string> reports = batchReports(example);
            ASSERT_FALSE(reports.empty()) << example;
            EXPECT_EQ(reports[0], "error " + std::to_string(e.number) + ": " + e.title) << example;
        }
    }
}

// Each entry of a number the compiler reports shows the wrong program
// beside the mended one: as many mended programs as wrong ones, each
// compiled without a report, to a complete object file.
TEST(errorIndex, fixesCompileCleanly) {
    for (const IndexEntry& e : indexEntries()) {
        if (e.number == 0) continue;
        SCOPED_TRACE("error " + std::to_string(e.number));
        EXPECT_EQ(e.fixes.size(), e.examples.size());
        for (const std::string& fixed : e.fixes) {
            CompileResult r = compileUnchecked(fixed, "", {"--batch", "T"});
            EXPECT_EQ(r.status, 0) << fixed;
            EXPECT_EQ(batchReports(fixed), std::vector<std::string>{}) << fixed;
        }
    }
}

// The examples of the fatal stops end their runs with the entry's message
// and status 1; and each table that can be full has an entry under the
// message the compiler writes for it.
TEST(errorIndex, fatalStops) {
    std::set<std::string> titles;
    for (const IndexEntry& e : indexEntries()) {
        if (e.number != 0) continue;
        titles.insert(e.title);
        for (const std::string& example : e.examples) {
            SCOPED_TRACE(e.title);
            CompileResult r = compile(example, std::string(200, '\r'));
            expectFatal(r, e.title + "\n");
        }
    }
    // each table one past its limit, in the smallest program that does it
    auto names = [](const std::string& prefix, int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + prefix + std::to_string(i);
        return s;
    };
    std::string strings;
    for (int i = 0; i < 101; ++i) strings += "S" + std::to_string(i) + ": STRING[2];\n";
    std::string procedures;
    for (int i = 0; i < 199; ++i) procedures += "PROCEDURE Q" + std::to_string(i) + "; BEGIN END;\n";
    const std::string past[] = {
        "PROGRAM P;\nVAR " + names("V", 644) + ": INTEGER;\nBEGIN END.\n",
        "PROGRAM P;\n" + procedures + "BEGIN END.\n",
        "PROGRAM P;\nVAR\n" + strings + "BEGIN END.\n",
    };
    for (const std::string& source : past) {
        CompileResult r = compile(source, std::string(10, '\r'));
        EXPECT_EQ(r.status, 1);
        int found = 0;
        for (const std::string& t : titles) found += r.out.ends_with(t + "\n");
        EXPECT_EQ(found, 1) << "no entry for the stop of " << r.out.substr(r.out.size() - 40);
    }
}

// The table that --explain prints holds every entry of the text, each
// beginning with its heading, and the binary prints it.
TEST(errorIndex, explanationsAreTheIndex) {
    std::vector<IndexEntry> entries = indexEntries();
    ASSERT_EQ(errorIndexCount, static_cast<int>(entries.size()));
    for (int i = 0; i < errorIndexCount; ++i) {
        const ErrorIndexEntry& g = errorIndexEntries[i];
        EXPECT_EQ(g.number, entries[static_cast<size_t>(i)].number);
        EXPECT_EQ(g.title, entries[static_cast<size_t>(i)].title);
        std::string head = g.number ? "error " + std::to_string(g.number) + ": " + g.title : g.title;
        EXPECT_EQ(std::string(g.text).substr(0, head.size() + 2), head + "\n\n");
        std::istringstream lines(g.text);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 76u) << line;
    }
    EXPECT_EQ(errorExplanation(0), nullptr);
    EXPECT_EQ(errorExplanation(maxErrorNumber + 1), nullptr);
    EXPECT_EQ(errorIndexUrl(33).substr(0, 7), "file://");
    EXPECT_TRUE(errorIndexUrl(33).ends_with("errors.html#error-33"));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        bool errText;
    } cases[] = {
        {{"--explain", "33"}, 0, errorExplanation(33), false},
        {{"--explain", "033"}, 0, errorExplanation(33), false},
        {{"--explain", "buffer-full"}, 0, "", false},
        // the names of the stops in any letter case, and N after an =
        {{"--explain", "Buffer-Full"}, 0, "", false},
        {{"--explain", "ESC"}, 0, "", false},
        {{"--explain=33"}, 0, errorExplanation(33), false},
        {{"--explain=ESC"}, 0, "", false},
        {{"--explain", "62"}, 1, "", true},
        {{"--explain", "0"}, 1, "", true},
        {{"--explain", "x"}, 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        BinaryRun r = runBinary(".", c.args);
        EXPECT_EQ(r.status, c.status);
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        }
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        }
        if (c.errText) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.args[1]), std::string::npos) << r.err;
        }
    }
    // a stop by its name, whatever the letter case: the same entry
    BinaryRun lower = runBinary(".", {"--explain", "buffer-full"});
    BinaryRun mixed = runBinary(".", {"--explain", "Buffer-Full"});
    EXPECT_EQ(mixed.out, lower.out);
    EXPECT_TRUE(lower.out.starts_with("Buffer full\n\n")) << lower.out;
    EXPECT_TRUE(runBinary(".", {"--explain", "ESC"}).out.starts_with("ESC at an error\n\n"));
    EXPECT_EQ(runBinary(".", {"--explain=esc"}).out, runBinary(".", {"--explain", "esc"}).out);
    // a word too many is a usage error, not dropped: nothing on standard
    // output, the usage line on standard error, status 1
    for (std::vector<std::string> args : {std::vector<std::string>{"--explain", "33", "34"},
                                          std::vector<std::string>{"--explain=33", "34"},
                                          std::vector<std::string>{"--explain", "33", "LIST"}}) {
        BinaryRun r = runBinary(".", args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: pgmc --explain"), std::string::npos) << r.err;
    }
    // the list: every number with its message, then the fatal stops
    BinaryRun list = runBinary(".", {"--explain"});
    EXPECT_EQ(list.status, 0);
    for (int n = 1; n <= maxErrorNumber; ++n) {
        char line[100];
        snprintf(line, sizeof line, "\n%4d  %s\n", n, errorText(n));
        EXPECT_NE(list.out.find(line), std::string::npos) << line;
    }
    EXPECT_NE(list.out.find("  buffer-full "), std::string::npos);
    // a copy of the program where no index lies beside it names none, but
    // for the configured one once that is installed
    {
        namespace fs = std::filesystem;
        fs::path dir = fs::temp_directory_path() / ("pgmc-explain-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::copy_file(PGMC_BINARY, dir / "pgmc", fs::copy_options::overwrite_existing);
        BinaryOptions o;
        o.binary = (dir / "pgmc").string();
        o.args = {"--explain"};
        BinaryRun alone = runBinary(o);
        EXPECT_EQ(alone.status, 0);
        bool named = alone.out.find("In a browser:") != std::string::npos;
        EXPECT_EQ(named, fs::is_regular_file(installedErrorIndex)) << alone.out.substr(alone.out.size() - 80);
        fs::remove_all(dir);
    }
    // the browser's page is one that exists, or none is named
    std::smatch page;
    if (std::regex_search(list.out, page, std::regex("In a browser: file://(.*)\n"))) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(page[1]))) << page[1];
        EXPECT_TRUE(std::string(page[1]).ends_with("/errors.html")) << page[1];
    }
}

namespace {

// pgmc --explain run on a pseudo-terminal with the environment given; what
// the terminal showed.
std::string explainOnTerminal(const std::vector<std::string>& environment, int& status) {
    status = -1;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
    std::string slaveName = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(122);
        for (int fd : {0, 1, 2}) dup2(slave, fd);
        close(slave);
        close(master);
        std::vector<char*> env;
        for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        char explain[] = "--explain", number[] = "33";
        char* argv[] = {const_cast<char*>(PGMC_BINARY), explain, number, nullptr};
        execve(PGMC_BINARY, argv, env.data());
        _exit(121);
    }
    std::string seen;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;   // EIO once every holder of the terminal has gone
        seen.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return seen;
}

} // namespace

// On a terminal the entry goes through $PAGER (a filter that marks each
// line stands for it here), not when TERM is dumb, empty or unset, nor
// when PAGER says cat; a pipe gets the text itself (explanationsAreTheIndex).
TEST(errorIndex, explainPagesOnATerminal) {
    const std::string pager = "PAGER=sed s/^/PAGED:/";
    struct Case {
        std::vector<std::string> environment;
        bool paged;
    } cases[] = {
        {{"TERM=xterm", pager}, true},
        {{"TERM=dumb", pager}, false},
        {{"TERM=", pager}, false},
        {{pager}, false},
        {{"TERM=xterm", "PAGER=cat"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment[0]);
        int status = 0;
        std::string seen = explainOnTerminal(c.environment, status);
        if (seen == "no pty") GTEST_SKIP() << "no pty";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(seen.find("PAGED:error 33: Undeclared identifier\r\n") != std::string::npos, c.paged) << seen;
        EXPECT_NE(seen.find("error 33: Undeclared identifier\r\n"), std::string::npos) << seen;
        // the whole entry, its last line too
        std::string text = errorExplanation(33);
        std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
        last.pop_back();
        EXPECT_NE(seen.find(last), std::string::npos) << seen;
    }
}

// Each entry of a reported number points to the sections of the reference
// it concerns, and every such link names a section that is there (by the
// anchor the HTML page gives its heading: its words in lower case, joined
// by hyphens).
TEST(errorIndex, entriesLinkToTheirSections) {
    std::set<std::string> anchors;
    for (const DocSection& s : docSections(readDoc("language.md"))) {
        std::string a;
        static const std::regex word("[A-Za-z0-9]+");
        for (auto it = std::sregex_iterator(s.heading.begin(), s.heading.end(), word); it != std::sregex_iterator(); ++it)
            a += (a.empty() ? "" : "-") + std::string((*it)[0]);
        for (char& c : a) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        anchors.insert(a);
    }
    static const std::regex link(R"(\]\(language\.html#([a-z0-9-]+)\))");
    for (const IndexEntry& e : indexEntries()) {
        SCOPED_TRACE(e.title);
        int links = 0;
        for (auto it = std::sregex_iterator(e.text.begin(), e.text.end(), link); it != std::sregex_iterator(); ++it) {
            ++links;
            EXPECT_EQ(anchors.count((*it)[1]), 1u) << (*it)[1] << " is no section of the reference";
        }
        if (e.number > 0 && !e.examples.empty()) {
            EXPECT_GT(links, 0);
        }
    }
}

// The HTML pages of the build: each has its table of contents and numbered
// sections, and every link within or between the two reaches an anchor
// that is there; the reference links its error numbers to their entries.
TEST(errorIndex, htmlPagesLinkWhereTheySay) {
    std::string dir = std::filesystem::path(PGMC_BINARY).parent_path() / "docs";
    std::map<std::string, std::string> pages = {{"language.html", readFile(dir + "/language.html")},
                                                {"errors.html", readFile(dir + "/errors.html")}};
    std::map<std::string, std::set<std::string>> ids;
    static const std::regex id(R"re(id="([^"]+)")re"), href(R"re(href="([a-z.]*)#([^"]+)")re");
    for (const auto& [name, html] : pages) {
        ASSERT_FALSE(html.empty()) << name;
        for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
            ids[name].insert((*it)[1]);
        EXPECT_NE(html.find("<nav>"), std::string::npos) << name;
    }
    EXPECT_NE(pages["language.html"].find("<h2 id=\"lexical-rules\">1 Lexical rules</h2>"), std::string::npos);
    EXPECT_NE(pages["language.html"].find("<h3 id=\"names\">1.1 Names</h3>"), std::string::npos);
    EXPECT_NE(pages["errors.html"].find("<h2 id=\"errors\">1 Errors</h2>"), std::string::npos);
    EXPECT_NE(pages["errors.html"].find("<h3 id=\"error-33\">33: Undeclared identifier</h3>"), std::string::npos);
    int links = 0;
    for (const auto& [name, html] : pages)
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
            std::string target = (*it)[1].length() ? std::string((*it)[1]) : name;
            ++links;
            EXPECT_EQ(ids[target].count((*it)[2]), 1u) << name << " links to " << target << "#" << (*it)[2];
        }
    EXPECT_GT(links, 200);
    EXPECT_NE(pages["language.html"].find("error <a href=\"errors.html#error-55\">55</a>"), std::string::npos);
}
