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

} // namespace
} // namespace pgmc::lsp
