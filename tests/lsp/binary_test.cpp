// The real pgmc-lsp through pipes, with the base protocol's framing.
#include "tests/lsp/session.h"
#include "driver/explain.h"
#include "tests/support/binary_run.h"

#include <cstdlib>
#include <fstream>
#include <stdlib.h>

#include <gtest/gtest.h>

namespace pgmc::lsp::test {
namespace {

// Runs pgmc-lsp with `input` on its standard input (closed after it) and
// collects its standard output until it ends, 30 s at most (status -1 when
// it had to be killed).
pgmc::test::BinaryRun runServer(const std::string& input) {
    pgmc::test::BinaryOptions o;
    o.binary = PGMC_LSP_BINARY;
    o.input = input;
    return pgmc::test::runProgram(o);
}

std::string message(json m) {
    m["jsonrpc"] = "2.0";
    return frame(m.dump());
}

const std::string uri = "file:///work/T.src";

TEST(Binary, ASessionThroughPipes) {
    // line 3 "  A := B": error 33 under B (character 7); A at 2
    std::string text = "PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  A := B\nEND.\n";
    std::string input =
        message({{"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}) +
        message({{"method", "initialized"}, {"params", json::object()}}) +
        message({{"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", uri}, {"languageId", "pgm"}, {"version", 1}, {"text", text}}}}}}) +
        message({{"id", 2},
                 {"method", "textDocument/hover"},
                 {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 3}, {"character", 2}}}}}}) +
        "Content-Length: 5\r\n\r\n{oops" +
        message({{"id", 3}, {"method", "shutdown"}}) + message({{"method", "exit"}});
    pgmc::test::BinaryRun o = runServer(input);
    EXPECT_EQ(o.status, 0);
    std::vector<json> got = unframe(o.out);
    ASSERT_EQ(got.size(), 5u) << o.out;
    EXPECT_EQ(got[0]["id"], 1);
    EXPECT_EQ(got[0]["result"]["serverInfo"]["name"], "pgmc-lsp");
    EXPECT_EQ(got[1]["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(got[1]["params"]["diagnostics"][0]["code"], 33);
    EXPECT_EQ(got[1]["params"]["diagnostics"][0]["range"]["start"], (json{{"line", 3}, {"character", 7}}));
    EXPECT_EQ(got[2]["id"], 2);
    EXPECT_EQ(got[2]["result"]["contents"]["value"], "VAR A: INTEGER\nlevel 1, frame offset 8");
    EXPECT_EQ(got[3]["error"]["code"], parseError);
    EXPECT_EQ(got[4]["id"], 3);
    EXPECT_TRUE(got[4]["result"].is_null());
    // every frame's length is that of its body
    EXPECT_EQ(o.out.rfind("Content-Length: ", 0), 0u);
}

TEST(Binary, ABurstOfChangesIsCompiledForItsNewestText) {
    // messages that wait in the pipe are read before any analysis: of the
    // 50 changes only the last few texts (at least the newest) are compiled,
    // each analysis publishing the document's diagnostics once
    std::string input =
        message({{"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}) +
        message({{"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", uri}, {"languageId", "pgm"}, {"version", 1}, {"text", ""}}}}}});
    for (int i = 1; i <= 50; ++i) {
        std::string text = "PROGRAM P;\nVAR A" + std::to_string(i) + ": INTEGER;\nBEGIN\nEND.\n";
        input += message({{"method", "textDocument/didChange"},
                          {"params", {{"textDocument", {{"uri", uri}, {"version", i + 1}}},
                                      {"contentChanges", json::array({{{"text", text}}})}}}});
    }
    input += message({{"id", 2},
                      {"method", "textDocument/hover"},
                      {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 5}}}}}}) +
             message({{"id", 3}, {"method", "shutdown"}}) + message({{"method", "exit"}});
    pgmc::test::BinaryRun o = runServer(input);
    EXPECT_EQ(o.status, 0);
    int published = 0;
    json hover;
    for (const json& m : unframe(o.out)) {
        if (m.value("method", "") == "textDocument/publishDiagnostics") ++published;
        if (m.value("id", 0) == 2) hover = m;
    }
    EXPECT_EQ(hover["result"]["contents"]["value"], "VAR A50: INTEGER\nlevel 1, frame offset 8");
    EXPECT_GE(published, 1);
    EXPECT_LT(published, 10);
}

TEST(Binary, ADiagnosticLinksToTheErrorIndexOnlyWhereItIsInstalled) {
    // "  A := B": error 33; its entry in the index beside the server's own
    // installation (PREFIX/bin/pgmc-lsp, PREFIX/share/doc/pgmc/errors.html),
    // and no link from a place with no index
    std::string text = "PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  A := B\nEND.\n";
    std::string input =
        message({{"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}) +
        message({{"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", uri}, {"languageId", "pgm"}, {"version", 1}, {"text", text}}}}}}) +
        message({{"id", 2},
                 {"method", "textDocument/hover"},
                 {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 3}, {"character", 2}}}}}}) +
        message({{"id", 3}, {"method", "shutdown"}}) + message({{"method", "exit"}});
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string prefix = mkdtemp(pattern);
    std::string copy = "mkdir -p '" + prefix + "/bin' '" + prefix + "/share/doc/pgmc' && cp '" PGMC_LSP_BINARY "' '" +
                       prefix + "/bin/pgmc-lsp' && cp '" PGMC_LSP_BINARY "' '" + prefix + "/pgmc-lsp' && echo x >'" +
                       prefix + "/share/doc/pgmc/errors.html'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    auto firstDiagnostic = [&](const std::string& binary) {
        pgmc::test::BinaryOptions o;
        o.binary = binary;
        o.input = input;
        for (const json& m : unframe(pgmc::test::runProgram(o).out))
            if (m.value("method", "") == "textDocument/publishDiagnostics") return m["params"]["diagnostics"][0];
        return json();
    };
    json installed = firstDiagnostic(prefix + "/bin/pgmc-lsp");
    EXPECT_EQ(installed["code"], 33);
    EXPECT_EQ(installed["codeDescription"]["href"], "file://" + prefix + "/share/doc/pgmc/errors.html#error-33");
    // beside it no index (PREFIX/../share/...); nor one where the build
    // was configured to install it, on this machine
    json loose = firstDiagnostic(prefix + "/pgmc-lsp");
    EXPECT_EQ(loose["code"], 33);
    if (!std::ifstream(installedErrorIndex)) {
        EXPECT_FALSE(loose.contains("codeDescription")) << loose;
    }
    std::system(("rm -rf '" + prefix + "'").c_str());
}

TEST(Binary, TheEndOfInputEndsIt) {
    pgmc::test::BinaryRun o = runServer(message({{"id", 1}, {"method", "initialize"}, {"params", json::object()}}));
    EXPECT_EQ(o.status, 1);   // no shutdown came
    EXPECT_EQ(unframe(o.out).size(), 1u);
    pgmc::test::BinaryRun quiet = runServer("");
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
}

TEST(Binary, GarbageNeverEndsIt) {
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
    std::string input = junk + "\r\n\r\n" +
                        message({{"id", 1}, {"method", "initialize"}, {"params", json::object()}}) +
                        message({{"id", 2}, {"method", "shutdown"}}) + message({{"method", "exit"}});
    pgmc::test::BinaryRun o = runServer(input);
    EXPECT_EQ(o.status, 0);
    std::vector<json> got = unframe(o.out);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2]["id"], 1);
    EXPECT_EQ(got.back()["id"], 2);
}

} // namespace
} // namespace pgmc::lsp::test
