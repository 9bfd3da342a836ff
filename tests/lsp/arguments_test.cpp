// pgmc-lsp's command line: the options it shares with pgmc and pgmdis, and
// what it does with the words it does not know.
#include "tests/lsp/session.h"
#include "tests/support/binary_run.h"

#include <gtest/gtest.h>

namespace pgmc::lsp::test {
namespace {

// Runs the real pgmc-lsp binary once per command line and compares exit status, standard output
// and standard error. Each test goes through this helper, which passes the arguments and the text
// for standard input; the version test also runs pgmc itself to obtain the expected text.
pgmc::test::BinaryRun runServer(std::vector<std::string> args, const std::string& input = "") {
    pgmc::test::BinaryOptions o;
    o.binary = PGMC_LSP_BINARY;
    o.args = std::move(args);
    o.input = input;
    return pgmc::test::runProgram(o);
}

TEST(Arguments, VersionIsTheCompilersUnderItsOwnName) {
    pgmc::test::BinaryOptions c;
    c.binary = PGMC_BINARY;
    c.args = {"--version"};
    pgmc::test::BinaryRun compiler = pgmc::test::runProgram(c);
    ASSERT_EQ(compiler.status, 0);
    // Searching backwards from position 0 can match only at the very start. Stopping here on a
    // mismatch also guarantees the five characters that substr(5) drops below, which would throw
    // on shorter output.
    ASSERT_EQ(compiler.out.rfind("pgmc ", 0), 0u) << compiler.out;

    pgmc::test::BinaryRun o = runServer({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "pgmc-lsp " + compiler.out.substr(5));
    EXPECT_EQ(o.err, "");
}

TEST(Arguments, HelpInBothSpellings) {
    for (const char* option : {"--help", "-h"}) {
        pgmc::test::BinaryRun o = runServer({option});
        EXPECT_EQ(o.status, 0) << option;
        EXPECT_EQ(o.out.rfind("usage: pgmc-lsp [--stdio]\n", 0), 0u) << option << ": " << o.out;
        // The leading newline and indent tie each match to an entry of the option list, so the
        // "[--stdio]" of the usage line does not count.
        for (const char* listed : {"\n  --stdio ", "\n  -h, --help ", "\n  --version "})
            EXPECT_NE(o.out.find(listed), std::string::npos) << option << " lacks " << listed;
        EXPECT_EQ(o.err, "") << option;
    }
}

TEST(Arguments, StdioIsAcceptedAndServes) {
    json init = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}};
    json shutdown = {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}};
    // A notification, so it has no id; coming after shutdown, it makes the exit status 0 instead
    // of 1.
    json exitNote = {{"jsonrpc", "2.0"}, {"method", "exit"}};
    pgmc::test::BinaryRun o =
        runServer({"--stdio"}, frame(init.dump()) + frame(shutdown.dump()) + frame(exitNote.dump()));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("\"serverInfo\""), std::string::npos) << o.out;
}

TEST(Arguments, UnknownWordsAreRefusedBeforeAnythingIsRead) {
    // The third case puts the stray word after a valid option; the fourth is an empty word,
    // reported as an argument with nothing after the blank.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--bogus"}, "pgmc-lsp: unknown option --bogus\nTry pgmc-lsp --help\n"},
        {{"-x"}, "pgmc-lsp: unknown option -x\nTry pgmc-lsp --help\n"},
        {{"--stdio", "T.src"}, "pgmc-lsp: unexpected argument T.src\nTry pgmc-lsp --help\n"},
        {{""}, "pgmc-lsp: unexpected argument \nTry pgmc-lsp --help\n"},
    };
    for (const Case& c : cases) {
        // the input would be answered if it were read
        json init = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}};
        pgmc::test::BinaryRun o = runServer(c.args, frame(init.dump()));
        // Status 2 is distinct from the 1 of a session that ends without shutdown.
        EXPECT_EQ(o.status, 2) << c.err;
        EXPECT_EQ(o.out, "") << c.err;
        EXPECT_EQ(o.err, c.err);
    }
}

} // namespace
} // namespace pgmc::lsp::test
