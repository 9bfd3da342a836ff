// Texts as the editor counts them: lines, positions in UTF-16 or UTF-8
// code units, file URIs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pgmc::lsp {

enum class Encoding { utf16, utf8 };

// The start of every line of a text; a line ends at LF (a CR before it
// belongs to the line end).
class LineIndex {
public:
    LineIndex() : starts{0} {}
    explicit LineIndex(std::string_view text);
    size_t lineCount() const { return starts.size(); }
    size_t lineStart(size_t line) const { return starts[line]; }
    // The line's characters without its line end.
    std::string_view line(std::string_view text, size_t line) const;
    // The line (from 0) that holds byte `offset`.
    size_t lineOf(size_t offset) const;

private:
    std::vector<size_t> starts;
};

// Code units of `bytes` in the encoding: UTF-16 counts a four-byte
// sequence as two, every other character as one; UTF-8 counts bytes.
size_t unitsOf(std::string_view bytes, Encoding enc);
// The byte offset into `line` after `units` code units, at most its length.
size_t bytesForUnits(std::string_view line, size_t units, Encoding enc);

// file:///a%20b/c.src <-> /a b/c.src; false for URIs of other schemes.
bool uriToPath(const std::string& uri, std::string& path);
std::string pathToUri(const std::string& path);

} // namespace pgmc::lsp
