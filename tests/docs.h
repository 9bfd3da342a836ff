// The documents of docs/ as the tests read them: sections under their
// headings, with the code blocks and table rows of each.
#pragma once

#include <string>
#include <vector>

namespace pgmc::test {

struct CodeBlock {
    std::string info;   // the word after the opening fence
    std::string text;
};

struct DocSection {
    int level = 0;                      // 1 to 3, the number of #
    std::string heading;                // without the #
    std::string body;                   // the lines up to the next heading
    std::vector<CodeBlock> code;
    // each table's rows (rule rows left out), the heading row first, as cells
    std::vector<std::vector<std::vector<std::string>>> tables;
};

// docs/NAME from the source tree.
std::string readDoc(const std::string& name);
std::vector<DocSection> docSections(const std::string& markdown);

} // namespace pgmc::test
