#include "lsp/outline.h"

#include <string>

namespace pgmc::lsp {

namespace {

// Symbols of the dialect as far as extents need them: words (upper-cased),
// single characters, the end; blanks, {comments} and 'strings' skipped.
struct Token {
    enum Kind { word, other, end } kind = end;
    size_t begin = 0, end_ = 0;
    std::string upper;
    char ch = 0;
    bool is(const char* w) const { return kind == word && upper == w; }
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isNameChar(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

class Tokens {
public:
    explicit Tokens(std::string_view text, size_t from = 0) : t(text), pos(from) {}

    Token next() {
        for (;;) {
            while (pos < t.size() && static_cast<unsigned char>(t[pos]) <= ' ') ++pos;
            if (pos < t.size() && t[pos] == '{') {
                size_t close = t.find('}', pos + 1);
                pos = close == std::string_view::npos ? t.size() : close + 1;
                continue;
            }
            break;
        }
        Token k;
        k.begin = pos;
        if (pos >= t.size()) {
            k.end_ = pos;
            return k;
        }
        char c = t[pos];
        if (isLetter(c)) {
            k.kind = Token::word;
            while (pos < t.size() && isNameChar(t[pos])) {
                char u = t[pos++];
                if (u >= 'a' && u <= 'z') u = static_cast<char>(u - 'a' + 'A');
                if (u != '_' && k.upper.size() < 16) k.upper += u;
            }
        } else if (c == '\'') {
            // a string ends at its closing quote or its line
            k.kind = Token::other;
            k.ch = c;
            ++pos;
            while (pos < t.size() && t[pos] != '\n') {
                if (t[pos++] == '\'') {
                    if (pos < t.size() && t[pos] == '\'') {
                        ++pos;
                        continue;
                    }
                    break;
                }
            }
        } else {
            k.kind = Token::other;
            k.ch = c;
            ++pos;
            while (c >= '0' && c <= '9' && pos < t.size() && isNameChar(t[pos])) ++pos;
        }
        k.end_ = pos;
        return k;
    }

private:
    std::string_view t;
    size_t pos;
};

const int maxNesting = 32;

class Scan {
public:
    Scan(std::string_view text, std::map<size_t, Extent>& extents) : ts(text), out(extents) {}

    // declarations (routines nested), then BEGIN ... END: the end offset
    size_t body(int depth) {
        for (;;) {
            Token t = ts.next();
            if (t.kind == Token::end) return t.begin;
            if ((t.is("PROCEDURE") || t.is("FUNCTION")) && depth < maxNesting) {
                routine(t.begin, depth + 1);
            } else if (t.is("RECORD")) {
                skipRecord();
            } else if (t.is("BEGIN")) {
                return statements();
            }
        }
    }

private:
    void routine(size_t keyword, int depth) {
        Token name = ts.next();
        if (name.kind != Token::word) return;
        // the heading, to its ";" outside the parameter list
        int parens = 0;
        for (;;) {
            Token t = ts.next();
            if (t.kind == Token::end) break;
            if (t.ch == '(') ++parens;
            if (t.ch == ')' && parens > 0) --parens;
            if (t.ch == ';' && parens == 0) break;
        }
        size_t end = body(depth);
        out[name.begin] = Extent{keyword, end};
    }

    void skipRecord() {
        int open = 1;
        while (open > 0) {
            Token t = ts.next();
            if (t.kind == Token::end) return;
            if (t.is("RECORD")) ++open;
            if (t.is("END")) --open;
        }
    }

    size_t statements() {
        int open = 1;
        for (;;) {
            Token t = ts.next();
            if (t.kind == Token::end) return t.begin;
            if (t.is("BEGIN") || t.is("CASE")) ++open;
            if (t.is("END") && --open == 0) return t.end_;
        }
    }

    Tokens ts;
    std::map<size_t, Extent>& out;
};

} // namespace

std::map<size_t, Extent> routineExtents(std::string_view text) {
    std::map<size_t, Extent> out;
    Scan(text, out).body(0);
    return out;
}

size_t declarationEnd(std::string_view text, size_t offset) {
    Tokens ts(text, offset);
    Token first = ts.next();
    size_t last = first.end_;
    int records = 0, parens = 0;
    for (;;) {
        Token t = ts.next();
        if (t.kind == Token::end) return last;
        if (t.is("RECORD")) ++records;
        if (t.is("END")) {
            if (records == 0) return last;
            --records;
        }
        if (records == 0 && parens == 0) {
            if (t.ch == ';' || t.ch == ')') return last;
            if (t.is("BEGIN") || t.is("CONST") || t.is("TYPE") || t.is("VAR") || t.is("EXTERN") ||
                t.is("PROCEDURE") || t.is("FUNCTION"))
                return last;
        }
        if (t.ch == '(') ++parens;
        if (t.ch == ')') --parens;
        last = t.end_;
    }
}

} // namespace pgmc::lsp

namespace pgmc::lsp {

std::string programHeading(std::string_view text, size_t& at) {
    Tokens ts(text);
    if (!ts.next().is("PROGRAM")) return "";
    Token name = ts.next();
    if (name.kind != Token::word) return "";
    at = name.begin;
    return std::string(text.substr(name.begin, name.end_ - name.begin));
}

std::string resultTypeName(std::string_view text, size_t offset) {
    Tokens ts(text, offset);
    ts.next();   // the name
    Token t = ts.next();
    if (t.ch == '(') {
        int parens = 1;
        while (parens > 0) {
            t = ts.next();
            if (t.kind == Token::end) return "";
            if (t.ch == '(') ++parens;
            if (t.ch == ')') --parens;
        }
        t = ts.next();
    }
    if (t.ch != ':') return "";
    t = ts.next();
    return t.kind == Token::word ? t.upper.substr(0, 9) : "";
}

} // namespace pgmc::lsp
