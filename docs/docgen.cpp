// docgen: the documents of docs/ in the forms they are read in. One
// Markdown source each; this program turns it into a manual page (man 7), an
// HTML page, and, for the error index, the C++ table of the explanations
// that `pgmc --explain` prints and the language server shows.
//
//   docgen man  SOURCE.md OUT.7 NAME VERSION DATE
//   docgen html SOURCE.md OUT.html
//   docgen explain SOURCE.md OUT.cpp
//
// It reads the subset of Markdown the documents are written in: headings
// (#, ##, ###), paragraphs, "- " lists (continued by indented lines),
// fenced code blocks, tables with a heading row, and `code`, **strong** and
// [text](target) links inside text. Anything else is taken as text.
//
// A code block fenced as "pgmc" followed at once by one fenced as "pgmc
// fixed" is a pair, a wrong program and the same program mended: shown side
// by side in HTML and where they fit in a terminal, one after the other
// under "Wrong:" and "Corrected:" otherwise. The HTML page gets a table of
// contents, numbered sections (the entries of the error index keep their
// own numbers), links from each "error N" to its entry, and its links.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses the source into a flat list of blocks, from which one writer for each output form builds
// its complete text in a string before the output file is opened. Inline marks stay raw in the
// blocks: the writers split them into spans when they need them, and the roff and HTML writers
// escape a span's text before they put their own marks around it. Headings do not contain what
// follows them, so a writer that needs the extent of a section finds it by position in the list.
// The stages share no changing state; each depends only on its arguments.
enum BlockKind { bk_heading, bk_paragraph, bk_list, bk_code, bk_table };

struct Block {
    BlockKind kind = bk_paragraph;
    int level = 0;                            // headings: 1 to 3
    std::string text;                         // heading and paragraph text, code
    std::string info;                         // a code block's word after the fence
    std::string anchor;                       // a heading's explicit anchor, if any
    std::vector<std::string> items;           // list items
    std::vector<std::vector<std::string>> rows;   // table rows, the heading row first
};

// A string shorter than the prefix compares as different, so short lines give false and need no
// length check.
bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Removes blanks and tabs only. A line of nothing else gives "", which parseMarkdown() uses as its
// test for a blank line.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Splits a row at the bars outside `code`. The outer bars go first, so that they make no empty
// cells: "| a | `x|y` |" gives "a" and "`x|y`". The result holds at least one cell, on which the
// man page's use of row[0] depends.
std::vector<std::string> tableCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string t = trim(line);
    if (startsWith(t, "|")) t.erase(0, 1);
    if (!t.empty() && t.back() == '|') t.pop_back();
    std::string cell;
    bool inCode = false;
    for (char c : t) {
        // The backtick switches the state and also stays in the cell, because spans() needs it
        // later. After an unpaired one the rest of the line is one cell.
        if (c == '`') inCode = !inCode;
        if (c == '|' && !inCode) {
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(trim(cell));
    return cells;
}

// The lines that end a paragraph without a blank line before them. The prefixes must match the
// branches of parseMarkdown(): one known only there would be swallowed by a paragraph above it.
// They count only in the first column.
bool isBlockStart(const std::string& line) {
    return startsWith(line, "#") || startsWith(line, "```") || startsWith(line, "- ") ||
           startsWith(line, "|");
}

std::vector<Block> parseMarkdown(const std::vector<std::string>& lines) {
    std::vector<Block> blocks;
    size_t i = 0;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        if (trim(line).empty()) {
            ++i;
        } else if (startsWith(line, "```")) {
            Block b;
            b.kind = bk_code;
            b.info = trim(line.substr(3));
            for (++i; i < lines.size() && !startsWith(lines[i], "```"); ++i) b.text += lines[i] + "\n";
            ++i;
            blocks.push_back(b);
        } else if (startsWith(line, "#")) {
            Block b;
            b.kind = bk_heading;
            while (b.level < static_cast<int>(line.size()) && line[b.level] == '#') ++b.level;
            b.text = trim(line.substr(b.level));
            // an explicit anchor: "### Heading {#name}"
            size_t mark = b.text.rfind(" {#");
            if (mark != std::string::npos && b.text.back() == '}') {
                b.anchor = b.text.substr(mark + 3, b.text.size() - mark - 4);
                b.text = trim(b.text.substr(0, mark));
            }
            blocks.push_back(b);
            ++i;
        } else if (startsWith(line, "|")) {
            Block b;
            b.kind = bk_table;
            for (; i < lines.size() && startsWith(lines[i], "|"); ++i) {
                std::vector<std::string> cells = tableCells(lines[i]);
                bool rule = !cells.empty() && cells[0].find_first_not_of("-: ") == std::string::npos;
                if (!rule) b.rows.push_back(cells);
            }
            blocks.push_back(b);
        } else if (startsWith(line, "- ")) {
            Block b;
            b.kind = bk_list;
            while (i < lines.size() && startsWith(lines[i], "- ")) {
                std::string item = lines[i].substr(2);
                for (++i; i < lines.size() && startsWith(lines[i], "  ") && !trim(lines[i]).empty(); ++i)
                    item.append(" ").append(trim(lines[i]));
                b.items.push_back(item);
            }
            blocks.push_back(b);
        } else {
            Block b;
            b.kind = bk_paragraph;
            b.text = trim(line);
            for (++i; i < lines.size() && !trim(lines[i]).empty() && !isBlockStart(lines[i]); ++i)
                b.text.append(" ").append(trim(lines[i]));
            blocks.push_back(b);
        }
    }
    return blocks;
}

// Text with its `code` and **strong** spans, each span given to a writer.
struct Span {
    enum { plain, code, strong, link } kind;
    std::string text;
    std::string target;   // a link's
};

std::vector<Span> spans(const std::string& s) {
    std::vector<Span> out;
    std::string plain;
    auto flush = [&] {
        if (!plain.empty()) out.push_back({Span::plain, plain, ""});
        plain.clear();
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '`') {
            size_t end = s.find('`', i + 1);
            if (end != std::string::npos) {
                flush();
                out.push_back({Span::code, s.substr(i + 1, end - i - 1), ""});
                i = end + 1;
                continue;
            }
        }
        if (s.compare(i, 2, "**") == 0) {
            size_t end = s.find("**", i + 2);
            if (end != std::string::npos) {
                flush();
                out.push_back({Span::strong, s.substr(i + 2, end - i - 2), ""});
                i = end + 2;
                continue;
            }
        }
        if (s[i] == '[') {
            size_t close = s.find(']', i + 1);
            if (close != std::string::npos && s.compare(close, 2, "](") == 0) {
                size_t end = s.find(')', close + 2);
                std::string target = end == std::string::npos ? "" : s.substr(close + 2, end - close - 2);
                if (!target.empty() && target.find(' ') == std::string::npos) {
                    flush();
                    out.push_back({Span::link, s.substr(i + 1, close - i - 1), target});
                    i = end + 1;
                    continue;
                }
            }
        }
        plain += s[i++];
    }
    flush();
    return out;
}

std::string plainText(const std::string& s) {
    std::string out;
    for (const Span& sp : spans(s)) out += sp.text;
    return out;
}

// ---- plain text, for a terminal

std::string wrap(const std::string& text, const std::string& first, const std::string& rest,
                 size_t width = 76) {
    // Reading by words folds runs of white space into one blank. Text without words still gives
    // the first prefix and a line end.
    std::istringstream words(text);
    std::string out, line = first, word;
    // Tells whether the line has a word yet; line itself may already hold a prefix such as "- ".
    // It prevents a second blank after the prefix, and a break before a word that is too long for
    // any line, which then stands alone and overlong.
    bool empty = true;
    while (words >> word) {
        // The 1 is the blank before the word: with a width of 76, a line of 70 takes a word of 5
        // but not one of 6. Lengths are in bytes, and the prefix counts.
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = rest;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}

bool isWrong(const Block& b) { return b.kind == bk_code && b.info == "pgmc"; }
bool isFixed(const Block& b) { return b.kind == bk_code && b.info == "pgmc fixed"; }

std::vector<std::string> codeLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A wrong program and the mended one side by side under their headings, or
// "" when they do not fit beside each other in width columns (the manual
// page's indentation and the terminal's leave room for 64).
std::string sideBySide(const std::string& wrong, const std::string& fixed, size_t width = 64) {
    std::vector<std::string> left = codeLines(wrong), right = codeLines(fixed);
    size_t column = std::string("Wrong:").size();
    for (const std::string& l : left) column = std::max(column, l.size());
    column += 4;   // the gap
    std::string out;
    left.insert(left.begin(), "Wrong:");
    right.insert(right.begin(), "Corrected:");
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        std::string l = i < left.size() ? left[i] : "", r = i < right.size() ? right[i] : "";
        std::string line = l;
        if (!r.empty()) line += std::string(column - l.size(), ' ') + r;
        if (line.size() > width) return "";
        out += line + "\n";
    }
    return out;
}

std::string indentedCode(const std::string& text) {
    std::string out;
    for (const std::string& l : codeLines(text)) out += l.empty() ? "\n" : "    " + l + "\n";
    return out;
}

std::string textOfBlocks(const std::vector<Block>& blocks) {
    std::string out;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (!out.empty()) out += "\n";
        if (isWrong(b) && i + 1 < blocks.size() && isFixed(blocks[i + 1])) {
            std::string both = sideBySide(b.text, blocks[i + 1].text);
            if (!both.empty()) {
                out += indentedCode(both);
                ++i;
                continue;
            }
        }
        if (isWrong(b) && i + 1 < blocks.size() && isFixed(blocks[i + 1])) out += "Wrong:\n";
        if (isFixed(b)) out += "Corrected:\n";
        switch (b.kind) {
        case bk_heading: out += plainText(b.text) + "\n"; break;
        case bk_paragraph: out += wrap(plainText(b.text), "", ""); break;
        case bk_list:
            for (const std::string& item : b.items) out += wrap(plainText(item), "- ", "  ");
            break;
        case bk_code: out += indentedCode(b.text); break;
        case bk_table:
            for (size_t r = 1; r < b.rows.size(); ++r) {
                std::string row;
                for (size_t c = 0; c < b.rows[r].size(); ++c) {
                    if (c > 0) row += "; " + (c < b.rows[0].size() ? plainText(b.rows[0][c]) + ": " : "");
                    row += plainText(b.rows[r][c]);
                }
                out += wrap(row, "- ", "  ");
            }
            break;
        }
    }
    return out;
}

// ---- man(7)

// The few characters beyond ASCII that the documents use, as roff names them.
const char* const roffSpecials[][2] = {
    {"\u00d7", "\\(mu"}, {"\u2026", "..."}, {"\u2014", "\\(em"}, {"\u2013", "\\(en"}, {"\u2019", "'"},
};

// Must run on text before any roff escapes are added to it, as it would turn their backslashes
// into printed ones.
std::string roffEscape(const std::string& s, bool code) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool special = false;
        for (const auto& sp : roffSpecials) {
            std::string utf8 = sp[0];
            if (s.compare(i, utf8.size(), utf8) == 0) {
                out += sp[1];
                // Stops on the last byte of the sequence, since the loop's own step goes past it.
                i += utf8.size() - 1;
                special = true;
                break;
            }
        }
        // The inner loop can only break, so the flag carries the result out here; otherwise the
        // last byte would be written as well.
        if (special) continue;
        // A bare backslash would begin a roff escape. In code a hyphen is written as the minus
        // sign, so that options can be copied from the page; in prose it stays a hyphen.
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && code)
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// A line of roff text that cannot be taken for a request.
std::string roffLine(const std::string& s) {
    // "\&" prints nothing but moves the character out of the first column: ".src" becomes
    // "\&.src", which roff prints rather than looking for a request of that name.
    if (!s.empty() && (s[0] == '.' || s[0] == '\'')) return "\\&" + s;
    return s;
}

std::string roffInline(const std::string& s) {
    std::string out;
    for (const Span& sp : spans(s)) {
        if (sp.kind == Span::plain || sp.kind == Span::link)
            out += roffEscape(sp.text, false);
        else
            out += "\\fB" + roffEscape(sp.text, sp.kind == Span::code) + "\\fR";
    }
    return out;
}

// Filled text as roff lines: one sentence or so a line, none beginning with
// a blank or a request character.
std::string roffText(const std::string& s) {
    // Marks become font escapes before the text is cut into words, so a bold span may run over a
    // line end; roff keeps the font across it. The escapes count toward the 72.
    std::istringstream words(roffInline(s));
    std::string out, line, word;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > 72) {
            out += roffLine(line) + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out += roffLine(line) + "\n";
    return out;
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass unchanged.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string manPage(const std::vector<Block>& blocks, const std::string& name,
                    const std::string& version, const std::string& date) {
    std::string out = ".TH " + upper(name) + " 7 " + date + " \"" + version + "\" \"pgmc manual\"\n";
    bool body = false;   // the section has text: the next paragraph needs a .PP
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (isWrong(b) && i + 1 < blocks.size() && isFixed(blocks[i + 1])) {
            std::string both = sideBySide(b.text, blocks[i + 1].text);
            if (!both.empty()) {
                if (body) out += ".PP\n";
                out += ".RS 4\n.nf\n";
                for (const std::string& l : codeLines(both)) out += roffLine(roffEscape(l, true)) + "\n";
                out += ".fi\n.RE\n";
                body = true;
                ++i;
                continue;
            }
        }
        if ((isWrong(b) && i + 1 < blocks.size() && isFixed(blocks[i + 1])) || isFixed(b)) {
            if (body) out += ".PP\n";
            out += isFixed(b) ? "Corrected:\n" : "Wrong:\n";
            body = false;
        }
        switch (b.kind) {
        case bk_heading:
            if (b.level == 1) {
                // "# NAME: what it is" gives the NAME section
                std::string t = plainText(b.text);
                size_t colon = t.find(": ");
                std::string what = colon == std::string::npos ? t : t.substr(colon + 2);
                out += ".SH NAME\n" + roffEscape(name, true) + " \\- " + roffEscape(what, false) + "\n";
                out += ".SH DESCRIPTION\n";
            } else if (b.level == 2) {
                out += ".SH " + roffLine(upper(roffInline(b.text))) + "\n";
            } else {
                out += ".SS " + roffLine(roffInline(b.text)) + "\n";
            }
            body = false;
            break;
        case bk_paragraph:
            if (body) out += ".PP\n";
            out += roffText(b.text);
            break;
        case bk_list:
            for (const std::string& item : b.items) out += ".IP \\(bu 2\n" + roffText(item);
            break;
        case bk_code: {
            if (body) out += ".PP\n";
            out += ".RS 4\n.nf\n";
            std::istringstream in(b.text);
            for (std::string l; std::getline(in, l);) out += roffLine(roffEscape(l, true)) + "\n";
            out += ".fi\n.RE\n";
            break;
        }
        case bk_table:
            // one tagged paragraph a row: the first cell, then the others
            // with their headings
            for (size_t r = 1; r < b.rows.size(); ++r) {
                const std::vector<std::string>& row = b.rows[r];
                out += ".TP\n" + roffLine(roffInline(row[0])) + "\n";
                std::string rest;
                for (size_t c = 1; c < row.size(); ++c) {
                    if (c > 1) rest += "; ";
                    if (b.rows[0].size() > 2 && c < b.rows[0].size()) rest += b.rows[0][c] + ": ";
                    rest += row[c];
                }
                out += rest.empty() ? "\\&\n" : roffText(rest);
            }
            break;
        }
        body = b.kind != bk_heading;
    }
    return out;
}

// ---- HTML

std::string htmlEscape(const std::string& s) {
    // One pass over the input, so the "&" of an entity just written is not escaped again.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Where "error N" links to: the entries of the error index, on its own
// page or beside it.
std::string errorPage;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain text with each number after "error" or "errors" (and those joined to
// it by ",", "and", "or") linked to its entry.
std::string htmlErrorLinks(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t at = s.find("error", i);
        if (at == std::string::npos) break;
        size_t n = at + 5;
        if (n < s.size() && s[n] == 's') ++n;
        bool word = at == 0 || !std::isalpha(static_cast<unsigned char>(s[at - 1]));
        if (!word || n + 1 >= s.size() || s[n] != ' ' || !isDigit(s[n + 1])) {
            out += htmlEscape(s.substr(i, n - i));
            i = n;
            continue;
        }
        out += htmlEscape(s.substr(i, n - i));
        i = n;
        // numbers, joined by ", ", " and ", " or "
        for (;;) {
            size_t sep = i;
            for (const char* joint : {" ", ", ", " and ", " or ", ", or "})
                if (s.compare(i, strlen(joint), joint) == 0 && i + strlen(joint) < s.size() &&
                    isDigit(s[i + strlen(joint)]))
                    sep = i + strlen(joint);
            if (sep == i) break;
            size_t end = sep;
            while (end < s.size() && isDigit(s[end])) ++end;
            if (end < s.size() && (std::isalpha(static_cast<unsigned char>(s[end])) || s[end] == '.')
                && end + 1 < s.size() && isDigit(s[end + 1]))
                break;   // not an error number: "2.5"
            std::string number = s.substr(sep, end - sep);
            out += htmlEscape(s.substr(i, sep - i)) + "<a href=\"" + errorPage + "#error-" + number + "\">" +
                   number + "</a>";
            i = end;
        }
    }
    return out + htmlEscape(s.substr(i));
}

std::string htmlInline(const std::string& s) {
    std::string out;
    for (const Span& sp : spans(s)) {
        switch (sp.kind) {
        case Span::plain: out += htmlErrorLinks(sp.text); break;
        case Span::code: out += "<code>" + htmlEscape(sp.text) + "</code>"; break;
        case Span::strong: out += "<strong>" + htmlEscape(sp.text) + "</strong>"; break;
        case Span::link:
            out += "<a href=\"" + htmlEscape(sp.target) + "\">" + htmlErrorLinks(sp.text) + "</a>";
            break;
        }
    }
    return out;
}

// The anchor of a heading: the one it names, "error-33" for "33: message",
// otherwise its letters and digits in lower case, joined by hyphens.
std::string anchorOf(const Block& b) {
    if (!b.anchor.empty()) return b.anchor;
    std::string t = plainText(b.text);
    // For "33: message" this is 2, giving "error-33". It is 0 when the heading does not begin with
    // a digit and npos when it has nothing but digits; both go on to the general form.
    size_t digits = t.find_first_not_of("0123456789");
    if (digits > 0 && digits != std::string::npos && t[digits] == ':') return "error-" + t.substr(0, digits);
    std::string out;
    // A run of other characters is only remembered, and becomes one hyphen when a letter or digit
    // follows: "The `LIST` word" gives "the-list-word". Hyphens therefore never stand at the start
    // or end.
    bool gap = false;
    for (char c : t) {
        bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (word) {
            if (gap && !out.empty()) out += '-';
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// Headings of sections, numbered "2" and "2.3"; the entries of the error
// index (an explicit anchor, or "N: message") keep their own names.
bool isEntryHeading(const Block& b) {
    if (!b.anchor.empty()) return true;
    std::string t = plainText(b.text);
    size_t digits = t.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string::npos && t[digits] == ':';
}

std::vector<std::string> sectionNumbers(const std::vector<Block>& blocks) {
    std::vector<std::string> numbers(blocks.size());
    int major = 0, minor = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (b.kind != bk_heading || isEntryHeading(b)) continue;
        if (b.level == 2) {
            numbers[i] = std::to_string(++major);
            minor = 0;
        } else if (b.level == 3 && major > 0) {
            numbers[i] = std::to_string(major) + "." + std::to_string(++minor);
        }
    }
    return numbers;
}

std::string htmlCode(const Block& b) { return "<pre><code>" + htmlEscape(b.text) + "</code></pre>\n"; }

std::string htmlPage(const std::vector<Block>& blocks) {
    std::string title = "pgmc";
    for (const Block& b : blocks)
        if (b.kind == bk_heading && b.level == 1) {
            title = plainText(b.text);
            break;
        }
    std::vector<std::string> numbers = sectionNumbers(blocks);
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      htmlEscape(title) +
                      "</title>\n<style>\nbody { max-width: 56em; margin: 2em auto; padding: 0 1em; "
                      "font-family: sans-serif; line-height: 1.45; }\npre { background: #f4f4f4; "
                      "padding: 0.5em; overflow-x: auto; }\ntable { border-collapse: collapse; }\n"
                      "td, th { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; "
                      "vertical-align: top; }\n.pair td, .pair th { border: none; padding: 0 0.5em 0 0; }\n"
                      "nav li li { display: inline; margin-right: 0.6em; }\n</style>\n</head>\n<body>\n";
    // the table of contents: the sections, and under each its subsections
    // or entries
    std::string toc = "<nav>\n<h2 id=\"contents\">Contents</h2>\n<ul>\n";
    bool open = false, any = false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (b.kind != bk_heading || b.level < 2) continue;
        std::string number = numbers[i].empty() ? "" : numbers[i] + " ";
        std::string link = "<a href=\"#" + anchorOf(b) + "\">" + number + htmlEscape(plainText(b.text)) + "</a>";
        if (b.level == 2) {
            if (open) toc += "</ul>";
            if (any) toc += "</li>\n";
            toc += "<li>" + link;
            open = false;
            any = true;
        } else {
            if (!open) toc += "\n<ul>";
            toc += "<li>" + link + "</li>";
            open = true;
        }
    }
    if (open) toc += "</ul>";
    if (any) toc += "</li>\n";
    toc += "</ul>\n</nav>\n";
    bool tocDone = false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        if (b.kind == bk_heading && b.level == 2 && !tocDone) {
            out += toc;
            tocDone = true;
        }
        switch (b.kind) {
        case bk_heading: {
            std::string h = std::to_string(b.level);
            std::string number = numbers[i].empty() ? "" : numbers[i] + " ";
            out += "<h" + h + " id=\"" + anchorOf(b) + "\">" + number + htmlInline(b.text) + "</h" + h + ">\n";
            break;
        }
        case bk_paragraph: out += "<p>" + htmlInline(b.text) + "</p>\n"; break;
        case bk_list:
            out += "<ul>\n";
            for (const std::string& item : b.items) out += "<li>" + htmlInline(item) + "</li>\n";
            out += "</ul>\n";
            break;
        case bk_code:
            if (isWrong(b) && i + 1 < blocks.size() && isFixed(blocks[i + 1])) {
                out += "<table class=\"pair\">\n<tr><th>Wrong</th><th>Corrected</th></tr>\n<tr><td>" + htmlCode(b) +
                       "</td><td>" + htmlCode(blocks[i + 1]) + "</td></tr>\n</table>\n";
                ++i;
            } else {
                out += htmlCode(b);
            }
            break;
        case bk_table:
            out += "<table>\n";
            for (size_t r = 0; r < b.rows.size(); ++r) {
                std::string cell = r == 0 ? "th" : "td";
                out += "<tr>";
                for (const std::string& c : b.rows[r]) out += "<" + cell + ">" + htmlInline(c) + "</" + cell + ">";
                out += "</tr>\n";
            }
            out += "</table>\n";
            break;
        }
    }
    return out + "</body>\n</html>\n";
}

// ---- the explanations of the error index

std::string cString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        // Writes the escape, closes the literal and opens another on the next source line; the
        // compiler joins adjacent literals. This keeps the generated table readable, one line of
        // text to a line of source.
        case '\n': out += "\\n\"\n    \""; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Each ### heading is an entry, up to the next heading; "N: message" is
// error N, any other heading a fatal stop (number 0).
std::string explanationTable(const std::vector<Block>& blocks) {
    std::string out =
        "// Generated by docgen from docs/errors.md: the entries of the error index.\n"
        "#include \"driver/explain.h\"\n\nnamespace pgmc {\n\nconst ErrorIndexEntry errorIndexEntries[] = {\n";
    int count = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].kind != bk_heading || blocks[i].level != 3) continue;
        std::vector<Block> entry;
        size_t j = i + 1;
        for (; j < blocks.size() && blocks[j].kind != bk_heading; ++j) entry.push_back(blocks[j]);
        std::string heading = plainText(blocks[i].text);
        std::string anchor = anchorOf(blocks[i]);
        size_t digits = heading.find_first_not_of("0123456789");
        int number = digits > 0 && digits != std::string::npos && heading[digits] == ':'
                         ? std::stoi(heading.substr(0, digits))
                         : 0;
        std::string title = number ? trim(heading.substr(heading.find(':') + 1)) : heading;
        std::string text = (number ? "error " + heading : heading) + "\n\n" + textOfBlocks(entry);
        // the usual "error-N" is left to the reader of the table: a pointer
        // less for the program to relocate at its start
        bool usual = number && anchor == "error-" + std::to_string(number);
        out += "    {" + std::to_string(number) + ", " + cString(title) + ", " + (usual ? "nullptr" : cString(anchor)) +
               ",\n    " + cString(text) + "},\n";
        ++count;
    }
    out += "};\n\nconst int errorIndexCount = " + std::to_string(count) + ";\n\n} // namespace pgmc\n";
    return out;
}

bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string l; std::getline(in, l);) {
        // Sources with CR LF line ends read the same as others; trim() would leave the CR in the
        // text.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return true;
}

bool writeFile(const std::string& path, const std::string& content) {
    // Binary mode writes the newlines as they are on each platform.
    std::ofstream out(path, std::ios::binary);
    out << content;
    // Flushing before the test brings out write errors, such as a full disk, that the destructor
    // would drop. A file that could not be opened also ends as false here.
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* usage =
        "usage: docgen man SOURCE.md OUT.7 NAME VERSION DATE\n"
        "       docgen html SOURCE.md OUT.html\n"
        "       docgen explain SOURCE.md OUT.cpp\n";
    if (args.size() < 3) {
        std::cerr << usage;
        return 2;
    }
    std::vector<std::string> lines;
    if (!readLines(args[1], lines)) {
        std::cerr << "docgen: cannot read " << args[1] << "\n";
        return 1;
    }
    std::vector<Block> blocks = parseMarkdown(lines);
    std::string out;
    if (args[0] == "man" && args.size() == 6)
        out = manPage(blocks, args[3], args[4], args[5]);
    else if (args[0] == "html" && args.size() == 3) {
        // the error index links its own entries; the other pages the one beside them
        std::string base = args[1].substr(args[1].find_last_of('/') + 1);
        errorPage = base == "errors.md" ? "" : "errors.html";
        out = htmlPage(blocks);
    }
    else if (args[0] == "explain" && args.size() == 3)
        out = explanationTable(blocks);
    else {
        std::cerr << usage;
        return 2;
    }
    if (!writeFile(args[2], out)) {
        std::cerr << "docgen: cannot write " << args[2] << "\n";
        return 1;
    }
    return 0;
}
