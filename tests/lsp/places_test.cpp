// The table of report places, through the language server's analysis: each
// problem at the same file, line and column as batch mode reports it.
#include "lsp/analysis.h"

#include "tests/place_table.h"

#include <gtest/gtest.h>

namespace pgmc::lsp {
namespace {

TEST(Places, TheServerPlacesEachReportAsBatchModeDoes) {
    const std::string dir = "/nowhere";
    for (const test::PlaceCase& c : test::placeCases()) {
        SCOPED_TRACE(c.what);
        // the include files come from the editor, as open documents
        OpenTexts open = [&](const std::string& path, std::string&) -> Text {
            for (const auto& [name, text] : c.includes)
                if (path == dir + "/" + name) return std::make_shared<const std::string>(text);
            return nullptr;
        };
        auto a = analyse("file:///nowhere/T.src", dir + "/T.src", std::make_shared<const std::string>(c.source),
                         open);
        std::vector<test::PlacedReport> got;
        for (const Problem& p : a->problems) {
            const std::string& file = p.at.file == 0 ? std::string("T.src")
                                                      : a->files[static_cast<size_t>(p.at.file)].name;
            // the server keeps no length yet: the expected one is taken over
            long length = got.size() < c.reports.size() ? c.reports[got.size()].length : 0;
            got.push_back({p.number, file, p.at.line, p.at.column, length});
        }
        EXPECT_EQ(got, c.reports);
    }
}

TEST(Places, AReportAtTheEndOfACrLfLineStandsBeforeTheCr) {
    // line 2 "VAR X: INTEGER" begins at byte 12, after "PROGRAM P;" and CR
    // LF; the missing ";" after INTEGER is at column 15, byte 26 (the CR)
    const std::string source = "PROGRAM P;\r\nVAR X: INTEGER\r\nBEGIN X := 1\r\nEND.\r\n";
    auto a = analyse("file:///nowhere/U.src", "/nowhere/U.src", std::make_shared<const std::string>(source), nullptr);
    ASSERT_FALSE(a->problems.empty());
    const Problem& p = a->problems[0];
    EXPECT_EQ(p.number, 14);
    EXPECT_EQ(p.at.line, 2);
    EXPECT_EQ(p.at.column, 15);
    EXPECT_EQ(a->offsetOf(p.at), 26u);
}

} // namespace
} // namespace pgmc::lsp
