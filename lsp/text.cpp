/*
 * Turns the editor's positions and file URIs into byte offsets and paths, and back. LineIndex
 * notes where the lines of one text begin; a position is then a line and a count of code units,
 * which unitsOf and bytesForUnits convert within that line's bytes. toLatin1 rewrites a text while
 * keeping those counts, and beyondLatin1 finds the characters it cannot carry over. The functions
 * share no state, but a LineIndex fits only the text it was built from.
 */
#include "lsp/text.h"

#include <algorithm>
#include <memory>

namespace pgmc::lsp {

LineIndex::LineIndex(std::string_view text) : starts{0} {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
}

std::string_view LineIndex::line(std::string_view text, size_t n) const {
    if (n >= starts.size()) return {};
    size_t b = std::min(starts[n], text.size());
    size_t e = n + 1 < starts.size() ? starts[n + 1] - 1 : text.size();
    // Only a CR with an LF right after it goes; a lone CR at the end of the text stays part of the
    // last line.
    if (e > b && text[e - 1] == '\r' && e < text.size() && text[e] == '\n') --e;
    return text.substr(b, e - b);
}

size_t LineIndex::lineOf(size_t offset) const {
    auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return static_cast<size_t>(it - starts.begin()) - 1;
}

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// In UTF-16 a continuation byte counts 0, so that adding up all bytes counts each character once,
// at its lead byte; one from 0xF0 stands for a surrogate pair.
size_t unitsOfLead(unsigned char c, Encoding enc) {
    if (enc == Encoding::utf8) return 1;
    if (isContinuation(c)) return 0;
    return c >= 0xF0 ? 2 : 1;
}

// the characters a file URI carries as they are
bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '~';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

size_t unitsOf(std::string_view bytes, Encoding enc, Coding coding) {
    if (coding == Coding::latin1) {
        if (enc == Encoding::utf16) return bytes.size();
        // in UTF-8 a character from U+0080 takes two bytes
        size_t n = 0;
        for (char c : bytes) n += static_cast<unsigned char>(c) >= 0x80 ? 2 : 1;
        return n;
    }
    if (enc == Encoding::utf8) return bytes.size();
    size_t n = 0;
    for (char c : bytes) n += unitsOfLead(static_cast<unsigned char>(c), enc);
    return n;
}

size_t bytesForUnits(std::string_view line, size_t units, Encoding enc, Coding coding) {
    if (coding == Coding::latin1) {
        if (enc == Encoding::utf16) return std::min(units, line.size());
        size_t i = 0, n = 0;
        while (i < line.size()) {
            size_t u = static_cast<unsigned char>(line[i]) >= 0x80 ? 2 : 1;
            if (n + u > units) break;
            n += u;
            ++i;
        }
        return i;
    }
    if (enc == Encoding::utf8) return std::min(units, line.size());
    size_t i = 0, n = 0;
    while (i < line.size()) {
        size_t u = unitsOfLead(static_cast<unsigned char>(line[i]), enc);
        // A character that does not fit whole is left out, so a position inside a surrogate pair
        // falls back to its start: in "a" and a four-byte character, 2 units give byte 1.
        if (n + u > units) break;
        n += u;
        ++i;
        while (i < line.size() && isContinuation(static_cast<unsigned char>(line[i]))) ++i;
    }
    return i;
}

Text toLatin1(const Text& utf8, Encoding enc) {
    const std::string& s = *utf8;
    if (std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return utf8;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool whole = n > 0 && i + n <= s.size();
        for (size_t k = 1; whole && k < n; ++k) whole = isContinuation(static_cast<unsigned char>(s[i + k]));
        if (!whole) {
            out += s[i++];   // no UTF-8: the byte as it is
            continue;
        }
        // The mask keeps the lead byte's own bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. C3 A9 becomes 3 << 6 | 0x29, which is 0xE9.
        unsigned code = n == 1 ? c : c & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (code <= 0xFF)
            out += static_cast<char>(code);
        else
            out.append(enc == Encoding::utf8 ? n : code > 0xFFFF ? 2 : 1, '?');
        i += n;
    }
    return std::make_shared<const std::string>(std::move(out));
}

namespace {

// the length of the UTF-8 sequence at `i` and its code point; 0 for none
size_t sequenceAt(std::string_view s, size_t i, unsigned& code) {
    // `code` may be overwritten even when the result is 0, so callers must look at the length
    // first.
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    code = n == 1 ? c : c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
        unsigned char x = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(x)) return 0;
        code = code << 6 | (x & 0x3F);
    }
    // no overlong form, no surrogate, nothing beyond U+10FFFF
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

bool validUtf8(std::string_view bytes) {
    unsigned code = 0;
    for (size_t i = 0; i < bytes.size();) {
        size_t n = sequenceAt(bytes, i, code);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::vector<std::pair<size_t, size_t>> beyondLatin1(std::string_view utf8) {
    std::vector<std::pair<size_t, size_t>> found;
    unsigned code = 0;
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t n = sequenceAt(utf8, i, code);
        if (n == 0) {
            ++i;
            continue;
        }
        if (code > 0xFF) found.emplace_back(i, n);
        i += n;
    }
    return found;
}

// `path` is left alone when the scheme or host is refused, but is already filled when the last
// check fails: use it only after true.
bool uriToPath(const std::string& uri, std::string& path) {
    static const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return false;
    size_t start = scheme.size();
    // file://host/path: only an empty host or localhost
    size_t slash = uri.find('/', start);
    if (slash == std::string::npos) return false;
    std::string host = uri.substr(start, slash - start);
    if (!host.empty() && host != "localhost") return false;
    path.clear();
    for (size_t i = slash; i < uri.size(); ++i) {
        char c = uri[i];
        // A '%' without two hex digits after it is kept as it stands. %C3 gives the single byte 12
        // * 16 + 3 = 195.
        if (c == '%' && i + 2 < uri.size() && hexDigit(uri[i + 1]) >= 0 && hexDigit(uri[i + 2]) >= 0) {
            path += static_cast<char>(hexDigit(uri[i + 1]) * 16 + hexDigit(uri[i + 2]));
            i += 2;
        } else if (c == '?' || c == '#') {
            break;
        } else {
            path += c;
        }
    }
    // %00 decodes to a NUL, where system calls that take C strings would cut the path short.
    return path.find('\0') == std::string::npos;
}

// Escapes byte by byte, so that uriToPath gets the same bytes back. The path must begin with '/',
// or its first part would stand where the host goes.
std::string pathToUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (unreserved(ch) || c == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace pgmc::lsp
