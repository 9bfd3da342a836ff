// The features that edit and colour: completion in context, signature
// help, rename, highlights, folding and selection ranges, semantic tokens,
// quick fixes and workspace symbols, in process, with positions worked out
// by hand (lines and characters from 0).
#include "lsp/analysis.h"
#include "lsp/features.h"
#include "tests/lsp/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <array>
#include <tuple>
#include <unistd.h>

namespace pgmc::lsp::test {
namespace {

const std::string uri = "file:///work/SHAPES.src";

// Characters of the lines the tests point at:
//  0 "PROGRAM SHAPES;"                       SHAPES 8..14
//  1 "CONST LIMIT = 10;"                     LIMIT 6..11, 10 at 14..16
//  3 "VAR TOTAL: INTEGER;"                   TOTAL 4..9, ':' 9, INTEGER 11..18
//  4 "  COUNT: SIZE;"                        COUNT 2..7, SIZE 9..13
//  5 "{ a comment"                           11 characters
//  6 "  over two lines }"                    18 characters
//  7 "PROCEDURE ADD(A: INTEGER; VAR B: INTEGER);"  ADD 10..13, A 14, B 30, ':' 31
//  8 "VAR T: INTEGER;"                       T 4..5
// 10 "  T := A;"                             T 2, A 7
// 11 "  B := B + T"                          B 2, B 7, T 11
// 14 "  total := LIMIT;"                     total 2..7, LIMIT 11..16
// 15 "  ADD(TOT_AL, COUNT);"                 ADD 2..5, '(' 5, TOT_AL 6..12, COUNT 14..19
// 16 "  POKE(1, 2, 'A')"                     POKE 2..6, '(' 6, ',' 8 and 11, 'A' 13..16
// 17 "END."
const std::string shapes =
    "PROGRAM SHAPES;\n"
    "CONST LIMIT = 10;\n"
    "TYPE SIZE = INTEGER;\n"
    "VAR TOTAL: INTEGER;\n"
    "  COUNT: SIZE;\n"
    "{ a comment\n"
    "  over two lines }\n"
    "PROCEDURE ADD(A: INTEGER; VAR B: INTEGER);\n"
    "VAR T: INTEGER;\n"
    "BEGIN\n"
    "  T := A;\n"
    "  B := B + T\n"
    "END;\n"
    "BEGIN\n"
    "  total := LIMIT;\n"
    "  ADD(TOT_AL, COUNT);\n"
    "  POKE(1, 2, 'A')\n"
    "END.\n";

json position(int line, int character) { return {{"line", line}, {"character", character}}; }
json range(int l1, int c1, int l2, int c2) { return {{"start", position(l1, c1)}, {"end", position(l2, c2)}}; }
json edit(int line, int from, int to, const std::string& text) {
    return {{"range", range(line, from, line, to)}, {"newText", text}};
}

class Features : public ::testing::Test {
protected:
    void SetUp() override {
        s.start();
        s.open(uri, shapes);
        ASSERT_EQ(s.diagnostics(uri), json::array());
    }
    json complete(int line, int character) { return s.at("textDocument/completion", uri, line, character)["result"]; }
    static const json* item(const json& result, const std::string& label) {
        for (auto& i : result["items"])
            if (i["label"] == label) return &i;
        return nullptr;
    }
    Session s;
};

TEST_F(Features, InitializeAnnouncesEachFeature) {
    Session t;
    json caps = t.start()["result"]["capabilities"];
    EXPECT_EQ(caps["textDocumentSync"]["change"], 2);   // ranges of the text
    for (const char* p : {"documentHighlightProvider", "foldingRangeProvider", "selectionRangeProvider",
                          "workspaceSymbolProvider"})
        EXPECT_EQ(caps[p], true) << p;
    EXPECT_EQ(caps["renameProvider"]["prepareProvider"], true);
    EXPECT_EQ(caps["signatureHelpProvider"]["triggerCharacters"], json::array({"(", ","}));
    EXPECT_EQ(caps["codeActionProvider"]["codeActionKinds"], json::array({"quickfix"}));
    EXPECT_EQ(caps["semanticTokensProvider"]["full"], true);
    EXPECT_EQ(caps["semanticTokensProvider"]["legend"]["tokenTypes"][0], "keyword");
}

TEST_F(Features, CompletionOffersWhatFitsWhereTheCursorStands) {
    struct Case {
        int line, character;
        std::vector<std::string> offered, notOffered;
    };
    const Case cases[] = {
        // statement position after BEGIN: variables, procedures (standard
        // ones too), the words that begin a statement
        {14, 2, {"TOTAL", "COUNT", "ADD", "POKE", "WRITELN", "IF", "WHILE"}, {"LIMIT", "SIZE", "ABS", "INTEGER", "DIV"}},
        // an expression after ":=": values and functions
        {14, 11, {"LIMIT", "TOTAL", "ABS", "TRUE", "DIV"}, {"ADD", "POKE", "SIZE", "INTEGER"}},
        // inside a call's parentheses: an expression too
        {16, 7, {"LIMIT", "COUNT"}, {"ADD", "SIZE"}},
        // after ":" in a VAR section and in a parameter list: types
        {4, 9, {"SIZE", "INTEGER", "ARRAY", "STRING"}, {"TOTAL", "LIMIT", "IF", "ADD"}},
        {7, 33, {"SIZE", "INTEGER"}, {"TOTAL", "A"}},
        // in ADD's statements: its own names, and ADD itself
        {10, 2, {"T", "B", "A", "ADD", "TOTAL"}, {"LIMIT"}},
    };
    for (const Case& c : cases) {
        json r = complete(c.line, c.character);
        for (const std::string& w : c.offered) EXPECT_TRUE(item(r, w)) << c.line << ":" << c.character << " " << w;
        for (const std::string& w : c.notOffered) EXPECT_FALSE(item(r, w)) << c.line << ":" << c.character << " " << w;
    }
    // in a CASE: after a label its statement, after a ";" the next label
    //   5 "    ONE: X := 2;"   X at 9;   6 "    2: X := 3"   2 at 4
    s.change(uri, "PROGRAM P;\nCONST ONE = 1;\nVAR X: INTEGER;\nBEGIN\n  CASE X OF\n    ONE: X := 2;\n"
                  "    2: X := 3\n  END\nEND.\n");
    json statement = complete(5, 9), label = complete(6, 4);
    // a ";" after a "(" left open ends the statement all the same: line 3
    // "  WRITE(X;", the next statement at line 4, character 2
    s.change(uri, "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  WRITE(X;\n  \nEND.\n");
    json next = complete(4, 2);
    EXPECT_TRUE(item(next, "WHILE"));
    EXPECT_FALSE(item(next, "DIV"));
    s.change(uri, "PROGRAM P;\nCONST ONE = 1;\nVAR X: INTEGER;\nBEGIN\n  CASE X OF\n    ONE: X := 2;\n"
                  "    2: X := 3\n  END\nEND.\n");
    EXPECT_TRUE(item(statement, "X"));
    EXPECT_FALSE(item(statement, "ONE"));
    EXPECT_TRUE(item(label, "ONE"));
    s.change(uri, shapes);
    // the dialect selects no field: nothing after a period; nothing in a
    // comment or a string
    EXPECT_EQ(complete(17, 4)["items"], json::array());
    EXPECT_EQ(complete(5, 5)["items"], json::array());
    EXPECT_EQ(complete(6, 4)["items"], json::array());
    EXPECT_EQ(complete(16, 14)["items"], json::array());
    EXPECT_NE(complete(16, 16)["items"], json::array());   // after the closing quote
}

TEST_F(Features, CompletionKeepsTheScopeOrderInSortText) {
    json items = complete(10, 2)["items"];
    std::vector<std::string> first;
    for (size_t i = 0; i < 6 && i < items.size(); ++i) first.push_back(items[i]["label"]);
    // ADD's block newest first, then the main block's
    EXPECT_EQ(first, (std::vector<std::string>{"T", "B", "A", "ADD", "COUNT", "TOTAL"}));
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_LT(items[i - 1]["sortText"].get<std::string>(), items[i]["sortText"].get<std::string>()) << i;
}

TEST_F(Features, CompletionWritesTheNameInTheUsersCase) {
    // the client keeps the items whose insertText begins with what was typed
    const std::tuple<std::string, std::string> cases[] = {
        {"tot", "total"}, {"Tot", "Total"}, {"TOT", "TOTAL"}, {"toT", "toTAL"}};
    for (const auto& [typed, written] : cases) {
        std::string text = shapes;
        text.replace(text.find("  total := LIMIT"), 7, "  " + typed);
        s.change(uri, text);
        json r = complete(14, 2 + static_cast<int>(typed.size()));
        const json* total = item(r, "TOTAL");
        ASSERT_TRUE(total) << typed;
        EXPECT_EQ((*total)["insertText"], written);
        EXPECT_EQ((*total)["filterText"], written);
    }
}

TEST_F(Features, SignatureHelpNamesTheParameterBeingWritten) {
    // "PROCEDURE ADD(" is 14 characters: "A: INTEGER" 14..24, "VAR B: INTEGER" 26..40;
    // "PROCEDURE POKE(" 15: INTEGER 15..22, INTEGER 24..31, CHAR 33..37
    const std::string add = "PROCEDURE ADD(A: INTEGER; VAR B: INTEGER)";
    const std::string poke = "PROCEDURE POKE(INTEGER, INTEGER, CHAR)";
    const std::tuple<int, int, std::string, json, int> cases[] = {
        {15, 6, add, json::array({{14, 24}, {26, 40}}), 0},
        {15, 14, add, json::array({{14, 24}, {26, 40}}), 1},
        {16, 7, poke, json::array({{15, 22}, {24, 31}, {33, 37}}), 0},
        {16, 12, poke, json::array({{15, 22}, {24, 31}, {33, 37}}), 2},
    };
    for (const auto& [line, character, label, params, active] : cases) {
        json r = s.at("textDocument/signatureHelp", uri, line, character)["result"];
        ASSERT_FALSE(r.is_null()) << line << ":" << character;
        EXPECT_EQ(r["signatures"][0]["label"], label);
        json got = json::array();
        for (auto& p : r["signatures"][0]["parameters"]) got.push_back(p["label"]);
        EXPECT_EQ(got, params);
        EXPECT_EQ(r["activeParameter"], active) << line << ":" << character;
    }
    EXPECT_TRUE(s.at("textDocument/signatureHelp", uri, 14, 4)["result"].is_null());   // in no call
    // a call left open ends where its statement does: line 4 "  Q(X;", X at
    // 4, ";" at 5; line 5 "  REPEAT Q(X UNTIL X = 1;", X at 11, UNTIL at
    // 13..18; line 7 "  X := 1", ":=" at 4..6
    s.change(uri, "PROGRAM P;\nVAR X: INTEGER;\nPROCEDURE Q(A, B: INTEGER); BEGIN END;\nBEGIN\n  Q(X;\n"
                  "  REPEAT Q(X UNTIL X = 1;\n  IF X > 0 THEN\n  X := 1\nEND.\n");
    const std::tuple<int, int, bool> open[] = {
        {4, 5, true}, {4, 6, false}, {5, 12, true}, {5, 19, false}, {6, 15, false}, {7, 7, false},
    };
    for (const auto& [line, character, inCall] : open) {
        json r = s.at("textDocument/signatureHelp", uri, line, character)["result"];
        EXPECT_EQ(!r.is_null(), inCall) << line << ":" << character;
        if (inCall) {
            EXPECT_EQ(r["activeParameter"], 0) << line << ":" << character;
        }
    }
}

TEST_F(Features, SignatureHelpOfAFunctionAndOfAListThatGoesOn) {
    s.change(uri, "PROGRAM P;\nVAR X: INTEGER;\nFUNCTION F(C: CHAR): INTEGER; BEGIN F := 1 END;\n"
                  "BEGIN\n  WRITELN(X, F('A'), X)\nEND.\n");
    // line 4 "  WRITELN(X, F('A'), X)": F's "(" at 14; the last X at 22
    json f = s.at("textDocument/signatureHelp", uri, 4, 15)["result"];
    EXPECT_EQ(f["signatures"][0]["label"], "FUNCTION F(C: CHAR): INTEGER");
    EXPECT_EQ(f["activeParameter"], 0);
    json w = s.at("textDocument/signatureHelp", uri, 4, 22)["result"];
    EXPECT_EQ(w["signatures"][0]["label"], "PROCEDURE WRITELN[([FILE,] value[:width[:decimals]], ...)]");
    // the third argument is one more of the "..."
    EXPECT_EQ(w["activeParameter"], 1);
    // parentheses inside an argument stay in the call: "  Q(X, (X), X)",
    // the inner "(" at 7: the cursor after it (8), after its X (9) and
    // after its ")" (10) is in Q's second argument
    s.change(uri, "PROGRAM P;\nVAR X: INTEGER;\nPROCEDURE Q(A, B, C: INTEGER); BEGIN END;\n"
                  "BEGIN\n  Q(X, (X), X)\nEND.\n");
    for (int character : {8, 9, 10}) {
        json q = s.at("textDocument/signatureHelp", uri, 4, character)["result"];
        ASSERT_FALSE(q.is_null()) << character;
        EXPECT_EQ(q["signatures"][0]["label"], "PROCEDURE Q(A: INTEGER; B: INTEGER; C: INTEGER)");
        EXPECT_EQ(q["activeParameter"], 1) << character;
    }
}

TEST_F(Features, CompletionWhereTheGrammarWantsAWordOrANewName) {
    // line 3 "  FOR K := 1 T": where TO or DOWNTO is due (T at 13, the
    // compiler's error 26 after it), those come first, before TOTAL,
    // TRUNC, TRUE, THEN and TYPE; "  IF K > 1 T": THEN (error 23)
    s.change(uri, "PROGRAM P;\nVAR K, TOTAL: INTEGER;\nBEGIN\n  FOR K := 1 T\nEND.\n");
    json items = complete(3, 14)["items"];
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0]["label"], "TO");
    EXPECT_EQ(items[1]["label"], "DOWNTO");
    EXPECT_NE(items[2]["label"], "DO");   // the first report that says what it expected, only
    EXPECT_TRUE(item(complete(3, 14), "TOTAL"));   // an expression goes on too
    s.change(uri, "PROGRAM P;\nVAR K, TOTAL: INTEGER;\nBEGIN\n  IF K > 1 T\nEND.\n");
    EXPECT_EQ(complete(3, 12)["items"][0]["label"], "THEN");
    // nothing put first where no report follows: "  K := T" before "END"
    s.change(uri, "PROGRAM P;\nVAR K, TOTAL: INTEGER;\nBEGIN\n  K := T\nEND.\n");
    EXPECT_NE(complete(3, 8)["items"][0]["label"], "TO");
    // a VAR section's name list declares new names: no existing name
    // "VAR K, T" (T at 7, line 1), "VAR K, " (after the comma) and "VAR "
    for (const auto& [text, line, character] : {std::tuple{std::string("PROGRAM P;\nCONST TOTAL = 1;\nVAR K, T\nBEGIN\nEND.\n"), 2, 8},
                                                std::tuple{std::string("PROGRAM P;\nCONST TOTAL = 1;\nVAR K, \nBEGIN\nEND.\n"), 2, 7},
                                                std::tuple{std::string("PROGRAM P;\nCONST TOTAL = 1;\nVAR \nBEGIN\nEND.\n"), 2, 4}}) {
        s.change(uri, text);
        json r = complete(line, character);
        EXPECT_FALSE(item(r, "TOTAL")) << text;
        EXPECT_FALSE(item(r, "INTEGER")) << text;
    }
    // a constant's value is no new name: "CONST B = T" (T at 10)
    s.change(uri, "PROGRAM P;\nCONST TOTAL = 1;\nCONST B = T\nBEGIN\nEND.\n");
    EXPECT_TRUE(item(complete(2, 11), "TOTAL"));
}

TEST_F(Features, RenameChangesEverySpellingOfTheEntry) {
    json prepared = s.at("textDocument/prepareRename", uri, 14, 3)["result"];
    EXPECT_EQ(prepared["range"], range(14, 2, 14, 7));
    EXPECT_EQ(prepared["placeholder"], "total");
    json r = s.at("textDocument/rename", uri, 15, 8, {{"newName", "SUM"}})["result"];
    // TOTAL, total and TOT_AL are one entry to the compiler
    json expected = {{"changes", {{uri, json::array({edit(3, 4, 9, "SUM"), edit(14, 2, 7, "SUM"), edit(15, 6, 12, "SUM")})}}}};
    EXPECT_EQ(r, expected);
    // a parameter: its declaration and its uses in ADD
    json b = s.at("textDocument/rename", uri, 11, 7, {{"newName", "ACC"}})["result"];
    EXPECT_EQ(b["changes"][uri], json::array({edit(7, 30, 31, "ACC"), edit(11, 2, 3, "ACC"), edit(11, 7, 8, "ACC")}));
    // nothing of the program's own to rename: a standard name, the heading's name
    EXPECT_TRUE(s.at("textDocument/prepareRename", uri, 16, 3)["result"].is_null());
    EXPECT_TRUE(s.at("textDocument/prepareRename", uri, 0, 9)["result"].is_null());
}

TEST_F(Features, RenameRefusesANameThatClashes) {
    const std::tuple<int, int, std::string> refused[] = {
        {3, 5, "COUNT"},     // the same block
        {3, 5, "limit_"},    // the same significant name
        {3, 5, "T"},         // a block the name reaches
        {3, 5, "WRITELN"},   // a standard name it would hide
        {8, 4, "TOTAL"},     // T would hide the outer TOTAL
        {3, 5, "BEGIN"},     // a reserved word
        {3, 5, "1X"},        // no identifier
        {3, 5, "TO-TAL"},
    };
    for (const auto& [line, character, name] : refused) {
        json r = s.at("textDocument/rename", uri, line, character, {{"newName", name}});
        ASSERT_TRUE(r.contains("error")) << name;
        EXPECT_EQ(r["error"]["code"], -32803) << name;
    }
    // a longer name whose first nine letters are new is taken as written
    json ok = s.at("textDocument/rename", uri, 3, 5, {{"newName", "GRANDTOTALS"}})["result"];
    EXPECT_EQ(ok["changes"][uri][0], edit(3, 4, 9, "GRANDTOTALS"));
}

TEST_F(Features, DocumentHighlightTellsReadsFromWrites) {
    // T: declared on line 8, assigned on line 10, read on line 11
    json r = s.at("textDocument/documentHighlight", uri, 10, 2)["result"];
    EXPECT_EQ(r, json::array({{{"range", range(8, 4, 8, 5)}, {"kind", 1}},
                              {{"range", range(10, 2, 10, 3)}, {"kind", 3}},
                              {{"range", range(11, 11, 11, 12)}, {"kind", 2}}}));
    EXPECT_EQ(s.at("textDocument/documentHighlight", uri, 14, 9)["result"], json::array());   // ":="
}

TEST_F(Features, FoldingRangesOfSectionsCommentsRoutinesAndBlocks) {
    json r = s.request("textDocument/foldingRange", {{"textDocument", {{"uri", uri}}}})["result"];
    // the VAR section over lines 3-4, the comment 5-6, ADD 7-12 and its
    // BEGIN 9-12, the main BEGIN 13-17; one-line sections fold nothing
    EXPECT_EQ(r, json::array({{{"startLine", 3}, {"endLine", 4}},
                              {{"startLine", 5}, {"endLine", 6}, {"kind", "comment"}},
                              {{"startLine", 7}, {"endLine", 12}},
                              {{"startLine", 9}, {"endLine", 12}},
                              {{"startLine", 13}, {"endLine", 17}}}));
}

TEST_F(Features, SelectionRangesGrowFromTheNameToTheFile) {
    json r = s.request("textDocument/selectionRange",
                       {{"textDocument", {{"uri", uri}}},
                        {"positions", json::array({position(11, 7), position(10, 7), position(15, 3)})}})["result"];
    ASSERT_EQ(r.size(), 3u);
    std::vector<std::vector<json>> chains;
    for (const json& first : r) {
        chains.emplace_back();
        for (json p = first;; p = p["parent"]) {
            chains.back().push_back(p["range"]);
            if (!p.contains("parent")) break;
        }
    }
    // B, its statement, ADD's BEGIN ... END, ADD from its keyword, the whole
    // text (18 lines and the empty 19th)
    EXPECT_EQ(chains[0], (std::vector<json>{range(11, 7, 11, 8), range(11, 2, 11, 12), range(9, 0, 12, 3),
                                            range(7, 0, 12, 3), range(0, 0, 18, 0)}));
    // A in "  T := A;": the statement ends before its ";"
    EXPECT_EQ(chains[1][1], range(10, 2, 10, 8));
    // ADD in the main block's "  ADD(TOT_AL, COUNT);", the main BEGIN to its END (the period apart)
    EXPECT_EQ(chains[2], (std::vector<json>{range(15, 2, 15, 5), range(15, 2, 15, 20), range(13, 0, 17, 3),
                                            range(0, 0, 18, 0)}));
}

// The semantic tokens decoded to absolute places: line, character, length, type, modifiers.
std::vector<std::array<int, 5>> decode(const json& data) {
    std::vector<std::array<int, 5>> out;
    int line = 0, character = 0;
    for (size_t i = 0; i + 4 < data.size(); i += 5) {
        int dl = data[i], dc = data[i + 1];
        line += dl;
        character = dl ? dc : character + dc;
        out.push_back({line, character, data[i + 2].get<int>(), data[i + 3].get<int>(), data[i + 4].get<int>()});
    }
    return out;
}

TEST_F(Features, SemanticTokensFromTheCompilersScannerAndTables) {
    json caps = Session().start()["result"]["capabilities"]["semanticTokensProvider"]["legend"];
    auto type = [&](const std::string& name) {
        for (size_t i = 0; i < caps["tokenTypes"].size(); ++i)
            if (caps["tokenTypes"][i] == name) return static_cast<int>(i);
        return -1;
    };
    auto modifiers = [&](std::initializer_list<const char*> names) {
        int bits = 0;
        for (const char* n : names)
            for (size_t i = 0; i < caps["tokenModifiers"].size(); ++i)
                if (caps["tokenModifiers"][i] == n) bits |= 1 << i;
        return bits;
    };
    auto tokens = decode(s.request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}})["result"]["data"]);
    auto at = [&](int line, int character) -> std::array<int, 5> {
        for (auto& t : tokens)
            if (t[0] == line && t[1] == character) return t;
        return {line, character, 0, -1, -1};
    };
    using T = std::array<int, 5>;
    const T expected[] = {
        {0, 8, 6, type("namespace"), modifiers({"declaration"})},                   // SHAPES
        {1, 0, 5, type("keyword"), 0},                                                // CONST
        {1, 6, 5, type("variable"), modifiers({"declaration", "readonly"})},         // LIMIT
        {1, 14, 2, type("number"), 0},                                                // 10
        {3, 4, 5, type("variable"), modifiers({"declaration"})},                     // TOTAL
        {3, 11, 7, type("type"), modifiers({"defaultLibrary"})},                     // INTEGER
        {4, 9, 4, type("type"), 0},                                                   // SIZE
        {5, 0, 11, type("comment"), 0},                                               // the comment, a line at a time
        {6, 0, 18, type("comment"), 0},
        {7, 10, 3, type("function"), modifiers({"declaration", "procedure"})},       // ADD
        {7, 14, 1, type("parameter"), modifiers({"declaration"})},                   // A
        {11, 11, 1, type("variable"), 0},                                             // T
        {14, 2, 5, type("variable"), 0},                                              // total
        {16, 2, 4, type("function"), modifiers({"defaultLibrary", "procedure"})},    // POKE
        {16, 13, 3, type("string"), 0},                                               // 'A'
    };
    for (const T& e : expected) EXPECT_EQ(at(e[0], e[1]), e) << e[0] << ":" << e[1];
    // ":=" and the other operators are no tokens
    EXPECT_EQ(at(14, 8)[3], -1);
}

// The quick fixes offered for the report with that code on line `line`.
json fixes(Session& s, const std::string& u, int line, int code) {
    for (const json& d : s.diagnostics(u))
        if (d["range"]["start"]["line"] == line && d["code"] == code)
            return s.request("textDocument/codeAction", {{"textDocument", {{"uri", u}}},
                                                         {"range", d["range"]},
                                                         {"context", {{"diagnostics", json::array({d})}}}})["result"];
    return nullptr;
}

TEST_F(Features, QuickFixInsertsTheMissingSemicolon) {
    // "CONST A = 1 B = 2;": the report at B; the ";" goes after the 1 (character 11).
    // "PROCEDURE Q BEGIN": at BEGIN; after Q (character 11)
    const std::tuple<std::string, int, int> cases[] = {
        {"PROGRAM P;\nCONST A = 1 B = 2;\nBEGIN\nEND.\n", 1, 11},
        {"PROGRAM P;\nPROCEDURE Q BEGIN END;\nBEGIN\nEND.\n", 1, 11},
    };
    for (const auto& [text, line, character] : cases) {
        s.change(uri, text);
        ASSERT_EQ(s.diagnostics(uri)[0]["code"], 14);
        json actions = fixes(s, uri, line, 14);
        ASSERT_EQ(actions.size(), 1u) << text;
        EXPECT_EQ(actions[0]["kind"], "quickfix");
        EXPECT_EQ(actions[0]["edit"]["changes"][uri], json::array({edit(line, character, character, ";")}));
        EXPECT_EQ(actions[0]["diagnostics"][0], s.diagnostics(uri)[0]);
    }
    // "  X := 1; ] X := 2": the report at "]", which a ";" already precedes
    s.change(uri, "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  X := 1; ] X := 2\nEND.\n");
    ASSERT_EQ(s.diagnostics(uri)[0]["range"]["start"], position(3, 10));
    EXPECT_EQ(fixes(s, uri, 3, 14), json::array());
}

// What neovim 0.7's vim.lsp.buf.code_action() sends from a normal-mode
// cursor: an empty range at the cursor, and the diagnostics of the cursor's
// line as neovim keeps them, their columns in bytes of the line.
json cursorActions(Session& s, const std::string& u, const std::string& text, int line, int character) {
    std::string l;
    std::istringstream lines(text);
    for (int i = 0; i <= line; ++i) std::getline(lines, l);
    auto bytes = [&](int units) {
        size_t b = 0;
        for (int n = 0; n < units && b < l.size(); ++n) {
            unsigned char c = static_cast<unsigned char>(l[b]);
            b += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
        return static_cast<int>(b);
    };
    json mine = json::array();
    for (json d : s.diagnostics(u)) {
        if (d["range"]["start"]["line"] != line) continue;
        for (const char* end : {"start", "end"})
            d["range"][end]["character"] = bytes(d["range"][end]["character"].get<int>());
        mine.push_back(d);
    }
    json at = position(line, character);
    return s.request("textDocument/codeAction", {{"textDocument", {{"uri", u}}},
                                                 {"range", {{"start", at}, {"end", at}}},
                                                 {"context", {{"diagnostics", mine}}}})["result"];
}

TEST_F(Features, QuickFixesAreReachedFromANormalModeCursor) {
    const std::string lineEnd = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  X := 1\n  X := 2\nEND.\n";
    const std::string accented = "PROGRAM P;\nCONST {\xC3\xA9} A = 1 B = 2;\nBEGIN\nEND.\n";
    const std::string rate = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  RATE := 1.5\nEND.\n";
    const std::string two = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  TOTAL := X; COUNT := 'A'\nEND.\n";
    struct Case {
        std::string text;
        int line, character;   // the cursor
        std::vector<std::pair<std::string, json>> actions;   // title, edit; the nearest first
    };
    const Case cases[] = {
        // the missing ";" after "  X := 1" is reported just after the 1,
        // where no cursor stands: from X at character 2
        {lineEnd, 3, 2, {{"Insert ';'", edit(3, 8, 8, ";")}}},
        // B at character 16 (byte 17, after the two bytes of "é"); the ";"
        // after the 1 (character 15), from the start of the line
        {accented, 1, 0, {{"Insert ';'", edit(1, 15, 15, ";")}}},
        // error 33 at RATE and a follow-on 14 at ":=": a ";" after RATE
        // ("RATE; := 1.5") mends nothing, only the declaration is offered
        {rate, 3, 9, {{"Declare 'RATE: REAL'", edit(1, 15, 15, "\n    RATE: REAL;")}}},
        // two names on the line: the one under the cursor first
        {two, 3, 15,
         {{"Declare 'COUNT: CHAR'", edit(1, 15, 15, "\n    COUNT: CHAR;")},
          {"Declare 'TOTAL: INTEGER'", edit(1, 15, 15, "\n    TOTAL: INTEGER;")}}},
        {two, 3, 0,
         {{"Declare 'TOTAL: INTEGER'", edit(1, 15, 15, "\n    TOTAL: INTEGER;")},
          {"Declare 'COUNT: CHAR'", edit(1, 15, 15, "\n    COUNT: CHAR;")}}},
        // on another line, nothing
        {two, 2, 0, {}},
    };
    for (const Case& c : cases) {
        s.change(uri, c.text);
        json got = cursorActions(s, uri, c.text, c.line, c.character);
        ASSERT_EQ(got.size(), c.actions.size()) << c.text << got;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i]["title"], c.actions[i].first) << c.text;
            EXPECT_EQ(got[i]["edit"]["changes"][uri], json::array({c.actions[i].second})) << c.text;
            EXPECT_EQ(got[i]["isPreferred"], true);
        }
    }
    // K on the line of the missing ";" explains it (error 6 just after the 1)
    s.change(uri, lineEnd);
    json hover = s.hover(uri, 3, 2)["result"];
    EXPECT_EQ(hover["contents"]["value"].get<std::string>().rfind("error 6:", 0), 0u) << hover;
}

TEST(QuickFix, ANewVarSectionGoesIntoTheProgramNotAnotherInclude) {
    // MAIN.src has no VAR section and reads its routines from PROCS.INC
    // (line 1); N is undeclared in the body (line 3): the section goes
    // before the directive, not before PROCEDURE in PROCS.INC. Used in
    // the include file's own routine (M, line 2 of it), it goes there.
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/PROCS.INC") << "PROCEDURE Q;\nBEGIN\n  M := 1\nEND;\n";
    std::string main = "file://" + dir + "/MAIN.src", inc = "file://" + dir + "/PROCS.INC";
    std::string text = "PROGRAM P;\n{$I PROCS.INC}\nBEGIN\n  N := 5\nEND.\n";
    Session s;
    s.start();
    s.open(main, text);
    json got = cursorActions(s, main, text, 3, 2);
    ASSERT_EQ(got.size(), 1u) << got;
    EXPECT_EQ(got[0]["edit"]["changes"], (json{{main, json::array({edit(1, 0, 0, "VAR N: INTEGER;\n")})}}));
    json inside = cursorActions(s, inc, "PROCEDURE Q;\nBEGIN\n  M := 1\nEND;\n", 2, 2);
    ASSERT_EQ(inside.size(), 1u) << inside;
    EXPECT_EQ(inside[0]["edit"]["changes"], (json{{inc, json::array({edit(1, 0, 0, "VAR M: INTEGER;\n")})}}));
    std::system(("rm -rf '" + dir + "'").c_str());
}

// The text with the edits of one file applied (positions in UTF-16 units).
std::string applied(const std::string& text, json edits) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    auto offset = [&](const json& p) {
        size_t b = starts[p["line"].get<size_t>()];
        for (int n = 0; n < p["character"].get<int>(); ++n) {
            unsigned char c = static_cast<unsigned char>(text[b]);
            b += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
        return b;
    };
    std::sort(edits.begin(), edits.end(), [&](const json& x, const json& y) {
        return offset(x["range"]["start"]) > offset(y["range"]["start"]);
    });
    std::string out = text;
    for (const json& e : edits) {
        size_t b = offset(e["range"]["start"]), f = offset(e["range"]["end"]);
        out.replace(b, f - b, e["newText"].get<std::string>());
    }
    return out;
}

TEST(QuickFix, EveryFixOfferedOnTheProjectsProgramsRemovesItsReport) {
    // the programs: the examples of the error index, the goldens, the
    // foreign ones and the examples; each report's fixes applied one at a
    // time and the result compiled
    std::vector<std::string> programs;
    std::ifstream index(PGMC_LSP_TEST_DIR "/../../docs/errors.md");
    std::string line, block;
    bool in = false;
    while (std::getline(index, line)) {
        if (line == "```pgmc") {
            in = true;
            block.clear();
        } else if (in && line == "```") {
            in = false;
            programs.push_back(block);
        } else if (in) {
            block += line + "\n";
        }
    }
    EXPECT_GT(programs.size(), 40u);
    for (const char* dir : {"/../data/golden", "/../data/foreign", "/../../examples"}) {
        std::string d = std::string(PGMC_LSP_TEST_DIR) + dir;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".src") {
                std::ifstream f(e.path(), std::ios::binary);
                programs.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            }
    }
    const std::string u = "file:///nowhere/FIXED.src";
    int fixesApplied = 0;
    for (const std::string& text : programs) {
        Session s;
        s.start();
        s.open(u, text);
        json before = s.diagnostics(u);
        auto count = [](const json& list, const json& code) {
            return std::count_if(list.begin(), list.end(), [&](const json& d) { return d.value("code", json()) == code; });
        };
        for (const json& d : before) {
            json actions = s.request("textDocument/codeAction", {{"textDocument", {{"uri", u}}},
                                                                 {"range", d["range"]},
                                                                 {"context", {{"diagnostics", json::array({d})}}}})["result"];
            for (const json& act : actions) {
                ASSERT_EQ(act["edit"]["changes"].size(), 1u);
                Session t;
                t.start();
                t.open(u, applied(text, act["edit"]["changes"][u]));
                json after = t.diagnostics(u);
                // its report gone, none new
                const json& fixed = act["diagnostics"][0];
                EXPECT_LT(count(after, fixed["code"]), count(before, fixed["code"])) << text << act;
                EXPECT_LT(after.size(), before.size()) << text << act;
                for (const json& x : after) EXPECT_LE(count(after, x["code"]), count(before, x["code"])) << text << act;
                ++fixesApplied;
            }
        }
    }
    EXPECT_GT(fixesApplied, 0);
}

TEST_F(Features, SemanticTokensFollowTheCompilersReading) {
    // line 1 "VAR A: ARRAY [1..5] OF INTEGER;": 1 at 14, 5 at 17 (the range's
    // ".." no number); line 2 "{} BEGIN }": the character after "{" is not
    // looked at, so the comment runs to the second "}" and BEGIN is none of
    // its own; line 3 "{$I NONE.INC}" a directive (error 59), a comment too
    s.change(uri, "PROGRAM P;\nVAR A: ARRAY [1..5] OF INTEGER;\n{} BEGIN }\n{$I NONE.INC}\nBEGIN\nEND.\n");
    auto tokens = decode(s.request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}})["result"]["data"]);
    std::vector<std::array<int, 3>> got;   // line, character, length of lines 1 to 3
    for (auto& t : tokens)
        if (t[0] >= 1 && t[0] <= 3) got.push_back({t[0], t[1], t[2]});
    EXPECT_EQ(got, (std::vector<std::array<int, 3>>{
                       {1, 0, 3}, {1, 4, 1}, {1, 7, 5}, {1, 14, 1}, {1, 17, 1}, {1, 20, 2}, {1, 23, 7},
                       {2, 0, 10}, {3, 0, 13}}));
}

TEST_F(Features, SemanticTokensOfALineLongerThanOnePiece) {
    // the reader takes a line 239 characters at a time: ABCDEFGH at 236..243
    // is cut by the end of the first piece and is still one token, a
    // constant; the symbols after it count their columns on: 1 at 247, D at
    // 250, 2 at 254
    std::string line = "CONST" + std::string(231, ' ') + "ABCDEFGH = 1; D = 2;";
    s.change(uri, "PROGRAM P;\n" + line + "\nBEGIN\nEND.\n");
    ASSERT_EQ(s.diagnostics(uri), json::array());
    std::vector<std::array<int, 3>> got;
    for (auto& t : decode(s.request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}})["result"]["data"]))
        if (t[0] == 1) got.push_back({t[1], t[2], t[3]});
    // keyword 0, variable 1, number 9
    EXPECT_EQ(got, (std::vector<std::array<int, 3>>{{0, 5, 0}, {236, 8, 1}, {247, 1, 9}, {250, 1, 1}, {254, 1, 9}}));
}

TEST(QuickFix, TheSemicolonGoesAfterThePreviousLinesLastSymbol) {
    // a missing ";" found at a line's first symbol, "  X := 2", is reported
    // for the end of the previous symbol: on its last character or just
    // after it (columns from 1); either way the ";" goes after it
    const std::string one = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n  X := 1\n  X := 2\nEND.\n";
    const std::string name = "PROGRAM P;\nVAR X, COUNT: INTEGER;\nBEGIN\n  X := COUNT\n  X := 2\nEND.\n";
    const std::tuple<std::string, long, int> cases[] = {
        {one, 8, 8}, {one, 9, 8},        // the 1 at character 7
        {name, 12, 12}, {name, 13, 12},  // COUNT at 7..12
    };
    for (const auto& [text, column, character] : cases) {
        auto a = analyse(uri, "", std::make_shared<const std::string>(text), nullptr);
        ASSERT_FALSE(a->problems.empty());
        a->problems.resize(1);
        a->problems[0].at = Place{0, 4, column};
        a->problems[0].number = 6;
        json actions = lsp::Features(*a, {}).codeActions(0, {{"range", range(0, 0, 6, 0)}});
        ASSERT_EQ(actions.size(), 1u) << column;
        EXPECT_EQ(actions[0]["edit"]["changes"][uri], json::array({edit(3, character, character, ";")})) << text << column;
    }
}

TEST_F(Features, QuickFixDeclaresAnUndeclaredVariableWithTheTypeItsUseShows) {
    // the new declaration follows the section's last one, indented as that
    // one is: X at character 4 of "VAR X: INTEGER;", which ends at 15
    const std::string head = "PROGRAM P;\nVAR X: INTEGER;\n";
    struct Case {
        std::string text;
        int line;
        json edit;   // null: no fix offered
    };
    const Case cases[] = {
        {head + "BEGIN\n  TOTAL := X;\nEND.\n", 3, edit(1, 15, 15, "\n    TOTAL: INTEGER;")},
        {head + "BEGIN\n  RATE := 1.5\nEND.\n", 3, edit(1, 15, 15, "\n    RATE: REAL;")},
        {head + "BEGIN\n  X := N\nEND.\n", 3, edit(1, 15, 15, "\n    N: INTEGER;")},
        {head + "BEGIN\n  FOR I := 1 TO 3 DO X := 2\nEND.\n", 3, edit(1, 15, 15, "\n    I: INTEGER;")},
        // an expression of several symbols: the type is not plain
        {head + "BEGIN\n  TOTAL := X + 1\nEND.\n", 3, nullptr},
        // in a routine: its own VAR section ("VAR L: CHAR;" ends at 12)
        {head + "PROCEDURE Q;\nVAR L: CHAR;\nBEGIN\n  M := 'A'\nEND;\nBEGIN\nEND.\n", 5, edit(3, 12, 12, "\n    M: CHAR;")},
        // no VAR section: one before the body
        {"PROGRAM P;\nBEGIN\n  N := 5\nEND.\n", 2, edit(1, 0, 0, "VAR N: INTEGER;\n")},
        // a section written a name a line, by tabs: "\tY: CHAR;" ends at 9;
        // the record's fields are not the section's declarations
        {"PROGRAM P;\nVAR\n\tR: RECORD\n\t     A: INTEGER; B: CHAR END;\n\tY: CHAR;\nBEGIN\n  Z := 'A'\nEND.\n", 6,
         edit(4, 9, 9, "\n\tZ: CHAR;")},
        {"PROGRAM P;\nVAR R: RECORD\n      A: INTEGER; B: CHAR END;\nBEGIN\n  Z := 'A'\nEND.\n", 4,
         edit(2, 30, 30, "\n    Z: CHAR;")},
    };
    for (const Case& c : cases) {
        s.change(uri, c.text);
        json actions = fixes(s, uri, c.line, 33);
        if (c.edit.is_null()) {
            EXPECT_EQ(actions, json::array()) << c.text;
            continue;
        }
        ASSERT_EQ(actions.size(), 1u) << c.text << s.diagnostics(uri);
        EXPECT_EQ(actions[0]["edit"]["changes"][uri], json::array({c.edit})) << c.text;
        EXPECT_EQ(actions[0]["diagnostics"][0]["code"], 33);
    }
}

TEST_F(Features, WorkspaceSymbolsOverTheOpenDocumentsAndTheirIncludes) {
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/AREA.INC") << "VAR TOTAL2: INTEGER;\n";
    std::string other = "file://" + dir + "/MAIN.src";
    s.open(other, "PROGRAM MAIN;\n{$I AREA.INC}\nBEGIN TOTAL2 := 1 END.\n");
    json r = s.request("workspace/symbol", {{"query", "tot"}})["result"];
    std::vector<std::pair<std::string, std::string>> found;
    for (auto& x : r) found.emplace_back(x["name"], x["location"]["uri"]);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                         {"TOTAL", uri}, {"TOTAL2", "file://" + dir + "/AREA.INC"}}));
    for (auto& x : r)
        if (x["name"] == "TOTAL") {
            EXPECT_EQ(x["location"]["range"], range(3, 4, 3, 9));
            EXPECT_EQ(x["containerName"], "SHAPES");
            EXPECT_EQ(x["kind"], 13);
        }
    // a routine without a name (error 2) is no symbol, even for a query
    // that every name matches
    s.change(uri, "PROGRAM P;\nPROCEDURE ;\nBEGIN END;\nBEGIN END.\n");
    s.notify("textDocument/didClose", {{"textDocument", {{"uri", other}}}});
    json every = s.request("workspace/symbol", {{"query", ""}})["result"];
    for (const json& x : every) EXPECT_NE(x["name"], "") << x;
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Features, RenameFromAnIncludeFileReachesTheProgram) {
    char pattern[] = "/tmp/pgmc-lsp-XXXXXX";
    std::string dir = mkdtemp(pattern);
    // the include uses N, declared in the program before it:
    //   AREA.INC 0 "N := N + 1;"        N at 0 and 5
    //   MAIN.src 1 "VAR N: INTEGER;"    N at 4;  5 "BEGIN N := 0 END." N at 6
    std::ofstream(dir + "/AREA.INC") << "N := N + 1;\n";
    std::string main = "file://" + dir + "/MAIN.src", inc = "file://" + dir + "/AREA.INC";
    s.open(main, "PROGRAM MAIN;\nVAR N: INTEGER;\nPROCEDURE Q; BEGIN\n{$I AREA.INC}\nEND;\nBEGIN N := 0 END.\n");
    ASSERT_EQ(s.diagnostics(main), json::array());
    json r = s.at("textDocument/rename", inc, 0, 5, {{"newName", "COUNT"}})["result"];
    EXPECT_EQ(r["changes"][main], json::array({edit(1, 4, 5, "COUNT"), edit(5, 6, 7, "COUNT")}));
    EXPECT_EQ(r["changes"][inc], json::array({edit(0, 0, 1, "COUNT"), edit(0, 5, 6, "COUNT")}));
    // Q's name reaches the include's statements: N may not become Q
    EXPECT_TRUE(s.at("textDocument/rename", inc, 0, 0, {{"newName", "Q"}}).contains("error"));
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(Features, ParamsTheNewRequestsNeedAreChecked) {
    json doc{{"uri", uri}};
    json at{{"textDocument", doc}, {"position", position(3, 5)}};
    json numbered = at;
    numbered["newName"] = 7;
    const std::pair<std::string, json> bad[] = {
        {"textDocument/rename", at},                                                       // no newName
        {"textDocument/rename", numbered},
        {"textDocument/selectionRange", {{"textDocument", doc}}},                           // no positions
        {"textDocument/selectionRange", {{"textDocument", doc}, {"positions", json::array({"x"})}}},
        {"textDocument/codeAction", {{"textDocument", doc}}},                              // no range
        {"workspace/symbol", json::object()},                                               // no query
        {"textDocument/signatureHelp", {{"textDocument", doc}}},                            // no position
    };
    for (const auto& [method, params] : bad) {
        json r = s.request(method, params);
        ASSERT_TRUE(r.contains("error")) << method << " " << params;
        EXPECT_EQ(r["error"]["code"], -32602) << method << " " << params;
    }
    // and the server goes on
    EXPECT_EQ(s.at("textDocument/prepareRename", uri, 3, 5)["result"]["placeholder"], "TOTAL");
}

TEST_F(Features, IncrementalChangesApplyTheirRanges) {
    // "  total := LIMIT;": LIMIT (11..16) and then total (2..7) become COUNT
    s.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                        {"contentChanges", json::array({{{"range", range(14, 11, 14, 16)}, {"text", "COUNT"}},
                                                                        {{"range", range(14, 2, 14, 7)}, {"text", "COUNT"}}})}});
    EXPECT_EQ(s.diagnostics(uri), json::array());
    json uses = s.at("textDocument/references", uri, 4, 3, {{"context", {{"includeDeclaration", false}}}})["result"];
    EXPECT_EQ(uses, json::array({{{"uri", uri}, {"range", range(14, 2, 14, 7)}},
                                 {{"uri", uri}, {"range", range(14, 11, 14, 16)}},
                                 {{"uri", uri}, {"range", range(15, 14, 15, 19)}}}));
}

} // namespace
} // namespace pgmc::lsp::test
