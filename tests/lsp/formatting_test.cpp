// textDocument/formatting: the document in pgmfmt's layout as one edit of
// the whole text, none for a formatted one, a failed request for a text
// pgmfmt leaves as it is.
#include "tests/lsp/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pgmc::lsp::test {
namespace {

const std::string uri = "file:///work/F.src";

json formatting(Session& s) {
    return s.request("textDocument/formatting",
                     {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}});
}

TEST(Formatting, TheWholeDocumentInTheLayout) {
    Session s;
    json init = s.start()["result"];
    EXPECT_EQ(init["capabilities"]["documentFormattingProvider"], true);
    // two lines; the second is 18 characters long
    s.open(uri, "program f;var x:integer;\nbegin x:=1 end.   ");
    json r = formatting(s)["result"];
    ASSERT_EQ(r.size(), 1u) << r.dump();
    EXPECT_EQ(r[0]["range"], json({{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 18}}}}));
    EXPECT_EQ(r[0]["newText"], "PROGRAM f;\nVAR\n  x: integer;\nBEGIN\n  x := 1\nEND.\n");
    // a formatted document: no edit
    s.change(uri, "PROGRAM f;\nBEGIN\nEND.\n");
    EXPECT_EQ(formatting(s)["result"], json::array());
    // a string run past its line: left as it is, and the editor is told why
    s.change(uri, "PROGRAM f;\nBEGIN\n  WRITE('a\n')\nEND.\n");
    json failed = formatting(s);
    ASSERT_TRUE(failed.contains("error")) << failed.dump();
    EXPECT_NE(failed["error"]["message"].get<std::string>().find(":3:9: a string runs past its line; left as it is"),
              std::string::npos)
        << failed.dump();
}

// An include file open in the editor is read from there, as the analysis
// reads it: its BEGIN opens the statements that follow its directive.
TEST(Formatting, IncludeFilesAsTheEditorHasThem) {
    Session s;
    s.start();
    s.open("file:///work/B.INC", "BEGIN\n");
    s.open(uri, "PROGRAM f;VAR x:INTEGER;\n{$I B.INC}\nx:=1\nEND.\n");
    json r = formatting(s)["result"];
    ASSERT_EQ(r.size(), 1u) << r.dump();
    EXPECT_EQ(r[0]["newText"], "PROGRAM f;\nVAR\n  x: INTEGER;\n{$I B.INC}\n  x := 1\nEND.\n");
}

// neovim's own client formats the buffer through the server
TEST(Formatting, Neovim) {
    if (std::system("command -v nvim >/dev/null 2>&1") != 0) GTEST_SKIP() << "neovim is not installed";
    char pattern[] = "/tmp/pgmfmt-nvim-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/F.src") << "program f;var x:integer;\nbegin x:=1 end.\n";
    std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" +
                      dir + "/data' XDG_STATE_HOME='" + dir + "/state' XDG_CACHE_HOME='" + dir +
                      "/cache' PGMC_LSP='" PGMC_LSP_BINARY "' PGMC_FILE='" + dir + "/F.src' PGMC_OUT='" + dir +
                      "/out.txt' timeout 120 nvim --headless --clean -n -i NONE -u NONE -c 'luafile " PGMC_LSP_TEST_DIR
                      "/nvim_format.lua' </dev/null >'" + dir + "/nvim.log' 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(dir + "/out.txt");
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got.str(), "provider true\nPROGRAM f;\nVAR\n  x: integer;\nBEGIN\n  x := 1\nEND.\n");
    std::system(("rm -rf '" + dir + "'").c_str());
}

// eglot's own command formats the buffer through the server
TEST(Formatting, Eglot) {
    if (std::system("command -v emacs >/dev/null 2>&1") != 0) GTEST_SKIP() << "emacs is not installed";
    char pattern[] = "/tmp/pgmfmt-eglot-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/F.src") << "program f;var x:integer;\nbegin x:=1 end.\n";
    std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' PGMC_LSP='" PGMC_LSP_BINARY "' PGMC_FILE='" + dir +
                      "/F.src' PGMC_OUT='" + dir + "/out.txt' timeout 120 emacs --batch -q -l '" PGMC_LSP_TEST_DIR
                      "/eglot_format.el' </dev/null >'" + dir + "/emacs.log' 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(dir + "/out.txt");
    std::stringstream got;
    got << in.rdbuf();
    std::system(("rm -rf '" + dir + "'").c_str());
    if (got.str() == "no eglot\n") GTEST_SKIP() << "eglot is not installed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got.str(), "PROGRAM f;\nVAR\n  x: integer;\nBEGIN\n  x := 1\nEND.\n");
}

} // namespace
} // namespace pgmc::lsp::test
