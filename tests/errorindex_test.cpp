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

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace pgmc;
using namespace pgmc::test;

namespace {

struct IndexEntry {
    int number = 0;            // 0 for a fatal stop
    std::string title;
    std::vector<std::string> examples;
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

// The error numbers the compiler's sources report: the last number of each
// call that reports, tests or skips (reportError, checkSymbol, testSymbols,
// skipConstruct, refuseOperands ...), the first of a report placed by
// hand (reportErrorAt), and both numbers of a choice.
std::set<int> numbersInSources() {
    std::set<int> numbers;
    static const std::regex call(
        R"(\b(\w*(Error|ErrorAt|Symbols?|Construct|Operands))\((.*)\);)");
    static const std::regex first(R"(^(\d+),)");
    static const std::regex last(R"((\d+)\)*$)");
    static const std::regex choice(R"(\? (\d+) : (\d+))");
    namespace fs = std::filesystem;
    for (const char* dir : {"base", "lexer", "symtab", "codegen", "parser", "driver"}) {
        for (const auto& f : fs::directory_iterator(fs::path(PGMC_SOURCE_DIR) / dir)) {
            if (f.path().extension() != ".cpp") continue;
            std::ifstream in(f.path());
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (!std::regex_search(line, m, call)) continue;
                std::string args = m[3];
                std::smatch n;
                if (m[2] == "ErrorAt" && std::regex_search(args, n, first)) {
                    numbers.insert(std::stoi(n[1]));
                } else if (std::regex_search(args, n, choice)) {
                    numbers.insert(std::stoi(n[1]));
                    numbers.insert(std::stoi(n[2]));
                } else if (std::regex_search(args, n, last)) {
                    numbers.insert(std::stoi(n[1]));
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
        {{"--explain", "62"}, 1, "", true},
        {{"--explain", "0"}, 1, "", true},
        {{"--explain", "x"}, 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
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
    // the list: every number with its message, then the fatal stops
    BinaryRun list = runBinary(".", {"--explain"});
    EXPECT_EQ(list.status, 0);
    for (int n = 1; n <= maxErrorNumber; ++n) {
        char line[100];
        snprintf(line, sizeof line, "\n%4d  %s\n", n, errorText(n));
        EXPECT_NE(list.out.find(line), std::string::npos) << line;
    }
    EXPECT_NE(list.out.find("  buffer-full "), std::string::npos);
}
