/*
 * Loads the project's markdown documents for the tests and splits their text into sections.
 * docSections walks the text once, line by line, and passes each pipe line outside a code block to
 * cells, which trims every cell it stores. It opens no file itself, so it takes readDoc's result
 * or a literal string alike.
 */
#include "tests/docs.h"

#include "tests/support/binary_run.h"

#include <sstream>

namespace pgmc::test {

std::string readDoc(const std::string& name) {
    return readFile(std::string(PGMC_SOURCE_DIR) + "/docs/" + name);
}

namespace {

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The cells of "| a | b |", a | inside `code` kept.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    bool code = false;
    // Starts behind the leading |. A cell is stored only at its closing |, so "| a | b |" gives
    // "a" and "b", and text after the last | is dropped.
    for (size_t i = 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '`') code = !code;
        if (c == '|' && !code) {
            out.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return out;
}

} // namespace

std::vector<DocSection> docSections(const std::string& markdown) {
    // Text before the first heading goes into this level 0 section, so back() is valid from the
    // start.
    std::vector<DocSection> sections(1);
    std::istringstream in(markdown);
    // Points into the last section's code vector. It stays valid because neither vector grows
    // while a fence is open: a # line is then plain code text.
    CodeBlock* block = nullptr;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        DocSection& s = sections.back();
        if (line.starts_with("```")) {
            if (block) {
                block = nullptr;
            } else {
                s.code.push_back(CodeBlock{trimmed(line.substr(3)), ""});
                block = &s.code.back();
            }
            s.body += line + "\n";
            continue;
        }
        if (block) {
            block->text += line + "\n";
            s.body += line + "\n";
            continue;
        }
        if (line.starts_with("#")) {
            DocSection next;
            while (next.level < static_cast<int>(line.size()) && line[next.level] == '#') ++next.level;
            next.heading = trimmed(line.substr(next.level));
            sections.push_back(next);
            inTable = false;
            continue;
        }
        if (line.starts_with("|")) {
            if (!inTable) s.tables.emplace_back();
            std::vector<std::string> row = cells(line);
            // The first cell alone marks a rule row, as the dashes do in "|---|:--|".
            if (!row.empty() && row[0].find_first_not_of("-: ") != std::string::npos) s.tables.back().push_back(row);
        }
        inTable = line.starts_with("|");
        s.body += line + "\n";
    }
    return sections;
}

} // namespace pgmc::test
