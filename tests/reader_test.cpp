// The source reader: listing lines, the progress line, line pieces, line
// numbers and the end of input.
#include "tests/harness.h"

#include "platform/memory.h"
#include "platform/posix.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace pgmc::test;

namespace {

std::string dots(int n) { return std::string(static_cast<size_t>(n), '.'); }

const std::string prompt = "Press ENTER to continue, ESC to quit";

// The listing up to the first table dump heading.
std::string listedLines(const std::string& lst) {
    size_t dump = lst.find("array table\n");
    return dump == std::string::npos ? lst : lst.substr(0, dump);
}

} // namespace

// Each line is listed as "%6u  %s" with the code address reached when it
// was read; its own line end ends the listing line.
TEST(reader, listingShowsCodeAddressPerLine) {
    auto r = compile("PROGRAM P;\nBEGIN\nEND.\n", "", {"T", "LIST"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(listedLines(r.lst), "     0  PROGRAM P;\n"
                                  "     2  BEGIN\n"
                                  "     3  END.\n");
    // the dumps follow the last line directly
    EXPECT_EQ(r.lst.find("array table\n"), listedLines(r.lst).size());

    // statements: each X := n is 79 8 0; 116 n; 76 (6 bytes) behind the
    // 8 bytes of entry word, list end and prologue
    r = compile("PROGRAM P;\nVAR X: INTEGER;\nBEGIN\nX := 1;\nX := 2;\nEND.\n", "", {"T", "LIST"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(listedLines(r.lst), "     0  PROGRAM P;\n"
                                  "     2  VAR X: INTEGER;\n"
                                  "     3  BEGIN\n"
                                  "     3  X := 1;\n"
                                  "    14  X := 2;\n"
                                  "    20  END.\n");

    // the EXTERN names are code as they are entered: behind the entry
    // word, "AB" 0 and "C" 0 (5 bytes) are there when line 3 is read
    r = compile("PROGRAM P;\nEXTERN AB, C: INTEGER;\nVAR X: INTEGER;\nBEGIN\nEND.\n", "", {"T", "LIST"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(listedLines(r.lst).substr(0, 74), "     0  PROGRAM P;\n"
                                                "     2  EXTERN AB, C: INTEGER;\n"
                                                "     7  VAR X: INTEGER;\n");
}

// A final "." without a line end makes the scanner read once past the end:
// an entry for an empty text, without a line end, which the first dump
// heading continues; and one more progress dot.
TEST(reader, finalPeriodWithoutLineEnd) {
    auto r = compile("PROGRAM P;\nBEGIN\nEND.", "", {"T", "LIST"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lst.substr(0, r.lst.find('\n', r.lst.find("END.")) + 1),
              "     0  PROGRAM P;\n"
              "     2  BEGIN\n"
              "     3  END.     8  array table\n");
    EXPECT_EQ(r.out, "Compiling T.src\n     1  " + dots(4) + "\n (EOF)\n");
    EXPECT_EQ(r.pgm, (Bytes{3, 0, 0, 112, 8, 0, 0, 0, 0}));
}

TEST(reader, progressLineOf120Lines) {
    std::string source = "PROGRAM P;\nBEGIN\n" + std::string(117, '\n') + "END.\n";
    auto r = compile(source);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Compiling T.src"
                     "\n     1  " + dots(50) +
                     "\n    51  " + dots(50) +
                     "\n   101  " + dots(20) +
                     "\n (EOF)\n");
}

// A line longer than 239 characters arrives in pieces, each counted,
// listed and dotted as a line; the first piece has no line end, so both
// entries stand on one listing line.
TEST(reader, longLineIsReadInPieces) {
    const std::string c238(238, 'c'), c60(60, 'c');
    auto r = compile("PROGRAM P;\n{" + c238 + c60 + "}\nBEGIN END.\n", "", {"T", "LIST"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(listedLines(r.lst), "     0  PROGRAM P;\n"
                                  "     2  {" + c238 + "     2  " + c60 + "}\n"
                                  "     2  BEGIN END.\n");
    EXPECT_EQ(r.out, "Compiling T.src\n     1  " + dots(4) + "\n (EOF)\n");

    // the pieces count as lines in error reports too
    r = compile("PROGRAM\n{" + c238 + c60 + "}\n;BEGIN END.\n", "\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\n    4 : ;BEGIN END.\n******* "), std::string::npos) << r.out;
}

// Line numbers count on past 32767, on the progress line and in reports.
TEST(reader, lineNumbersPast32767) {
    std::string source(69999, '\n');
    source += "BEGIN END.\n";   // line 70000, without a heading: error 3
    auto r = compile(source, "\r\r\r");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, (std::vector<int>{3, 14, 14}));
    EXPECT_NE(r.out.find("\n 32751  " + dots(50) + "\n 32801  "), std::string::npos);
    EXPECT_NE(r.out.find("\n 65551  " + dots(50) + "\n 65601  "), std::string::npos);
    EXPECT_NE(r.out.find("\n 69951  " + dots(50) +
                         "\n 70000 : BEGIN END.\n******* ^PROGRAM expected\n" + prompt),
              std::string::npos);
    EXPECT_EQ(r.out.find('-'), std::string::npos);   // no negative line number
}

// An empty source reports error 57 at the first read, with line number 0,
// an empty source line and no caret; then the empty line is delivered.
TEST(reader, emptySource) {
    auto r = compile("", std::string(20, '\r'));
    EXPECT_EQ(r.status, 0);
    const std::string head = "Compiling T.src"
                             "\n    0 : ******* Unexpected end of input\n" + prompt +
                             "\n     1  ."
                             "\n    1 : ******* ^PROGRAM expected\n" + prompt;
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    auto errors = r.errors;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], 57);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), 57), 1);
    EXPECT_EQ(r.pgm.back(), 0);
}

// The first line of an include file takes the number after the directive's
// line; the rest of the directive's line is neither compiled nor listed again.
TEST(reader, includeFileLines) {
    auto r = compile("PROGRAM P;\n{$I INC} BEGIN\nEND.\n", "\r", {"T", "LIST"},
                     {{"INC", "{ one }\n;BEGIN\n"}});
    EXPECT_EQ(listedLines(r.lst), "     0  PROGRAM P;\n"
                                  "     2  {$I INC} BEGIN\n"
                                  "     2  { one }\n"
                                  "     2  ;BEGIN\n"
                                  "     3  END.\n");
    // the ";" in the include file is not a declaration: BEGIN expected, on line 4
    EXPECT_EQ(r.errors, (std::vector<int>{17}));
    EXPECT_NE(r.out.find("\n    4 : ;BEGIN\n******* "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

namespace {

struct ReadLine {
    std::string stored;   // the characters readLine stores
    size_t text;          // textLength(): those before the first NUL
    size_t offset;        // lineOffset(): where the line begins in the text
    size_t bytes;         // lineBytes(): the text's bytes it took, a dropped CR among them
};

// The lines a text reads as, by the readers' contract worked character by
// character: at most max - 1 characters up to and including a line end; a
// CR directly before LF is dropped; the text ends at the first NUL.
std::vector<ReadLine> linesByContract(const std::string& t, size_t max) {
    std::vector<ReadLine> out;
    size_t pos = 0;
    while (pos < t.size()) {
        std::string s;
        size_t start = pos;
        while (s.size() < max - 1 && pos < t.size()) {
            char c = t[pos++];
            if (c == '\r' && pos < t.size() && t[pos] == '\n') continue;
            s += c;
            if (c == '\n') break;
        }
        out.push_back({s, std::min(s.size(), s.find('\0')), start, pos - start});
    }
    return out;
}

std::vector<ReadLine> linesRead(pgmc::TextIn& in, int max) {
    std::vector<ReadLine> out;
    std::vector<char> buf(static_cast<size_t>(max) + 8, 'x');
    while (size_t n = in.readLine(buf.data(), max)) {
        EXPECT_EQ(buf[n], '\0');
        out.push_back({std::string(buf.data(), n), in.textLength(), in.lineOffset(), in.lineBytes()});
    }
    return out;
}

// Lines of every length from 0 to 80 (the readers copy sixteen characters
// at a time where they can), with a line end, CR, CR LF or NUL at each of
// their places, tabs and other control characters inside, and long enough
// in all to pass the file reader's buffer.
std::string readerTortureText() {
    std::string t;
    const std::string ends[] = {"\n", "\r\n", "\r", std::string("\0\n", 2),
                                std::string("\n\0", 2), std::string("\r\0\n", 3)};
    unsigned seed = 7;
    while (t.size() < 400000) {
        for (int len = 0; len <= 80; ++len) {
            // letters, and now and then a tab or another control character
            // below the CR, which are plain characters
            for (int i = 0; i < len; ++i)
                t += (i * 7 + len) % 23 == 0 ? "\t\v\f\x01\x0e"[(i + len) % 5] : static_cast<char>('a' + (i + len) % 26);
            seed = seed * 1103515245u + 12345u;
            t += ends[(seed >> 16) % 6];
            if ((seed >> 8) % 5 == 0) t += std::string(250, 'L');   // read in pieces
        }
    }
    return t;
}

} // namespace

// Both text readers split a text into the same lines as the contract does,
// and tell the text before the first NUL and where each line lies in the
// text.
TEST(reader, textReadersKeepTheContract) {
    const std::string t = readerTortureText();
    char path[] = "/tmp/pgmc-reader-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, t.data(), t.size()), static_cast<ssize_t>(t.size()));
    close(fd);
    for (int max : {240, 17, 2}) {
        std::vector<ReadLine> expected = linesByContract(t, static_cast<size_t>(max));
        pgmc::MemoryTextIn mem(t, 1);
        pgmc::PosixFileSystem files;
        std::unique_ptr<pgmc::TextIn> file = files.openText(path);
        ASSERT_TRUE(file);
        for (pgmc::TextIn* in : {static_cast<pgmc::TextIn*>(&mem), file.get()}) {
            std::vector<ReadLine> got = linesRead(*in, max);
            ASSERT_EQ(got.size(), expected.size()) << max;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].stored, expected[i].stored) << max << " line " << i;
                ASSERT_EQ(got[i].text, expected[i].text) << max << " line " << i;
                ASSERT_EQ(got[i].offset, expected[i].offset) << max << " line " << i;
                ASSERT_EQ(got[i].bytes, expected[i].bytes) << max << " line " << i;
            }
        }
    }
    unlink(path);
}
