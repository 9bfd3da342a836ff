// Texts as the editor counts them: lines, positions in UTF-16 or UTF-8
// code units, file URIs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// How the bytes of a text the compiler reads stand for the editor's
// characters: as UTF-8, or one byte a character (ISO 8859-1, the 8-bit
// sources the compiler is made for).
enum class Coding { utf8, latin1 };

// Code units of `bytes` in the encoding: UTF-16 counts a four-byte
// sequence as two, every other character as one; UTF-8 counts bytes (a
// Latin-1 byte from 0x80 as the two of its character).
size_t unitsOf(std::string_view bytes, Encoding enc, Coding coding = Coding::utf8);
// The byte offset into `line` after `units` code units, at most its length.
size_t bytesForUnits(std::string_view line, size_t units, Encoding enc, Coding coding = Coding::utf8);

// The editor's UTF-8 as ISO 8859-1: a code point up to U+00FF as its byte,
// any other as a '?' for each code unit the editor counts for it (so that
// positions map back), a byte that begins no UTF-8 sequence as it is. The
// text itself when it is ASCII.
using Text = std::shared_ptr<const std::string>;
Text toLatin1(const Text& utf8, Encoding enc);
// Whether the bytes are well-formed UTF-8.
bool validUtf8(std::string_view bytes);
// The byte offsets in the editor's UTF-8 of the characters ISO 8859-1 cannot
// hold (code points from U+0100), with the length of each in bytes.
std::vector<std::pair<size_t, size_t>> beyondLatin1(std::string_view utf8);

// file:///a%20b/c.src <-> /a b/c.src; false for URIs of other schemes.
bool uriToPath(const std::string& uri, std::string& path);
std::string pathToUri(const std::string& path);

} // namespace pgmc::lsp
