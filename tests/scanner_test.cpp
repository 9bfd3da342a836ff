// The scanner on its own: source text in, the symbol stream out.
#include "tests/harness.h"

#include "driver/compiler.h"

#include "base/console.h"
#include "base/errors.h"
#include "base/reader.h"
#include "codegen/code.h"
#include "lexer/scanner.h"
#include "lexer/symsets.h"
#include "symtab/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace pgmc;
using namespace pgmc::test;

namespace {

// One delivered symbol with the result that belongs to it.
struct Tok {
    Symbol sym = invalid;
    int32_t i = 0;          // intcon, longcon
    float r = 0;            // realcon
    std::string text;       // ident and keywords: idName; charcon, stringcon: strText
    int16_t start = -1;     // symStart, when the test wants it checked

    bool operator==(const Tok& o) const {
        if (sym != o.sym) return false;
        if (start >= 0 && o.start >= 0 && start != o.start) return false;
        switch (sym) {
        case intcon:
        case longcon: return i == o.i;
        case realcon: return r == o.r;
        case ident:
        case charcon:
        case stringcon: return text == o.text;
        default: return true;
        }
    }
};

std::ostream& operator<<(std::ostream& os, const Tok& t) {
    os << "sym " << int(t.sym);
    switch (t.sym) {
    case intcon:
    case longcon: os << " value " << t.i; break;
    case realcon: os << " real " << t.r; break;
    case ident:
    case charcon:
    case stringcon: os << " text \"" << t.text << "\" (" << t.text.size() << ")"; break;
    default: break;
    }
    if (t.start >= 0) os << " at " << t.start;
    return os;
}

Tok make(Symbol s, int32_t i = 0, float r = 0, const std::string& text = "") {
    Tok t;
    t.sym = s;
    t.i = i;
    t.r = r;
    t.text = text;
    return t;
}
Tok I(int32_t v) { return make(intcon, v); }
Tok L(int32_t v) { return make(longcon, v); }
Tok R(float v) { return make(realcon, 0, v); }
Tok Id(const std::string& s) { return make(ident, 0, 0, s); }
Tok Ch(char c) { return make(charcon, 0, 0, std::string(1, c)); }
Tok Str(const std::string& s) { return make(stringcon, 0, 0, s); }
Tok K(Symbol s) { return make(s); }

struct Scanned {
    std::vector<Tok> toks;
    std::vector<int> errors;
    std::string out;
    std::vector<std::string> opened;
    bool stopped = false;       // a pause was answered with ESC or found no key
    char charValueOfLast = 0;
};

// Reads S.src (and the extra files) symbol by symbol until `invalid`,
// answering every pause with ENTER.
Scanned scan(const std::string& source,
             std::initializer_list<std::pair<const std::string, std::string>> extra = {},
             const std::string& keys = std::string(40, '\r')) {
    MemFiles fs(extra);
    fs.files["S.src"] = source;
    ScriptConsole con(keys);
    ErrorLog log;
    bindPlatform(&con, &fs);
    initCompiler();
    sourceFile = fs.openText("S.src");
    Scanned r;
    try {
        nextSymbol();
        while (sym != invalid && r.toks.size() < 500) {
            Tok t = make(sym, intValue, realValue);
            t.start = symStart;
            if (sym == charcon || sym == stringcon)
                t.text.assign(strText, static_cast<size_t>(strLength));
            else if (sym != intcon && sym != longcon && sym != realcon)
                t.text = idName;
            if (sym == charcon) r.charValueOfLast = charValue;
            r.toks.push_back(t);
            nextSymbol();
        }
    } catch (const FatalStop&) {
        r.stopped = true;
    }
    closeCompiler();
    r.out = con.stdoutText;
    r.errors = log.numbers;
    r.opened = fs.opened;
    return r;
}

struct ScanCase {
    const char* source;
    std::vector<Tok> expected;
};

void expectScans(const std::vector<ScanCase>& cases) {
    for (const ScanCase& c : cases) {
        Scanned s = scan(c.source);
        EXPECT_EQ(s.toks, c.expected) << "source: " << c.source;
        EXPECT_TRUE(s.errors.empty()) << "source: " << c.source;
    }
}

} // namespace

TEST(scanner, numbers) {
    expectScans({
        {"1..10", {I(1), K(colon), I(10)}},
        {"1..=5", {I(1), K(assignsy), I(5)}},
        {"A..B", {Id("A"), K(colon), Id("B")}},
        {"1.5", {R(1.5f)}},
        {"1. ", {R(1.0f)}},
        {"3.E2", {R(300.0f)}},
        {"2E3", {R(2000.0f)}},
        {"2e+3", {R(2000.0f)}},
        {"2E-3", {R(0.002f)}},
        {"7E", {R(7.0f)}},
        {"0.1", {R(0.1f)}},
        {"32767", {I(32767)}},
        {"32768", {L(32768)}},
        {"70000", {L(70000)}},
        {"0", {I(0)}},
        {"0x7FFF", {I(32767)}},
        {"0x10", {I(16)}},
        {"0X10", {I(16)}},
        {"0xff", {I(255)}},
        {"0x8000", {L(32768)}},
        {"0x", {I(0)}},
        {"00x10", {I(0), Id("X10")}},
        {"1x5", {I(1), Id("X5")}},
        {"0x1E", {I(30)}},
        {"0x1E+1", {I(30), K(plus), I(1)}},
        // the letters at both ends of the hexadecimal digits, in both cases
        {"0xA 0xa 0xF0 0xf", {I(10), I(10), I(240), I(15)}},
        // a "." behind a hexadecimal number makes no real
        {"0x10.", {I(16), K(period)}},
        {"0xFFFFFFFF", {I(-1)}},
        {"0xFFFF8001", {I(-32767)}},
        {"0xFFFF8000", {L(-32768)}},
        {"0x80000000", {I(INT32_MIN)}},
        {"2147483648", {I(INT32_MIN)}},
        {"2147483647", {L(INT32_MAX)}},
        {"4294967295", {I(-1)}},
        {"4294967296", {I(0)}},
        {"4294967297", {I(1)}},
        {"12AB", {I(12), Id("AB")}},
        {"12.AB", {R(12.0f), Id("AB")}},
        {"1.2.3", {R(1.2f), K(period), I(3)}},
        {"-5", {K(minus), I(5)}},
    });
}

// The value comes from the whole text of the literal, however long it is.
TEST(scanner, longNumbers) {
    std::string zeros40(40, '0');
    expectScans({
        // 48 digits, the value in the last two
        {"000000000000000000000000000000000000000000000042", {I(42)}},
        // 10^40 mod 2^32 = 0, 10^40 + 7 is 7
        {"10000000000000000000000000000000000000007", {I(7)}},
        // 12345678901234567890123456789 mod 2^32 = 0x6E398115
        {"12345678901234567890123456789", {L(0x6E398115)}},
        // more than eight hexadecimal digits keep the low 32 bits
        {"0x123456789", {L(0x23456789)}},
        {"0x00000000000000000000000000000000000000000000000010", {I(16)}},
        {"0xABCDEF0123456789ABCDEF0000007FFF", {I(32767)}},
    });
    // reals rounded from the whole text
    Scanned s = scan("123456789012345678901234567890123456789012345.6789E-40");
    ASSERT_EQ(s.toks.size(), 1u);
    EXPECT_EQ(s.toks[0].sym, realcon);
    EXPECT_EQ(s.toks[0].r, 12345.6789012345678901234567890123456789012345f);
    s = scan("0." + zeros40 + zeros40 + "15E81");
    ASSERT_EQ(s.toks.size(), 1u);
    EXPECT_EQ(s.toks[0].r, 1.5f);

    // Digits far past the first few hundred still decide the rounding.
    // 16777217 = 2^24 + 1 lies halfway between the single-precision numbers
    // 2^24 and 2^24 + 2: exactly halfway it goes to the even 2^24, a non-zero
    // digit however far behind takes it up, anything below half down.
    const std::string zeros(400, '0'), nines(400, '9'), ones(1000, '1');
    struct Case {
        std::string text;
        float value;
    } reals[] = {
        {"16777217.0", 16777216.0f},
        {"16777217." + zeros, 16777216.0f},
        {"16777217." + zeros + "1", 16777218.0f},
        {"16777217" + zeros + "1E-401", 16777218.0f},
        {"16777216." + nines, 16777216.0f},
        // the point stands where the whole text puts it
        {"1" + zeros + zeros + "E-800", 1.0f},
        {"0." + zeros + zeros + "25E801", 2.5f},
        {ones + "E-999", 1.11111111f},
        {"0." + zeros + "E5", 0.0f},
        // an exponent of any length
        {"1E" + zeros + "12", 1e12f},
        {"1E" + nines, HUGE_VALF},
        {"1E-" + nines, 0.0f},
        {"0E" + nines, 0.0f},
        {nines + "." + nines, HUGE_VALF},
    };
    for (const Case& c : reals) {
        SCOPED_TRACE(c.text.substr(0, 40));
        s = scan(c.text);
        ASSERT_EQ(s.toks.size(), 1u);
        EXPECT_EQ(s.toks[0].sym, realcon);
        EXPECT_EQ(s.toks[0].r, c.value);
    }
}

// A number is one symbol wherever the end of a 239-character piece cuts it,
// and one that ends with its piece's last character ends there.
TEST(scanner, numbersCutByAPieceEnd) {
    const struct {
        const char* text;
        std::vector<Tok> expected;
    } cases[] = {
        {"7", {I(7)}},
        {"123456", {L(123456)}},
        {"32767", {I(32767)}},
        {"1.5", {R(1.5f)}},
        {"12E2", {R(1200.0f)}},
        {"1..5", {I(1), K(colon), I(5)}},
        {"0x1F", {I(31)}},
        {"12x", {I(12), Id("X")}},
        {"4294967297", {I(1)}},
    };
    const int piece = lineBufSize - 1;
    for (const auto& c : cases) {
        const int n = static_cast<int>(strlen(c.text));
        // the first k characters of the text in the first piece, the rest in
        // the second; k = n: the text ends the first piece
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE(std::string(c.text) + " cut after " + std::to_string(k));
            Scanned s = scan(std::string(static_cast<size_t>(piece - k), ' ') + c.text + " ;\n");
            std::vector<Tok> want = c.expected;
            want.push_back(K(semicolon));
            ASSERT_EQ(s.toks.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                Tok got = s.toks[i];
                got.start = -1;
                EXPECT_EQ(got, want[i]) << i;
            }
        }
    }
}

TEST(scanner, keptNameIsTheNameTheScannerKeeps) {
    // the language server renames by keptName: for a whole identifier it
    // must be the name scanning the spelling gives
    const std::pair<const char*, const char*> cases[] = {
        {"total", "TOTAL"}, {"TOT_AL", "TOTAL"}, {"a1_b2", "A1B2"}, {"X__", "X"},
        {"abcdefghijklmnop", "ABCDEFGHI"}, {"A_B_C_D_E_F_G_H_I_J", "ABCDEFGHI"}, {"za", "ZA"},
        // no identifier: empty, a digit or an underscore first, a character
        // no name holds
        {"", ""}, {"9A", ""}, {"_X", ""}, {"A-B", ""}, {"A B", ""}, {"\xe9t\xe9", ""},
    };
    for (const auto& [spelling, name] : cases) {
        EXPECT_EQ(keptName(spelling), name) << spelling;
        if (*name) expectScans({{spelling, {Id(name)}}});
    }
}

TEST(scanner, identifiersAndKeywords) {
    expectScans({
        {"begin Begin BEGIN", {K(beginsy), K(beginsy), K(beginsy)}},
        {"Procedures", {K(procsy)}},
        {"FUNCTIONAL", {Id("FUNCTIONA")}},
        {"MY_VAR", {Id("MYVAR")}},
        {"a1_b2", {Id("A1B2")}},
        {"_X", {Id("X")}},
        {"X__", {Id("X")}},
        {"A_B_C_D_E_F_G_H_I_J", {Id("ABCDEFGHI")}},
        {"abcdefghijklmnop", {Id("ABCDEFGHI")}},
        {"x9", {Id("X9")}},
        // the first and last letters in lower case
        {"za az", {Id("ZA"), Id("AZ")}},
        {"FILE", {Id("FILE")}},
        {"INTEGER", {Id("INTEGER")}},
        // near misses around the binary search
        {"A ANDX AN DOWN DOX ENDS WHILEX Z", {Id("A"), Id("ANDX"), Id("AN"), Id("DOWN"), Id("DOX"),
                                             Id("ENDS"), Id("WHILEX"), Id("Z")}},
    });
    const std::pair<const char*, Symbol> keywords[] = {
        {"and", andsy},         {"array", arraysy},   {"begin", beginsy},   {"case", casesy},
        {"const", constsy},     {"div", idiv},        {"do", dosy},         {"downto", downtosy},
        {"else", elsesy},       {"end", endsy},       {"extern", externsy}, {"for", forsy},
        {"function", functsy},  {"if", ifsy},         {"mod", imod},        {"not", notsy},
        {"of", ofsy},           {"or", orsy},         {"procedure", procsy}, {"program", progsy},
        {"record", recordsy},   {"repeat", repeatsy}, {"string", stringsy}, {"then", thensy},
        {"to", tosy},           {"type", typesy},     {"until", untilsy},   {"var", varsy},
        {"while", whilesy},
    };
    for (const auto& [spelling, code] : keywords) {
        Scanned s = scan(std::string("X ") + spelling + " Y");
        ASSERT_EQ(s.toks.size(), 3u) << spelling;
        EXPECT_EQ(s.toks[1].sym, code) << spelling;
        EXPECT_EQ(s.toks[0], Id("X")) << spelling;
        EXPECT_EQ(s.toks[2], Id("Y")) << spelling;
        EXPECT_EQ(keywordSymbol(s.toks[1].text.c_str()), code) << spelling;
    }
}

TEST(scanner, operatorsAndPunctuation) {
    expectScans({
        {"X:=1", {Id("X"), K(assignsy), I(1)}},
        {"<>", {K(neq)}},
        {"< >", {K(lss), K(gtr)}},
        {"<= >= < > =", {K(leq), K(geq), K(lss), K(gtr), K(eql)}},
        {"><", {K(gtr), K(lss)}},
        {"(*", {K(lparen), K(mpy)}},
        {"( ) [ ] , ; + - * /", {K(lparen), K(rparen), K(lbrack), K(rbrack), K(comma),
                                 K(semicolon), K(plus), K(minus), K(mpy), K(rdiv)}},
        {"A%B MOD DIV", {Id("A"), K(imod), Id("B"), K(imod), K(idiv)}},
        {": :=. ..", {K(colon), K(assignsy), K(period), K(colon)}},
        {"END.", {K(endsy), K(period)}},
        {"...", {K(colon), K(period)}},
        {": =", {K(colon), K(eql)}},
    });
}

TEST(scanner, blanksAndUnknownCharactersAreSkipped) {
    expectScans({
        {"\tA\v\fB\r\nC\n", {Id("A"), Id("B"), Id("C")}},
        {"^@#!_~\"?&|\\`$} A", {Id("A")}},
        {"A\x01\x7f\x80\xff" "B", {Id("A"), Id("B")}},
        {"1\x80" "2", {I(1), I(2)}},
    });
}

TEST(scanner, stringAndCharacterLiterals) {
    expectScans({
        {"''", {Str("")}},
        {"''''", {Ch('\'')}},
        {"'A'", {Ch('A')}},
        {"'AB'", {Str("AB")}},
        {"'it''s' X", {Str("it's"), Id("X")}},
        {"'''A'''", {Str("'A'")}},
        {"'a{b}c'", {Str("a{b}c")}},
        {"' '", {Ch(' ')}},
        {"'' ''", {Str(""), Str("")}},
        {"'ab'c", {Str("ab"), Id("C")}},
    });
    Scanned s = scan("'Q'");
    EXPECT_EQ(s.charValueOfLast, 'Q');
}

// A literal that runs past its line: error 55 at the first character of
// each following line, which is not stored; the line ends are kept.
TEST(scanner, stringPastTheLineEnd) {
    Scanned s = scan("'AB\nCD\nEF' X\n");
    EXPECT_EQ(s.toks, (std::vector<Tok>{Str("AB\nD\nF"), Id("X")}));
    EXPECT_EQ(s.errors, (std::vector<int>{55, 55}));
}

// At most 255 characters are kept; the 256th reports error 58 once, and the
// literal is read on to its closing quote. A line is read in pieces of 239
// characters, so such a literal always crosses a piece: the first character
// of the second piece gives error 55 and is dropped.
TEST(scanner, stringLengthLimit) {
    const std::string a238(238, 'A');
    struct Case {
        std::string source;
        std::string text;
        std::vector<int> errors;
    } cases[] = {
        {"'" + a238 + "x" + std::string(17, 'B') + "' Z\n", a238 + std::string(17, 'B'), {55}},
        {"'" + a238 + "x" + std::string(18, 'B') + "' Z\n", a238 + std::string(17, 'B'), {55, 58}},
        {"'" + a238 + "x" + std::string(40, 'B') + "' Z\n", a238 + std::string(17, 'B'), {55, 58}},
        // the doubled quote is the 256th character
        {"'" + a238 + "x" + std::string(17, 'B') + "''' Z\n", a238 + std::string(17, 'B'), {55, 58}},
        {"'" + a238 + "x" + std::string(16, 'B') + "''' Z\n", a238 + std::string(16, 'B') + "'",
         {55}},
    };
    for (const Case& c : cases) {
        Scanned s = scan(c.source);
        ASSERT_EQ(s.toks.size(), 2u) << c.source.size();
        EXPECT_EQ(s.toks[0], Str(c.text)) << c.source.size();
        EXPECT_EQ(s.toks[1], Id("Z"));
        EXPECT_EQ(s.errors, c.errors) << c.source.size();
    }
}

TEST(scanner, comments) {
    expectScans({
        {"A { a comment } B", {Id("A"), Id("B")}},
        {"A{}B}C", {Id("A"), Id("C")}},
        {"A{x\ny\n}B", {Id("A"), Id("B")}},
        {"{ (* } *", {K(mpy)}},
        {"A{$R+}B", {Id("A"), Id("B")}},
        {"A{$}B}C", {Id("A"), Id("C")}},
        {"{{}X", {Id("X")}},
        {"1{}2}3", {I(1), I(3)}},
        // closed on the line, on a later line, or by the line's last character
        {"A{}}B", {Id("A"), Id("B")}},
        {"A{}\n}B", {Id("A"), Id("B")}},
        {"A{\n}B", {Id("A"), Id("B")}},
        {"A{x}\nB", {Id("A"), Id("B")}},
        {"A{ a long comment, longer than sixteen characters }B", {Id("A"), Id("B")}},
    });
    // a lower-case i makes a plain comment: nothing is opened
    Scanned s = scan("A {$i x} B", {{"x", "Q"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("A"), Id("B")}));
    EXPECT_EQ(s.opened, (std::vector<std::string>{"S.src"}));
}

TEST(scanner, includeFiles) {
    // the rest of the directive's line is dropped; at the end of the
    // include file reading goes on with the next line of the source
    Scanned s = scan("A {$I INC.TXT} DROPPED\nC\n", {{"INC.TXT", "B1\nB2\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("A"), Id("B1"), Id("B2"), Id("C")}));
    EXPECT_TRUE(s.errors.empty());

    // blanks are left out of the name, tabs are kept, letters after I belong to it
    s = scan("{$I  DEMO.INC }X\n", {{"DEMO.INC", "D\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("D")}));
    s = scan("{$INCLUDE X}\nY\n", {{"NCLUDEX", "N\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("N"), Id("Y")}));
    s = scan("{$I A\tB}\n", {{"A\tB", "T\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("T")}));

    // a name of any length is used whole
    const std::string longName(100, 'n');
    s = scan("{$I " + longName + "}\nY\n", {{longName, "LONGNAME\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("LONGNAME"), Id("Y")}));
    EXPECT_TRUE(s.errors.empty());
    // up to the longest path the system can open; one character more names
    // a file that cannot be opened, and nothing is tried
    const std::string longestName(PATH_MAX - 1, 'p'), tooLong(PATH_MAX, 'p');
    s = scan("{$I " + longestName + "}\nY\n", {{longestName, "LONGEST\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("LONGEST"), Id("Y")}));
    EXPECT_TRUE(s.errors.empty());
    s = scan("{$I " + tooLong + "}\nY\n", {{tooLong, "LONGEST\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("Y")}));
    EXPECT_EQ(s.errors, (std::vector<int>{59}));
    EXPECT_EQ(std::count(s.opened.begin(), s.opened.end(), tooLong), 0);

    // an include file whose last line has no line end: reading goes on with
    // the next source line in the same read, so the two lines run together
    s = scan("{$I I}\nY\n", {{"I", "X"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("XY")}));
}

TEST(scanner, includeFileNotFound) {
    // error 59; reading goes on behind the "}" in the same file
    Scanned s = scan("A {$I NOPE} B\n");
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("A"), Id("B")}));
    EXPECT_EQ(s.errors, (std::vector<int>{59}));

    // inside an include file the failing directive leaves that file open
    s = scan("{$I A}\nZ\n", {{"A", "X {$I NOPE} Y\nW\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Id("Y"), Id("W"), Id("Z")}));
    EXPECT_EQ(s.errors, (std::vector<int>{59}));
}

TEST(scanner, includeFilesReplaceEachOther) {
    // a directive inside an include file replaces it: the rest of A is never
    // read, and at the end of B reading returns to the main source
    Scanned s = scan("{$I A}\nEND\n", {{"A", "X {$I B} NOT\nREAD\n"}, {"B", "W\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Id("W"), K(endsy)}));
    EXPECT_TRUE(s.errors.empty());
}

TEST(scanner, includeCycleReports58) {
    // a file that includes itself
    Scanned s = scan("{$I A}\nR\n", {{"A", "X {$I A} Q\nW\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Id("Q"), Id("W"), Id("R")}));
    EXPECT_EQ(s.errors, (std::vector<int>{58}));
    EXPECT_FALSE(s.stopped);

    // through another file
    s = scan("{$I A}\nR\n", {{"A", "X {$I B}\n"}, {"B", "Y {$I A} Z\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Id("Y"), Id("Z"), Id("R")}));
    EXPECT_EQ(s.errors, (std::vector<int>{58}));

    // the same file twice from the main source is fine
    s = scan("{$I A}\n{$I A}\nR\n", {{"A", "X\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Id("X"), Id("R")}));
    EXPECT_TRUE(s.errors.empty());

    // A then B from the main source, each of them including the other once:
    // B may include A again because reading came from the main source between
    s = scan("{$I A}\n{$I B}\nR\n", {{"A", "X\n"}, {"B", "Y {$I A}\n"}});
    EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Id("Y"), Id("X"), Id("R")}));
    EXPECT_TRUE(s.errors.empty());
}

// Unclosed at the end of input: error 57 once, then `invalid`.
TEST(scanner, unclosedCommentAtEndOfInput) {
    for (const char* source : {"X { abc", "X { abc\n", "X {", "X {$I name", "X {$R+\n", "X {$"}) {
        Scanned s = scan(source);
        EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X")})) << source;
        EXPECT_EQ(s.errors, (std::vector<int>{57})) << source;
        EXPECT_FALSE(s.stopped) << source;
    }
}

TEST(scanner, unclosedStringAtEndOfInput) {
    // the empty line delivered at the end is a new line (error 55); the next
    // read reports 57 and ends the literal with the text collected
    for (const char* source : {"X 'abc\n", "X 'abc"}) {
        Scanned s = scan(source);
        std::string text = source[6] == '\n' ? "abc\n" : "abc";
        EXPECT_EQ(s.toks, (std::vector<Tok>{Id("X"), Str(text)})) << source;
        EXPECT_EQ(s.errors, (std::vector<int>{55, 57})) << source;
        EXPECT_FALSE(s.stopped);
    }
    Scanned s = scan("'a");
    EXPECT_EQ(s.toks, (std::vector<Tok>{Ch('a')}));
    EXPECT_EQ(s.errors, (std::vector<int>{55, 57}));
}

TEST(scanner, endOfInputDeliversInvalidForEver) {
    MemFiles fs;
    fs.files["S.src"] = "A";
    ScriptConsole con;
    bindPlatform(&con, &fs);
    initCompiler();
    sourceFile = fs.openText("S.src");
    nextSymbol();
    EXPECT_EQ(sym, ident);
    for (int k = 0; k < 5; ++k) {
        nextSymbol();
        EXPECT_EQ(sym, invalid);
        EXPECT_EQ(curChar, '\0');
    }
    EXPECT_TRUE(con.stdoutText.find("Press ENTER") == std::string::npos);
    EXPECT_EQ(lineNo, 2);   // the line and one silent read past its end
    closeCompiler();
}

// symStart is the reading position on entry: one past the character after
// the previous symbol, blanks and comments not counted.
TEST(scanner, symbolStart) {
    Scanned s = scan("A B  C{x}D\nE");
    ASSERT_EQ(s.toks.size(), 5u);
    EXPECT_EQ(s.toks[0].start, 0);
    EXPECT_EQ(s.toks[1].start, 2);
    EXPECT_EQ(s.toks[2].start, 4);
    EXPECT_EQ(s.toks[3].start, 7);
    EXPECT_EQ(s.toks[4].start, 11);   // from the end of the previous line
}

// Through the whole compiler: literals reach the code as the scanner read them.
TEST(scanner, literalsInCompiledCode) {
    auto r = compile(program("VAR L: LONG; R: REAL;", "L := 0x12345; R := 2E-3"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.errors.empty()) << r.out;
    Bytes code = statementPart(r.pgm);
    // the address of L (3 bytes), then pshl and the long
    ASSERT_GE(code.size(), 8u);
    EXPECT_EQ((Bytes(code.begin() + 3, code.begin() + 8)), (Bytes{54, 0x45, 0x23, 0x01, 0x00}));
    // 0.002 in single precision is 0x3B03126F
    const Bytes real{55, 0x6F, 0x12, 0x03, 0x3B};
    EXPECT_NE(std::search(code.begin(), code.end(), real.begin(), real.end()), code.end());
}

TEST(symbolSets, members) {
    initSymbolSets();
    struct Case {
        const char* name;
        const SymbolSet& set;
        std::vector<Symbol> members;
    } cases[] = {
        {"constStarters", constStarters, {plus, minus, intcon, realcon, charcon, ident, longcon}},
        {"typeStarters", typeStarters, {lparen, ident, arraysy, recordsy, stringsy}},
        {"declStarters", declStarters, {constsy, typesy, varsy, functsy, procsy, beginsy, externsy}},
        {"factorStarters", factorStarters,
         {intcon, realcon, charcon, stringcon, notsy, lparen, ident, longcon}},
        {"statementStarters", statementStarters, {beginsy, ifsy, casesy, repeatsy, whilesy, forsy}},
    };
    for (const Case& c : cases) {
        for (int s = 0; s < symbolCount; ++s) {
            bool expected = std::find(c.members.begin(), c.members.end(), s) != c.members.end();
            EXPECT_EQ(c.set.contains(static_cast<Symbol>(s)), expected) << c.name << " " << s;
        }
    }
    const bool simple[12] = {true, true, true, true, true, true, false, false, false, true, true, true};
    for (int t = 0; t < 12; ++t) EXPECT_EQ(simpleTypes.contains(static_cast<uint8_t>(t)), simple[t]) << t;

    SymbolSet u = setUnion(statementStarters, SymbolSet{period});
    EXPECT_TRUE(u.contains(period));
    EXPECT_TRUE(u.contains(forsy));
    EXPECT_FALSE(u.contains(endsy));
    EXPECT_FALSE(statementStarters.contains(period));   // the operands are not changed
    SymbolSet d = declStarters;
    setUnion(d, d, SymbolSet{ident});
    EXPECT_TRUE(d.contains(ident));
    EXPECT_TRUE(d.contains(procsy));
}

namespace {

// Reads the first symbol of S.src, runs `recover`, and reports what the
// console shows and where the symbol stream stands.
struct Recovered {
    std::string out;
    Symbol sym;
    char curChar;
    std::vector<int> errors;
};

Recovered recover(const std::string& source, void (*action)()) {
    MemFiles fs;
    fs.files["S.src"] = source;
    ScriptConsole con(std::string(10, '\r'));
    ErrorLog log;
    bindPlatform(&con, &fs);
    initCompiler();
    sourceFile = fs.openText("S.src");
    nextSymbol();
    action();
    conFlush();   // what the driver still holds back
    Recovered r{con.stdoutText, sym, curChar, log.numbers};
    closeCompiler();
    return r;
}

const std::string pausePrompt = "Press ENTER to continue, ESC to quit";

} // namespace

TEST(recovery, skipSymbols) {
    // the symbol is in the set already: reported, nothing skipped
    Recovered r = recover("A B ;\n", [] { skipSymbols(SymbolSet{ident}, errSemicolonExpected); });
    EXPECT_EQ(r.sym, ident);
    EXPECT_EQ(r.out, "\n     1  .\n    1 : A B ;\n******* ^; expected\n" + pausePrompt);

    // skipped on the line: the passed characters are marked with dashes
    r = recover("A B C ; D\n", [] { skipSymbols(SymbolSet{semicolon}, errSemicolonExpected); });
    EXPECT_EQ(r.sym, semicolon);
    EXPECT_EQ(r.out, "\n     1  .\n    1 : A B C ; D\n******* ^; expected\n" + pausePrompt + "------");

    // the end of input ends every skip
    r = recover("A B C\n", [] { skipSymbols(SymbolSet{semicolon}, errSemicolonExpected); });
    EXPECT_EQ(r.sym, invalid);
    EXPECT_EQ(r.curChar, '\0');
    EXPECT_EQ(r.out, "\n     1  .\n    1 : A B C\n******* ^; expected\n" + pausePrompt + "----\n.");
}

TEST(recovery, testSymbols) {
    Recovered r = recover("A ;\n", [] { testSymbols(SymbolSet{ident}, SymbolSet{}, errIllegalSymbol); });
    EXPECT_EQ(r.sym, ident);
    EXPECT_EQ(r.out, "\n     1  .");   // nothing reported
    // the skip stops at a member of either set
    r = recover("A B ] C ;\n", [] { testSymbols(SymbolSet{semicolon}, SymbolSet{rbrack}, errIllegalSymbol); });
    EXPECT_EQ(r.sym, rbrack);
    EXPECT_EQ(r.errors, (std::vector<int>{6}));
}

// A construct is passed over with the brackets it opens: a stop symbol
// inside them does not end the skip; a closer before any opener closes
// nothing.
TEST(recovery, skipConstruct) {
    Recovered r = recover("A ) ( , ) ; X\n", [] { skipConstruct(SymbolSet{comma, semicolon}, errRestriction); });
    EXPECT_EQ(r.sym, semicolon);
    // the passed characters marked with dashes, as by skipSymbols
    EXPECT_EQ(r.out, "\n     1  .\n    1 : A ) ( , ) ; X\n******* ^Implementation restriction\n" +
                         pausePrompt + "----------");
    r = recover("BEGIN A ; END , X\n", [] { skipConstruct(SymbolSet{comma, semicolon}, errRestriction); });
    EXPECT_EQ(r.sym, comma);
}

TEST(recovery, testSemicolon) {
    struct Case {
        const char* source;
        Symbol after;
        std::vector<int> errors;
    } cases[] = {
        {"; X", ident, {}},
        {"; BEGIN", beginsy, {}},
        {", X", ident, {14}},          // a comma taken for the ";"
        {": X", ident, {14}},          // so is a colon
        {"X", ident, {14}},            // anything else stays in place
        {"; 5 + X", ident, {6}},       // not a declaration: skipped up to X
        {"= 5 ; VAR", varsy, {14, 6}},
    };
    for (const Case& c : cases) {
        Recovered r = recover(c.source, [] { testSemicolon(SymbolSet{}); });
        EXPECT_EQ(r.sym, c.after) << c.source;
        EXPECT_EQ(r.errors, c.errors) << c.source;
    }
}

// Recovery in declarations, through the whole compiler.
TEST(recovery, inPrograms) {
    // a comma where ";" belongs: error 14 once, and Y is declared after X
    auto r = compile(program("VAR X : INTEGER, Y : INTEGER;", "Y := 1"), "\r\r");
    EXPECT_EQ(r.errors, (std::vector<int>{14}));
    EXPECT_STREQ(idtbl[109].name, "Y");
    EXPECT_EQ(idtbl[109].address, 10);
    EXPECT_EQ(statementPart(r.pgm), (Bytes{79, 10, 0, 116, 1, 76}));
}
