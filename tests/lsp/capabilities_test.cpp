// Each capability of pgmc-lsp in process, with positions worked out by hand
// (lines and characters from 0, as the protocol counts them).
#include "driver/explain.h"
#include "tests/lsp/session.h"
#include "tests/support/binary_run.h"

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
    EXPECT_EQ(r["serverInfo"]["version"], PGMC_PROJECT_VERSION);   // pgmc's version number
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
                                  {"code", 33},
                                  {"codeDescription", {{"href", errorIndexUrl(33)}}}}});
    // the link goes to the entry of error 33 in the installed error index
    EXPECT_TRUE(errorIndexUrl(33).ends_with("/errors.html#error-33")) << errorIndexUrl(33);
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

// A report about a symbol covers the whole symbol: the undeclared BETA
// (characters 7 to 10 of "  A := BETA"), and the file name of an include
// that cannot be opened (NONE.INC, characters 4 to 11 of "{$I NONE.INC}").
TEST_F(Capabilities, DiagnosticsCoverTheirSymbol) {
    const std::tuple<std::string, int, json> cases[] = {
        {"PROGRAM P;\nVAR A: INTEGER;\nBEGIN\n  A := BETA\nEND.\n", 33, range(3, 7, 3, 11)},
        {"PROGRAM P;\n{$I NONE.INC}\nBEGIN END.\n", 59, range(1, 4, 1, 12)},
    };
    for (const auto& [text, code, where] : cases) {
        s.change(uri, text);
        json d = s.diagnostics(uri);
        ASSERT_FALSE(d.empty()) << text;
        EXPECT_EQ(d[0]["code"], code) << text;
        EXPECT_EQ(d[0]["range"], where) << text;
    }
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

TEST_F(Capabilities, EightBitSourcesAreReadAsTheCompilerReadsThemSaved) {
    // the editor sends UTF-8; saved in ISO 8859-1 "é" (U+00E9) is the one
    // byte 0xE9, so 'é' is a CHAR and the only error is 33 under Y, at
    // character 17 (byte column 18 of the file)
    auto source = [](const std::string& e) {
        return "PROGRAM P;\nVAR C: CHAR; X: INTEGER;\nBEGIN\n  C := '" + e + "'; X := Y\nEND.\n";
    };
    s.change(uri, source("\xC3\xA9"));
    json d = s.diagnostics(uri);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["code"], 33);
    EXPECT_EQ(d[0]["range"], range(3, 17, 3, 18));
    // what pgmc --batch reports on the file as saved
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/T.src", std::ios::binary) << source("\xE9");
    pgmc::test::BinaryOptions o;
    o.binary = PGMC_BINARY;
    o.dir = dir;
    o.args = {"--batch", "T"};
    pgmc::test::BinaryRun batch = pgmc::test::runProgram(o);
    EXPECT_EQ(batch.err, "T.src:4:18: error 33: Undeclared identifier\n");
    std::system(("rm -rf '" + dir + "'").c_str());
    // a client counting UTF-8 bytes sees é as two
    Session t;
    t.start({{"general", {{"positionEncodings", {"utf-8"}}}}});
    t.open(uri, source("\xC3\xA9"));
    ASSERT_EQ(t.diagnostics(uri).size(), 1u);
    EXPECT_EQ(t.diagnostics(uri)[0]["range"], range(3, 18, 3, 19));
    // hover beyond it counts the same way
    EXPECT_EQ(t.hover(uri, 3, 13)["result"]["range"], range(3, 13, 3, 14));
    // sources kept in UTF-8: 'é' is two characters, a string, not a CHAR
    Session u;
    u.request("initialize", {{"capabilities", json::object()}, {"initializationOptions", {{"encoding", "utf-8"}}}});
    u.open(uri, source("\xC3\xA9"));
    std::vector<int> codes;
    for (const json& x : u.diagnostics(uri)) codes.push_back(x.value("code", 0));
    EXPECT_NE(std::find(codes.begin(), codes.end(), 44), codes.end());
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

TEST_F(Capabilities, HoverOnlyOnADeclaredName) {
    // line 10 "  COUNT := WIDTH;": the blanks before COUNT are no name
    EXPECT_EQ(hoverText(10, 0), "");
    EXPECT_EQ(hoverText(10, 1), "");
    EXPECT_EQ(hoverText(10, 2), "VAR COUNT: INTEGER\nlevel 1, frame offset 8");
    // an undeclared name (Y, line 2) has no declaration to show: its hover
    // is the explanation of error 33, the report it stands in, the text
    // `pgmc --explain 33` prints; beside the report nothing is shown
    s.change(uri, "PROGRAM P;\nBEGIN\n  Y := 1\nEND.\n");
    EXPECT_EQ(hoverText(2, 2), errorExplanation(33));
    EXPECT_EQ(std::string(errorExplanation(33)).rfind("error 33: Undeclared identifier\n", 0), 0u);
    EXPECT_EQ(hoverText(2, 3), "");
}

TEST_F(Capabilities, HoverWritesACharConstantPrintableOrAsCHR) {
    // the printable ASCII characters from ' ' (32) to '~' (126) in quotes,
    // a quote doubled, any other character by its code
    s.change(uri, "PROGRAM P;\nCONST SP = ' '; TL = '~'; QU = ''''; DL = '\x7F'; US = '\x1F';\nBEGIN END.\n");
    EXPECT_EQ(hoverText(1, 6), "CONST SP = ' '\nlevel 1");
    EXPECT_EQ(hoverText(1, 16), "CONST TL = '~'\nlevel 1");
    EXPECT_EQ(hoverText(1, 26), "CONST QU = ''''\nlevel 1");
    EXPECT_EQ(hoverText(1, 37), "CONST DL = CHR(127)\nlevel 1");
    EXPECT_EQ(hoverText(1, 47), "CONST US = CHR(31)\nlevel 1");
}

TEST_F(Capabilities, HoverGroupsParametersAndNamesElementTypes) {
    // parameters of one kind and type in a row are one group; an array of
    // a named array type is written with that name
    s.change(uri,
             "PROGRAM P;\n"
             "TYPE ROW = ARRAY [1..3] OF INTEGER;\n"
             "  GRID = ARRAY [1..2] OF ROW;\n"
             "PROCEDURE Q(A, B: INTEGER; C: INTEGER; VAR D, E: REAL; G: GRID);\n"
             "BEGIN END;\n"
             "BEGIN END.\n");
    EXPECT_EQ(hoverText(2, 2), "TYPE GRID = ARRAY [1..2] OF ROW\nlevel 1, 12 bytes");
    std::string q = hoverText(3, 10);
    EXPECT_EQ(q.substr(0, q.find('\n')), "PROCEDURE Q(A, B, C: INTEGER; VAR D, E: REAL; G: GRID)");
    // an INTEGER function's result travels as a LONG; its heading says INTEGER
    s.change(uri, "PROGRAM P;\nFUNCTION H(X: INTEGER): INTEGER;\nBEGIN H := X END;\nBEGIN END.\n");
    std::string h = hoverText(1, 9);
    EXPECT_EQ(h.substr(0, h.find('\n')), "FUNCTION H(X: INTEGER): INTEGER");
}

TEST_F(Capabilities, HoverOnStandardRoutinesShowsTheirArguments) {
    // each statement on a line of its own; the hover on the routine's name
    struct Row {
        const char* statement;
        const char* name;
        const char* expected;
    } rows[] = {
        {"B := ODD(I)", "ODD", "FUNCTION ODD(INTEGER | LONG): BOOLEAN\nstandard function 4"},
        {"I := ORD(B)", "ORD", "FUNCTION ORD(BOOLEAN | CHAR | enumeration): INTEGER\nstandard function 6"},
        {"I := SUCC(I)", "SUCC",
         "FUNCTION SUCC(INTEGER | LONG | CHAR | enumeration): the argument's type\nstandard function 7"},
        {"I := ROUND(R)", "ROUND",
         "FUNCTION ROUND(REAL): INTEGER  { an INTEGER or LONG argument is converted to REAL }\nstandard function 11"},
        {"R := RANDOM(R)", "RANDOM", "FUNCTION RANDOM(REAL): REAL\nstandard function 19"},
        {"B := EOF(F)", "EOF", "FUNCTION EOF(FILE): BOOLEAN\nstandard function 20"},
        {"I := UPIMG(S)", "UPIMG", "FUNCTION UPIMG(STRING): INTEGER\nstandard function 22"},
        {"OPEN(F, S, I)", "OPEN", "PROCEDURE OPEN(VAR FILE, VAR STRING, VAR INTEGER)\nstandard procedure 5"},
        {"PEEK(I, I, C)", "PEEK", "PROCEDURE PEEK(INTEGER, INTEGER, VAR CHAR)\nstandard procedure 47"},
        {"GETFRM(L)", "GETFRM", "PROCEDURE GETFRM(VAR LONG)\nstandard procedure 38"},
        {"ADDRESS(I, I, R)", "ADDRESS",
         "PROCEDURE ADDRESS(VAR INTEGER, VAR INTEGER, VAR any variable)\nstandard procedure 53"},
    };
    std::string text = "PROGRAM P;\nVAR B: BOOLEAN; I: INTEGER; R: REAL; F: FILE; S: STRING[8]; C: CHAR; L: LONG;\nBEGIN\n";
    for (const Row& r : rows) text += std::string("  ") + r.statement + ";\n";
    text += "END.\n";
    s.change(uri, text);
    int line = 3;
    for (const Row& r : rows) {
        int character = 2 + static_cast<int>(std::string(r.statement).find(r.name));
        EXPECT_EQ(hoverText(line++, character), r.expected) << r.statement;
    }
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

TEST_F(Capabilities, ARoutineEndsWhereTheCompilerEndsItsBlock) {
    // "{}" does not close: the compiler passes over the character after
    // "{" unseen, so the comment of line 5 runs to its second "}" and the
    // BEGIN in it is none; Q's block ends with the END of line 7
    s.change(uri,
             "PROGRAM P;\n"
             "VAR G: INTEGER;\n"
             "PROCEDURE Q;\n"
             "VAR L: INTEGER;\n"
             "BEGIN\n"
             "  {} BEGIN }\n"
             "  L := 1\n"
             "END;\n"
             "BEGIN\n"
             "  G := 2\n"
             "END.\n");
    EXPECT_EQ(s.diagnostics(uri), json::array());
    json program = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"][0];
    ASSERT_EQ(program["children"].size(), 2u);
    EXPECT_EQ(program["children"][1]["name"], "Q");
    EXPECT_EQ(program["children"][1]["range"], range(2, 0, 7, 3));
    json inQ = s.at("textDocument/completion", uri, 6, 2)["result"];
    EXPECT_TRUE(item(inQ, "L"));
    json main = s.at("textDocument/completion", uri, 9, 2)["result"];
    EXPECT_TRUE(item(main, "G"));
    EXPECT_TRUE(item(main, "Q"));
    EXPECT_FALSE(item(main, "L"));
    // routines one after the other, the second with no names of its own:
    // each ends with its END, and inside the second the outer names are seen
    s.change(uri,
             "PROGRAM P;\n"
             "VAR G: INTEGER;\n"
             "PROCEDURE A; VAR L: INTEGER; BEGIN L := 1 END;\n"
             "PROCEDURE B;\n"
             "BEGIN\n"
             "  G := 2\n"
             "END;\n"
             "BEGIN END.\n");
    program = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"][0];
    ASSERT_EQ(program["children"].size(), 3u);
    EXPECT_EQ(program["children"][1]["range"], range(2, 0, 2, 45));
    EXPECT_EQ(program["children"][2]["range"], range(3, 0, 6, 3));
    json inB = s.at("textDocument/completion", uri, 5, 2)["result"];
    EXPECT_TRUE(item(inB, "G"));
    EXPECT_TRUE(item(inB, "A"));
    EXPECT_FALSE(item(inB, "L"));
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

TEST_F(Capabilities, CompletionFollowsTheReadingOrderAcrossFiles) {
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    // the start of the include file's line 1 is read after LIMIT (line 1
    // of the document) and WIDTH, before HEIGHT and AREA (line 3 of the
    // document, after the include)
    std::ofstream(dir + "/SHAPES.INC") << "VAR WIDTH: INTEGER;\n  HEIGHT: INTEGER;\n";
    std::string main = "file://" + dir + "/T.src", inc = "file://" + dir + "/SHAPES.INC";
    s.open(main, "PROGRAM P;\nCONST LIMIT = 5;\n{$I SHAPES.INC}\n  AREA: INTEGER;\nBEGIN\n  \nEND.\n");
    ASSERT_EQ(s.diagnostics(main), json::array());
    json inside = s.at("textDocument/completion", inc, 1, 2)["result"];
    EXPECT_TRUE(item(inside, "LIMIT"));
    EXPECT_TRUE(item(inside, "WIDTH"));
    EXPECT_FALSE(item(inside, "HEIGHT"));
    EXPECT_FALSE(item(inside, "AREA"));
    json body = s.at("textDocument/completion", main, 5, 2)["result"];
    EXPECT_TRUE(item(body, "AREA"));
    EXPECT_TRUE(item(body, "HEIGHT"));
    // the include file's outline: the main block's names it declares
    json symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", inc}}}})["result"];
    ASSERT_EQ(symbols.size(), 2u) << symbols.dump();
    EXPECT_EQ(symbols[0]["name"], "WIDTH");
    EXPECT_EQ(symbols[1]["name"], "HEIGHT");
    EXPECT_EQ(symbols[1]["selectionRange"], range(1, 2, 1, 8));
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Capabilities, AnIncludeFileOpenedAloneIsAnalysedThroughItsProgram) {
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    // MAIN.src, not open, includes SHAPES.INC; OTHER.src includes nothing
    std::ofstream(dir + "/MAIN.src") << "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n{$I SHAPES.INC}\nEND.\n";
    std::ofstream(dir + "/OTHER.src") << "PROGRAM Q;\nBEGIN\nEND.\n";
    std::string inc = "file://" + dir + "/SHAPES.INC";
    // Y at character 5: the program's one report, none of a program of its own
    s.open(inc, "X := Y;\n");
    json d = s.diagnostics(inc);
    ASSERT_EQ(d.size(), 1u) << d.dump();
    EXPECT_EQ(d[0]["code"], 33);
    EXPECT_EQ(d[0]["range"], range(0, 5, 0, 6));
    EXPECT_EQ(hoverText(10, 4), "VAR COUNT: INTEGER\nlevel 1, frame offset 8");   // the other document
    EXPECT_EQ(s.hover(inc, 0, 0)["result"]["contents"]["value"], "VAR X: INTEGER\nlevel 1, frame offset 8");
    s.change(inc, "X := 2;\n");
    EXPECT_EQ(s.diagnostics(inc), json::array());
    // with no program that includes it: said once, nothing analysed
    std::string lone = "file://" + dir + "/LONE.INC";
    s.open(lone, "X := Y;\nZ := 1;\n");
    d = s.diagnostics(lone);
    ASSERT_EQ(d.size(), 1u) << d.dump();
    EXPECT_EQ(d[0]["severity"], 3);
    EXPECT_EQ(d[0]["range"], range(0, 0, 0, 0));
    EXPECT_NE(d[0]["message"].get<std::string>().find("no program in its directory includes it"), std::string::npos);
    EXPECT_TRUE(s.hover(lone, 0, 0)["result"].is_null());
    // closed, the include file takes its program with it; the server goes on
    s.notify("textDocument/didClose", {{"textDocument", {{"uri", inc}}}});
    EXPECT_EQ(s.diagnostics(inc), json::array());
    EXPECT_EQ(hoverText(10, 4), "VAR COUNT: INTEGER\nlevel 1, frame offset 8");
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Capabilities, IncludeFilesNotOpenAreReadAgainWhenTheyChange) {
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/INC.INC") << "X := 1;\n";
    std::string main = "file://" + dir + "/T.src", inc = "file://" + dir + "/INC.INC";
    std::string text = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n{$I INC.INC}\nEND.\n";
    // a client that watches files: it is asked to, after initialized
    Session t;
    t.start({{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}});
    ASSERT_GE(t.sent.size(), 2u);
    EXPECT_EQ(t.sent[1]["method"], "client/registerCapability");
    EXPECT_EQ(t.sent[1]["params"]["registrations"][0]["method"], "workspace/didChangeWatchedFiles");
    t.receive(json{{"jsonrpc", "2.0"}, {"id", t.sent[1]["id"]}, {"result", nullptr}}.dump());
    t.open(main, text);
    EXPECT_EQ(t.diagnostics(inc), nullptr);
    // Y at character 5 once the file on disk says so and the client tells
    std::ofstream(dir + "/INC.INC") << "X := Y;\n";
    t.notify("workspace/didChangeWatchedFiles", {{"changes", json::array({{{"uri", inc}, {"type", 2}}})}});
    ASSERT_EQ(t.diagnostics(inc).size(), 1u);
    EXPECT_EQ(t.diagnostics(inc)[0]["range"], range(0, 5, 0, 6));
    // a client that does not watch (the fixture's, which is never asked):
    // the next save of any document reads it again
    for (const json& m : s.sent) EXPECT_NE(m.value("method", ""), "client/registerCapability");
    std::ofstream(dir + "/INC.INC") << "X := 1;\n";
    s.open(main, "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n{$I INC.INC}\nEND.\n");
    std::ofstream(dir + "/INC.INC") << "X := Z;\n";
    s.notify("textDocument/didSave", {{"textDocument", {{"uri", uri}}}});
    ASSERT_EQ(s.diagnostics(inc).size(), 1u);
    EXPECT_EQ(s.diagnostics(inc)[0]["code"], 33);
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
    // answers come from the newest text as far as it was read: line 10
    // declares V9, at 8 + 8 * 2; the names of the line of the stop and
    // after it have no answer, nor has anything of the older text
    EXPECT_EQ(hoverText(10, 3), "VAR V9: INTEGER\nlevel 1, frame offset 24");
    EXPECT_EQ(hoverText(645, 3), "");
    EXPECT_EQ(hoverText(646, 1), "");
    EXPECT_EQ(s.at("textDocument/references", uri, 647, 0)["result"], json::array());
    s.change(uri, demo);
    EXPECT_EQ(s.diagnostics(uri), json::array());
}

} // namespace
} // namespace pgmc::lsp::test
