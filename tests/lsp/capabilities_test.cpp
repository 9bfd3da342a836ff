// Each capability of pgmc-lsp in process, with positions worked out by hand
// (lines and characters from 0, as the protocol counts them).
#include "tests/lsp/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace pgmc::lsp::test {
namespace {

const std::string uri = "file:///work/DEMO.src";

// Characters of the lines the tests point at:
//  1 "CONST WIDTH = 640;"             WIDTH 6..11
//  2 "TYPE COLOR = (RED, GREEN, BLUE);"  COLOR 5..10, RED 14, GREEN 19, BLUE 26
//  3 "VAR COUNT: INTEGER;"            COUNT 4..9
//  4 "  HUE: COLOR;"                  HUE 2..5, COLOR 7..12
//  5 "FUNCTION F(A: REAL; VAR B: LONG): BOOLEAN;"  F 9, A 11, B 24
//  7 "  F := A > 0.0"                 F 2, A 7
// 10 "  COUNT := WIDTH;"              COUNT 2..7, WIDTH 11..16
// 11 "  HUE := GREEN;"                HUE 2..5, GREEN 9..14
// 12 "  CIRCLE(COUNT)"                CIRCLE 2..8, COUNT 9..14
const std::string demo =
    "PROGRAM DEMO;\n"
    "CONST WIDTH = 640;\n"
    "TYPE COLOR = (RED, GREEN, BLUE);\n"
    "VAR COUNT: INTEGER;\n"
    "  HUE: COLOR;\n"
    "FUNCTION F(A: REAL; VAR B: LONG): BOOLEAN;\n"
    "BEGIN\n"
    "  F := A > 0.0\n"
    "END;\n"
    "BEGIN\n"
    "  COUNT := WIDTH;\n"
    "  HUE := GREEN;\n"
    "  CIRCLE(COUNT)\n"
    "END.\n";

json range(int l1, int c1, int l2, int c2) {
    return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

json location(const std::string& u, int line, int from, int to) {
    return {{"uri", u}, {"range", range(line, from, line, to)}};
}

class Capabilities : public ::testing::Test {
protected:
    void SetUp() override {
        s.start({{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}});
        s.open(uri, demo);
    }
    std::string hoverText(int line, int character) {
        json r = s.hover(uri, line, character)["result"];
        return r.is_null() ? "" : r["contents"]["value"].get<std::string>();
    }
    Session s;
};

TEST_F(Capabilities, InitializeAdvertisesWhatTheServerAnswers) {
    Session t;
    json r = t.start()["result"];
    EXPECT_EQ(r["capabilities"]["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(r["capabilities"]["textDocumentSync"]["change"], 2);   // ranges of the text
    EXPECT_EQ(r["capabilities"]["positionEncoding"], "utf-16");
    for (const char* p : {"hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider"})
        EXPECT_EQ(r["capabilities"][p], true) << p;
    EXPECT_TRUE(r["capabilities"]["completionProvider"].is_object());
    EXPECT_EQ(r["serverInfo"]["name"], "pgmc-lsp");
}

TEST_F(Capabilities, ACleanProgramPublishesNoDiagnostics) {
    EXPECT_EQ(s.diagnostics(uri), json::array());
}

TEST_F(Capabilities, DiagnosticsOnOpenChangeAndSave) {
    // "  A := B": the caret of error 33 stands under B, character 7
    std::string bad = "PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  A := B\nEND.\n";
    s.change(uri, bad);
    json expected = json::array({{{"range", range(3, 7, 3, 8)},
                                  {"severity", 1},
                                  {"source", "pgmc"},
                                  {"message", "Undeclared identifier"},
                                  {"code", 33}}});
    EXPECT_EQ(s.diagnostics(uri), expected);
    size_t before = s.sent.size();
    s.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});
    ASSERT_GT(s.sent.size(), before);
    EXPECT_EQ(s.diagnostics(uri), expected);
    s.change(uri, demo);
    EXPECT_EQ(s.diagnostics(uri), json::array());
    // opened with the error
    Session t;
    t.start();
    t.open("file:///work/BAD.src", bad);
    EXPECT_EQ(t.diagnostics("file:///work/BAD.src"), expected);
}

TEST_F(Capabilities, DiagnosticColumnsInCodeUnits) {
    // "\tA := B": a tab is one character, B at 6; "  {😀} A := B": B is byte
    // 14, the emoji four bytes and two UTF-16 units, so character 12
    s.change(uri, "PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n\tA := B\nEND.\n");
    EXPECT_EQ(s.diagnostics(uri)[0]["range"], range(3, 6, 3, 7));
    std::string emoji = "PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  {\xF0\x9F\x98\x80} A := B\nEND.\n";
    s.change(uri, emoji);
    EXPECT_EQ(s.diagnostics(uri)[0]["range"], range(3, 12, 3, 13));
    Session t;
    json r = t.start({{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}})["result"];
    EXPECT_EQ(r["capabilities"]["positionEncoding"], "utf-8");
    t.open(uri, emoji);
    EXPECT_EQ(t.diagnostics(uri)[0]["range"], range(3, 14, 3, 15));
}

TEST_F(Capabilities, HoverShowsTheDeclarationInSourceForm) {
    EXPECT_EQ(hoverText(10, 4), "VAR COUNT: INTEGER\nlevel 1, frame offset 8");
    EXPECT_EQ(hoverText(11, 2), "VAR HUE: COLOR\nlevel 1, frame offset 10");
    EXPECT_EQ(hoverText(10, 16), "CONST WIDTH = 640\nlevel 1");   // at the end of the name
    // F's code follows the entry word, the main block's end of names, the
    // two bytes of WIDTH (above 255) and its own end of names: address 6
    EXPECT_EQ(hoverText(5, 9), "FUNCTION F(A: REAL; VAR B: LONG): BOOLEAN\nlevel 1, code address 6");
    // a function's result lies at offset 0, A (4 bytes) after it, B holds an address
    EXPECT_EQ(hoverText(7, 7), "A: REAL\nparameter, level 2, frame offset 4");
    EXPECT_EQ(hoverText(5, 24), "VAR B: LONG\nVAR parameter, level 2, frame offset 8");
    EXPECT_EQ(hoverText(4, 8), "TYPE COLOR = (RED, GREEN, BLUE)\nlevel 1, 1 byte");
    EXPECT_EQ(hoverText(11, 10), "CONST GREEN = 1\nlevel 1, a value of COLOR = (RED, GREEN, BLUE)");
    EXPECT_EQ(hoverText(12, 3), "PROCEDURE CIRCLE(INTEGER)\nstandard procedure 9");
    EXPECT_EQ(s.hover(uri, 10, 4)["result"]["range"], range(10, 2, 10, 7));
}

TEST_F(Capabilities, HoverOnNoNameIsNull) {
    EXPECT_TRUE(s.hover(uri, 10, 8)["result"].is_null());    // ":="
    EXPECT_TRUE(s.hover(uri, 9, 2)["result"].is_null());     // BEGIN
    EXPECT_TRUE(s.hover(uri, 1, 15)["result"].is_null());    // 640
    EXPECT_TRUE(s.hover(uri, 0, 9)["result"].is_null());     // the program's name: never entered
}

TEST_F(Capabilities, ARoutineWithoutANameHidesNoOtherName) {
    // "PROCEDURE ;" enters a nameless routine (error 2) where the scanner
    // last saw a word: the keyword PROCEDURE, which stays no name
    s.change(uri, "PROGRAM P;\nVAR X: INTEGER;\nPROCEDURE ;\nBEGIN END;\nBEGIN END.\n");
    EXPECT_EQ(s.diagnostics(uri)[0]["code"], 2);
    EXPECT_TRUE(s.hover(uri, 2, 3)["result"].is_null());
    EXPECT_EQ(hoverText(1, 8), "TYPE INTEGER\nstandard type, 2 bytes");
    json program = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"][0];
    ASSERT_EQ(program["children"].size(), 1u);
    EXPECT_EQ(program["children"][0]["name"], "X");
}

TEST_F(Capabilities, HoverDescribesConstantsTypesAndStandardNames) {
    // 5 and 'B' are held in their entries; 640, 0.5 and 100000 in the code
    std::string text =
        "PROGRAM P;\n"
        "CONST SMALL = 5; RATE = 0.5; BIG = 100000; LETTER = 'B'; NEG = -3; YES = TRUE;\n"
        "TYPE POINT = RECORD X, Y: INTEGER END;\n"
        "  GRID = ARRAY [1..3, 0..4] OF REAL;\n"
        "  NAME = STRING[20];\n"
        "VAR G: GRID;\n"
        "BEGIN WRITELN(ABS(SMALL)) END.\n";
    s.change(uri, text);
    EXPECT_EQ(hoverText(1, 6), "CONST SMALL = 5\nlevel 1");
    EXPECT_EQ(hoverText(1, 17), "CONST RATE = 0.5\nlevel 1");
    EXPECT_EQ(hoverText(1, 29), "CONST BIG = 100000\nlevel 1");
    EXPECT_EQ(hoverText(1, 43), "CONST LETTER = 'B'\nlevel 1");
    EXPECT_EQ(hoverText(1, 57), "CONST NEG = -3\nlevel 1");
    EXPECT_EQ(hoverText(1, 67), "CONST YES = TRUE\nlevel 1");
    // a record of two INTEGER fields: 4 bytes
    EXPECT_EQ(hoverText(2, 5), "TYPE POINT = RECORD X: INTEGER; Y: INTEGER END\nlevel 1, 4 bytes");
    EXPECT_EQ(hoverText(2, 20), "X: INTEGER\nrecord field, offset 0");
    // 3 x 5 REAL elements of 4 bytes
    EXPECT_EQ(hoverText(3, 2), "TYPE GRID = ARRAY [1..3, 0..4] OF REAL\nlevel 1, 60 bytes");
    EXPECT_EQ(hoverText(4, 2), "TYPE NAME = STRING[20]\nlevel 1, 21 bytes");
    EXPECT_EQ(hoverText(5, 4), "VAR G: GRID\nlevel 1, frame offset 8");
    EXPECT_EQ(hoverText(6, 6), "PROCEDURE WRITELN[([FILE,] value[:width[:decimals]], ...)]\nstandard procedure 4");
    EXPECT_EQ(hoverText(6, 14), "FUNCTION ABS(INTEGER | LONG | REAL): the argument's type\nstandard function 0");
}

TEST_F(Capabilities, HoverInMarkdownWhenTheClientTakesIt) {
    Session t;
    t.start({{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}});
    t.open(uri, demo);
    json c = t.hover(uri, 10, 4)["result"]["contents"];
    EXPECT_EQ(c["kind"], "markdown");
    EXPECT_EQ(c["value"], "```pascal\nVAR COUNT: INTEGER\n```\nlevel 1, frame offset 8");
}

TEST_F(Capabilities, DefinitionGoesToTheDeclaration) {
    EXPECT_EQ(s.at("textDocument/definition", uri, 10, 4)["result"], location(uri, 3, 4, 9));
    EXPECT_EQ(s.at("textDocument/definition", uri, 10, 12)["result"], location(uri, 1, 6, 11));
    // F inside F: the function's own entry
    EXPECT_EQ(s.at("textDocument/definition", uri, 7, 2)["result"], location(uri, 5, 9, 10));
    EXPECT_EQ(s.at("textDocument/definition", uri, 7, 7)["result"], location(uri, 5, 11, 12));
    EXPECT_EQ(s.at("textDocument/definition", uri, 3, 5)["result"], location(uri, 3, 4, 9));
    // standard names have no declaration
    EXPECT_TRUE(s.at("textDocument/definition", uri, 12, 3)["result"].is_null());
    EXPECT_TRUE(s.at("textDocument/definition", uri, 3, 12)["result"].is_null());   // INTEGER
}

TEST_F(Capabilities, DefinitionFollowsTheCompilersScoping) {
    // X declared in the main block and again in Q: inside Q the inner one
    // (line 2), after Q the outer one (line 1)
    std::string text =
        "PROGRAM P;\n"
        "VAR X: INTEGER;\n"
        "PROCEDURE Q; VAR X: CHAR;\n"
        "BEGIN X := 'A' END;\n"
        "BEGIN X := 1 END.\n";
    s.change(uri, text);
    EXPECT_EQ(s.at("textDocument/definition", uri, 3, 6)["result"], location(uri, 2, 17, 18));
    EXPECT_EQ(s.at("textDocument/definition", uri, 4, 6)["result"], location(uri, 1, 4, 5));
}

TEST_F(Capabilities, ReferencesAreTheRecordedUses) {
    json all = json::array({location(uri, 3, 4, 9), location(uri, 10, 2, 7), location(uri, 12, 9, 14)});
    EXPECT_EQ(s.at("textDocument/references", uri, 12, 10, {{"context", {{"includeDeclaration", true}}}})["result"], all);
    json uses = json::array({location(uri, 10, 2, 7), location(uri, 12, 9, 14)});
    EXPECT_EQ(s.at("textDocument/references", uri, 3, 4, {{"context", {{"includeDeclaration", false}}}})["result"], uses);
    EXPECT_EQ(s.at("textDocument/references", uri, 12, 3)["result"], json::array());   // CIRCLE
    EXPECT_EQ(s.at("textDocument/references", uri, 10, 9)["result"], json::array());   // ":="
}

TEST_F(Capabilities, DocumentSymbolsNestProgramRoutinesAndTheirNames) {
    json r = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    ASSERT_EQ(r.size(), 1u);
    json program = r[0];
    EXPECT_EQ(program["name"], "DEMO");
    EXPECT_EQ(program["kind"], 2);
    EXPECT_EQ(program["range"], range(0, 0, 14, 0));
    EXPECT_EQ(program["selectionRange"], range(0, 8, 0, 12));
    std::vector<std::pair<std::string, int>> names;
    for (auto& c : program["children"]) names.emplace_back(c["name"], c["kind"]);
    // Constant 14, Enum 10, EnumMember 22, Variable 13, Function 12
    EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{
                         {"WIDTH", 14}, {"COLOR", 10}, {"RED", 22}, {"GREEN", 22}, {"BLUE", 22},
                         {"COUNT", 13}, {"HUE", 13}, {"F", 12}}));
    json f = program["children"][7];
    // from FUNCTION to the END of its block
    EXPECT_EQ(f["range"], range(5, 0, 8, 3));
    EXPECT_EQ(f["selectionRange"], range(5, 9, 5, 10));
    ASSERT_EQ(f["children"].size(), 2u);
    EXPECT_EQ(f["children"][0]["name"], "A");
    EXPECT_EQ(f["children"][0]["selectionRange"], range(5, 11, 5, 12));
    EXPECT_EQ(f["children"][1]["name"], "B");
    // a declaration runs to its ";"
    EXPECT_EQ(program["children"][0]["range"], range(1, 6, 1, 17));
}

TEST_F(Capabilities, DocumentSymbolsOfRecordsHoldTheirFields) {
    s.change(uri,
             "PROGRAM P;\n"
             "TYPE POINT = RECORD\n"
             "  X, Y: INTEGER\n"
             "END;\n"
             "PROCEDURE OUTER;\n"
             "  PROCEDURE INNER; BEGIN END;\n"
             "BEGIN END;\n"
             "BEGIN END.\n");
    json program = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"][0];
    ASSERT_EQ(program["children"].size(), 2u);
    json point = program["children"][0];
    EXPECT_EQ(point["kind"], 23);   // Struct
    EXPECT_EQ(point["range"], range(1, 5, 3, 3));
    ASSERT_EQ(point["children"].size(), 2u);
    EXPECT_EQ(point["children"][1]["name"], "Y");
    EXPECT_EQ(point["children"][1]["kind"], 8);   // Field
    json outer = program["children"][1];
    EXPECT_EQ(outer["range"], range(4, 0, 6, 9));
    ASSERT_EQ(outer["children"].size(), 1u);
    EXPECT_EQ(outer["children"][0]["name"], "INNER");
    EXPECT_EQ(outer["children"][0]["range"], range(5, 2, 5, 28));
}

std::vector<std::string> labels(const json& result, size_t n) {
    std::vector<std::string> out;
    for (auto& i : result["items"]) {
        if (out.size() == n) break;
        out.push_back(i["label"]);
    }
    return out;
}

const json* item(const json& result, const std::string& label) {
    for (auto& i : result["items"])
        if (i["label"] == label) return &i;
    return nullptr;
}

TEST_F(Capabilities, CompletionOffersTheVisibleNamesInnerFirstThenKeywords) {
    // at A in "  F := A > 0.0": an expression, where no type fits
    json r = s.at("textDocument/completion", uri, 7, 7)["result"];
    EXPECT_EQ(r["isIncomplete"], false);
    // F's block, newest first, then the main block's, then the standard ones
    EXPECT_EQ(labels(r, 9), (std::vector<std::string>{"B", "A", "F", "HUE", "COUNT", "BLUE", "GREEN", "RED",
                                                      "WIDTH"}));
    ASSERT_TRUE(item(r, "B"));
    EXPECT_EQ((*item(r, "B"))["kind"], 6);        // Variable
    EXPECT_EQ((*item(r, "F"))["kind"], 3);        // Function
    EXPECT_EQ((*item(s.at("textDocument/completion", uri, 4, 7)["result"], "COLOR"))["kind"], 13);   // Enum
    EXPECT_EQ((*item(r, "GREEN"))["kind"], 20);   // EnumMember
    EXPECT_EQ((*item(r, "WIDTH"))["kind"], 21);   // Constant
    ASSERT_TRUE(item(r, "ABS"));
    ASSERT_TRUE(item(r, "WHILE"));
    EXPECT_EQ((*item(r, "WHILE"))["kind"], 14);   // Keyword
    // each name once
    std::set<std::string> seen;
    for (auto& i : r["items"]) EXPECT_TRUE(seen.insert(i["label"]).second) << i["label"];
}

TEST_F(Capabilities, CompletionKnowsOnlyTheNamesDeclaredBefore) {
    json main = s.at("textDocument/completion", uri, 10, 11)["result"];   // at WIDTH
    EXPECT_FALSE(item(main, "A"));   // F's parameters are not visible in the main block
    EXPECT_TRUE(item(main, "F"));
    json early = s.at("textDocument/completion", uri, 3, 4)["result"];
    EXPECT_FALSE(item(early, "COUNT"));
    EXPECT_FALSE(item(early, "F"));
    EXPECT_TRUE(item(early, "WIDTH"));
}

TEST_F(Capabilities, IncludeFileDiagnosticsGoToThatFile) {
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/INC.INC") << "X := Y;\n";
    std::string main = "file://" + dir + "/T.src", inc = "file://" + dir + "/INC.INC";
    // Y at character 5 of the include file's first line
    s.open(main, "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n{$I INC.INC}\nEND.\n");
    EXPECT_EQ(s.diagnostics(main), json::array());
    ASSERT_EQ(s.diagnostics(inc).size(), 1u);
    EXPECT_EQ(s.diagnostics(inc)[0]["range"], range(0, 5, 0, 6));
    EXPECT_EQ(s.diagnostics(inc)[0]["code"], 33);
    // definition of X from the include file goes to the document
    EXPECT_EQ(s.at("textDocument/definition", inc, 0, 0)["result"], location(main, 1, 4, 5));
    // opened, the editor's text is compiled: "X := 1 + Z;", Z at character 9,
    // and the include file is not taken for a program of its own; its
    // reports go to the URI as the editor wrote it
    std::string opened = "file://" + dir + "/INC%2EINC";
    s.open(opened, "X := 1 + Z;\n");
    ASSERT_EQ(s.diagnostics(opened).size(), 2u);
    EXPECT_EQ(s.diagnostics(opened)[0]["range"], range(0, 9, 0, 10));
    EXPECT_EQ(s.diagnostics(opened)[1]["code"], 44);
    EXPECT_EQ(s.diagnostics(inc), json::array());
    s.change(opened, "X := 2;\n");
    EXPECT_EQ(s.diagnostics(opened), json::array());
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Capabilities, AFatalStopIsADiagnosticAndTheServerGoesOn) {
    // V644 on line 645 (from 0) fills idtbl; the scanner looks at its ":"
    std::string text = "PROGRAM P;\nVAR\n";
    for (int i = 1; i <= 644; ++i) text += "  V" + std::to_string(i) + ": INTEGER;\n";
    text += "BEGIN\nEND.\n";
    s.change(uri, text);
    json d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["message"], "Identifier table is too small.");
    EXPECT_EQ(d[0]["range"], range(645, 6, 645, 7));
    EXPECT_FALSE(d[0].contains("code"));
    // the record stays that of the last analysis without a fatal stop
    EXPECT_EQ(hoverText(10, 4), "VAR COUNT: INTEGER\nlevel 1, frame offset 8");
    s.change(uri, demo);
    EXPECT_EQ(s.diagnostics(uri), json::array());
}

} // namespace
} // namespace pgmc::lsp::test
