// textDocument/formatting: the document in pgmfmt's layout as one edit of
// the whole text, none for a formatted one, a failed request for a text
// pgmfmt leaves as it is.
#include "tests/lsp/session.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace pgmc::lsp::test
