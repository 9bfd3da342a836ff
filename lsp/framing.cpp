/*
 * Cuts a byte stream into messages and frames outgoing ones. MessageReader::next() takes header
 * lines from headerLine() until a blank one, remembers the length they give, then consumes the
 * content by count, since nothing marks its end. Errors in a header are noted rather than returned
 * at once, so that the stream is left at the next message whenever a length was found.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

namespace pgmc::lsp {

namespace {

// One header line without its line end, or the end of input. A line
// longer than maxHeaderLine is cut.
enum class Header { end, line, tooLong };
Header headerLine(std::istream& in, std::string& line) {
    line.clear();
    int c;
    bool any = false, cut = false;
    while ((c = in.get()) != EOF) {
        any = true;
        if (c == '\n') break;
        // The rest of an overlong line is still consumed, so the next call starts at a new line,
        // while memory stays bounded.
        if (line.size() < maxHeaderLine)
            line += static_cast<char>(c);
        else
            cut = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A last line that ends with the input instead of '\n' still counts as a line; the call after
    // it reports the end.
    return !any ? Header::end : cut ? Header::tooLong : Header::line;
}

bool sameWord(const std::string& a, const char* b) {
    size_t i = 0;
    for (; b[i]; ++i)
        if (i >= a.size() || tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size();
}

} // namespace

MessageReader::Result MessageReader::next(std::string& body, std::string& problem) {
    std::string line;
    bool bad = false, sawLength = false, any = false;
    size_t length = 0;
    for (;;) {
        Header h = headerLine(in, line);
        if (h == Header::end) return end;
        if (line.empty()) {
            if (!any) continue;   // blank lines between messages
            break;
        }
        any = true;
        if (h == Header::tooLong) {
            bad = true;
            problem = "header line too long";
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            bad = true;
            problem = "header line without ':'";
            continue;
        }
        std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        if (!sameWord(name, "Content-Length")) continue;   // Content-Type and others
        size_t n = 0;
        // Twelve digits at most keep n below 10^12; a longer value may wrap n, but it is refused
        // below and n dropped.
        bool digits = !value.empty() && value.size() <= 12;
        for (char c : value) {
            if (c < '0' || c > '9') digits = false;
            else n = n * 10 + static_cast<size_t>(c - '0');
        }
        if (!digits) {
            bad = true;
            problem = "Content-Length is not a number";
            continue;
        }
        sawLength = true;
        length = n;
    }
    if (!sawLength && !bad) {
        problem = "no Content-Length header";
        return malformed;
    }
    // Without a length the content cannot be skipped: the next call reads on right after the blank
    // line.
    if (bad && !sawLength) return malformed;
    if (length > limit) {
        // read, not ignore(): that looks at the character after the last
        // one, and on a pipe would wait for the next message to refuse this
        char skip[65536];
        for (size_t left = length; left > 0;) {
            size_t n = std::min(left, sizeof skip);
            in.read(skip, static_cast<std::streamsize>(n));
            if (static_cast<size_t>(in.gcount()) != n) return end;
            left -= n;
        }
        problem = "message too long";
        return malformed;
    }
    // Read even when the header was bad, or the content would be taken for the next message's
    // header lines.
    body.resize(length);
    in.read(body.data(), static_cast<std::streamsize>(length));
    if (static_cast<size_t>(in.gcount()) != length) return end;
    return bad ? malformed : message;
}

std::string frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace pgmc::lsp
