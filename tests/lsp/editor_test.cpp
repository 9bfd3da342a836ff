// Real editors: neovim, headless, with its own LSP client, runs the script
// nvim_client.lua against pgmc-lsp, and Emacs with eglot runs the eglot_*.el
// scripts. Each is skipped when its editor is not installed.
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

// The program both editors open, with its include file, and the places
// the scripts point at (lines and characters from 0):
// MAIN.src  5 "  COUNT := UNDEF;"    COUNT 2..7, UNDEF (undeclared) at 11
//           6 "  ADD(1, TOTAL);"     the second argument at 9
//           1 "VAR TOTAL: INTEGER;"  TOTAL at 4, COUNT declared on line 2 at 2
// SHAPES.INC 3 "  B := MISSING"      MISSING (undeclared) at 7
// "  tot" is typed as line 7, before END.
const char* const mainText =
    "PROGRAM DEMO;\n"
    "VAR TOTAL: INTEGER;\n"
    "  COUNT: INTEGER;\n"
    "{$I SHAPES.INC}\n"
    "BEGIN\n"
    "  COUNT := UNDEF;\n"
    "  ADD(1, TOTAL);\n"
    "END.\n";
const char* const includeText =
    "PROCEDURE ADD(A: INTEGER; VAR B: INTEGER);\n"
    "BEGIN\n"
    "  TOTAL := TOTAL + A;\n"
    "  B := MISSING\n"
    "END;\n";

// What each editor must show, the same for both: COUNT is the second
// INTEGER of the main block (frame offset 8 + 2); "tot" kept by the
// client's own filter and written in the case typed; TOTAL renamed in
// both files.
const std::string renamedMain =
    "PROGRAM DEMO; / VAR SUM: INTEGER; /   COUNT: INTEGER; / {$I SHAPES.INC} / BEGIN /   COUNT := UNDEF; /"
    "   ADD(1, SUM); / END.";
const std::string renamedInclude =
    "PROCEDURE ADD(A: INTEGER; VAR B: INTEGER); / BEGIN /   SUM := SUM + A; /   B := MISSING / END;";

struct EditorRun {
    std::string dir;
    EditorRun() {
        char pattern[] = "/tmp/pgmc-editor-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir + "/MAIN.src") << mainText;
        std::ofstream(dir + "/SHAPES.INC") << includeText;
    }
    ~EditorRun() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // the environment of an editor kept to the run's directory
    std::string environment() const {
        return "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" + dir +
               "/data' XDG_STATE_HOME='" + dir + "/state' XDG_CACHE_HOME='" + dir + "/cache'" +
               " PGMC_LSP='" PGMC_LSP_BINARY "' PGMC_FILE='" + dir + "/MAIN.src' PGMC_OUT='" + dir +
               "/out.txt' PGMC_HOVER=5:3 PGMC_SIGNATURE=6:9 PGMC_TYPED=tot PGMC_TYPE_AT=7:0" +
               " PGMC_RENAME=1:5 PGMC_NEW_NAME=SUM";
    }
};

TEST(Editor, NeovimShowsDiagnosticsCompletesSignsAndRenamesAcrossTheInclude) {
    if (!onPath("nvim")) GTEST_SKIP() << "neovim is not installed";
    EditorRun run;
    std::string cmd = run.environment() + " timeout 120 nvim --headless --clean -n -i NONE -u NONE" +
                      " -c 'luafile " PGMC_LSP_TEST_DIR "/nvim_client.lua' </dev/null >'" + run.dir +
                      "/nvim.log' 2>&1";
    int status = std::system(cmd.c_str());
    std::string out = readAll(run.dir + "/out.txt");
    EXPECT_EQ(status, 0) << readAll(run.dir + "/nvim.log");
    EXPECT_EQ(out,
              "diagnostics true\n"
              "diagnostic MAIN.src 5:11 33 Undeclared identifier\n"
              "diagnostic SHAPES.INC 3:7 33 Undeclared identifier\n"
              // neovim takes markdown: the declaration as a code block
              "hover ```pascal | VAR COUNT: INTEGER | ``` | level 1, frame offset 10\n"
              "definition MAIN.src 2:2\n"
              "signature PROCEDURE ADD(A: INTEGER; VAR B: INTEGER) active 1\n"
              // COUNT declared on line 2, assigned on line 5
              "highlight 2:2/1 5:2/3\n"
              // the VAR section, the main BEGIN ... END
              "folding 1-2 4-7\n"
              // COUNT, its statement, the main BEGIN ... END, the file
              "selection 5:2-5:7 5:2-5:16 4:0-7:3 0:0-8:0\n"
              "semantic 1:0 keyword, 1:4 variable, 1:11 type\n"
              // UNDEF takes COUNT's type
              "action Declare 'UNDEF: INTEGER'\n"
              "symbol TOTAL MAIN.src 1:4\n"
              "completion tot -> total (TOTAL) of 1\n"
              "prepareRename TOTAL\n"
              "renamed MAIN.src " + renamedMain + "\n"
              "renamed SHAPES.INC " + renamedInclude + "\n"
              // "  {é} ADD(1, SUM)" before "  COUNT := 2": the missing ";"
              // (error 14) just after the ")", byte 18 (character 17),
              // where no normal-mode cursor stands; from before ADD (byte
              // 6) K explains it and the quick fix is offered; applied, it
              // leaves the program one report, UNDEF's
              "line diagnostic 6:18 14\n"
              "K error 14: ; expected\n"
              "code action Insert ';'\n"
              "fixed   {\xC3\xA9} ADD(1, SUM); 1\n"
              "exit 0\n")
        << readAll(run.dir + "/nvim.log");
}

TEST(Editor, EglotShowsDiagnosticsCompletesSignsAndRenamesAcrossTheInclude) {
    if (!onPath("emacs")) GTEST_SKIP() << "emacs is not installed";
    EditorRun run;
    std::string cmd = run.environment() + " timeout 120 emacs --batch -q -l '" PGMC_LSP_TEST_DIR
                      "/eglot_client.el' </dev/null >'" + run.dir + "/emacs.log' 2>&1";
    int status = std::system(cmd.c_str());
    std::string out = readAll(run.dir + "/out.txt");
    if (out == "no eglot\n") GTEST_SKIP() << "eglot is not installed";
    EXPECT_EQ(status, 0) << readAll(run.dir + "/emacs.log");
    EXPECT_EQ(out,
              "diagnostics true\n"
              // flymake's text: the source, the code, the message
              "diagnostic MAIN.src 5:11 pgmc [33]: Undeclared identifier\n"
              "diagnostic SHAPES.INC 3:7 pgmc [33]: Undeclared identifier\n"
              "signature PROCEDURE ADD(A: INTEGER; VAR B: INTEGER) active 1\n"
              "completion tot -> total\n"
              "renamed MAIN.src " + renamedMain + "\n"
              "renamed SHAPES.INC " + renamedInclude + "\n"
              "exit 0\n")
        << readAll(run.dir + "/emacs.log");
}

// Emacs' M-x eglot-code-actions with point on a line whose ";" is missing
// at its end, after a comment holding "é" (two bytes, one UTF-16 unit):
// line 3 "  {é} WRITELN(N)" ends at character 16 (byte 17), where the
// report stands (error 14: the next line starts a statement); point is on
// WRITELN (character 6), so eglot asks for that sexp (3:6-3:13) and sends
// none of the line's diagnostics. The fix is offered, chosen as RET
// does, and the saved program compiles without a report.
TEST(Editor, EglotOffersTheLineEndsQuickFixFromPointOnTheLine) {
    if (!onPath("emacs")) GTEST_SKIP() << "emacs is not installed";
    char pattern[] = "/tmp/pgmc-editor-XXXXXX";
    std::string dir = mkdtemp(pattern);
    const std::string before = "PROGRAM FIX;\nVAR N: INTEGER;\nBEGIN\n  {\xC3\xA9} WRITELN(N)\n  N := 2\nEND.\n";
    std::ofstream(dir + "/FIX.src") << before;
    std::string env = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/config' XDG_CACHE_HOME='" +
                      dir + "/cache' PGMC_LSP='" PGMC_LSP_BINARY "' PGMC_FILE='" + dir + "/FIX.src' PGMC_OUT='" + dir +
                      "/out.txt' PGMC_POINT=3:6";
    int status = std::system((env + " timeout 120 emacs --batch -q -l '" PGMC_LSP_TEST_DIR "/eglot_action.el'"
                             " </dev/null >'" + dir + "/emacs.log' 2>&1").c_str());
    std::string out = readAll(dir + "/out.txt");
    if (out == "no eglot\n") {
        std::system(("rm -rf '" + dir + "'").c_str());
        GTEST_SKIP() << "eglot is not installed";
    }
    EXPECT_EQ(status, 0) << readAll(dir + "/emacs.log");
    EXPECT_EQ(out,
              "diagnostic 3 pgmc [14]: ; expected\n"
              "offered Insert ';'\n")
        << readAll(dir + "/emacs.log");
    EXPECT_EQ(readAll(dir + "/FIX.src"), "PROGRAM FIX;\nVAR N: INTEGER;\nBEGIN\n  {\xC3\xA9} WRITELN(N);\n  N := 2\nEND.\n");
    int compiled = std::system(("cd '" + dir + "' && '" PGMC_BINARY "' --batch FIX >/dev/null 2>errors.txt").c_str());
    EXPECT_EQ(compiled, 0);
    EXPECT_EQ(readAll(dir + "/errors.txt"), "");
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
