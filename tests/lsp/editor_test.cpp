// A real editor: neovim, headless, with its own LSP client, runs the script
// nvim_client.lua against pgmc-lsp. Skipped when neovim is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

bool onPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Editor, NeovimShowsTheDiagnosticHoverAndDefinition) {
    if (!onPath("nvim")) GTEST_SKIP() << "neovim is not installed";
    char pattern[] = "/tmp/pgmc-nvim-XXXXXX";
    std::string dir = mkdtemp(pattern);
    // line 3 (from 0) "  COUNT := TOTAL;": TOTAL is undeclared, its caret at
    // character 11; COUNT at 2 is declared on line 1 at character 4
    std::ofstream(dir + "/DEMO.src") << "PROGRAM DEMO;\nVAR COUNT: INTEGER;\nBEGIN\n  COUNT := TOTAL;\n  COUNT := 1\nEND.\n";
    std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" +
                      dir + "/data' XDG_STATE_HOME='" + dir + "/state' XDG_CACHE_HOME='" + dir + "/cache'" +
                      " PGMC_LSP='" PGMC_LSP_BINARY "' PGMC_FILE='" + dir + "/DEMO.src' PGMC_OUT='" + dir +
                      "/out.txt' PGMC_LINE=4 PGMC_CHARACTER=3" +
                      " timeout 120 nvim --headless --clean -n -i NONE -u NONE" +
                      " -c 'luafile " PGMC_LSP_TEST_DIR "/nvim_client.lua' </dev/null >'" + dir +
                      "/nvim.log' 2>&1";
    int status = std::system(cmd.c_str());
    std::string out = readAll(dir + "/out.txt");
    EXPECT_EQ(status, 0) << readAll(dir + "/nvim.log");
    EXPECT_EQ(out,
              "diagnostics true\n"
              "diagnostic 3:11 33 Undeclared identifier\n"
              // neovim takes markdown: the declaration as a code block
              "hover ```pascal | VAR COUNT: INTEGER | ``` | level 1, frame offset 8\n"
              "definition file://" + dir + "/DEMO.src 1:4\n")
        << readAll(dir + "/nvim.log");
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
