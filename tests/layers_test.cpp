// The compiler's layers: the code of each folder of the core includes only
// headers of its own folder and of the folders below it, so that every
// phase can be built and tested without the ones above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the bottom up.
const std::vector<std::string> layers = {"platform", "base", "lexer", "symtab", "codegen", "parser", "driver"};

int layerOf(const std::string& folder) {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == folder) return static_cast<int>(i);
    return -1;
}

struct Include {
    std::string file;     // the including file, from the source root
    int line;
    std::string target;   // as written between the quotes
};

std::vector<Include> quotedIncludes(const fs::path& root, const std::string& folder) {
    std::vector<Include> found;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        std::ifstream in(entry.path());
        std::string text;
        int line = 0;
        while (std::getline(in, text)) {
            ++line;
            size_t at = text.find_first_not_of(" \t");
            if (at == std::string::npos || text.compare(at, 8, "#include") != 0) continue;
            size_t open = text.find('"', at);
            if (open == std::string::npos) continue;   // a system header
            size_t close = text.find('"', open + 1);
            found.push_back({folder + "/" + entry.path().filename().string(), line,
                             text.substr(open + 1, close - open - 1)});
        }
    }
    return found;
}

TEST(layers, everyIncludeOfTheCoreRunsDownward) {
    const fs::path root = PGMC_SOURCE_DIR;
    int seen = 0;
    for (const std::string& folder : layers) {
        for (const Include& inc : quotedIncludes(root, folder)) {
            ++seen;
            size_t slash = inc.target.find('/');
            ASSERT_NE(slash, std::string::npos) << inc.file << ":" << inc.line << " includes " << inc.target
                                                << " without its folder";
            std::string to = inc.target.substr(0, slash);
            EXPECT_NE(layerOf(to), -1) << inc.file << ":" << inc.line << ": the core includes " << inc.target
                                       << ", which is no part of it";
            EXPECT_LE(layerOf(to), layerOf(folder))
                << inc.file << ":" << inc.line << ": " << folder << " includes " << inc.target << " from above";
        }
    }
    EXPECT_GT(seen, 0) << "no includes read below " << root;   // the folders were found
}

} // namespace
