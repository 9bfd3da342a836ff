// Every fixed table and buffer of the compiler at its exact limit and one
// past it: what still fits compiles as usual, what does not ends the run
// with the table report and exit status 1, and nothing is written beyond.
#include "tests/harness.h"

#include "driver/compiler.h"

#include <gtest/gtest.h>

#include <string>

using namespace pgmc::test;

namespace {

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

std::string numbered(const std::string& before, int n, const std::string& after) {
    std::string r;
    for (int i = 1; i <= n; ++i) r += before + std::to_string(i) + after;
    return r;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A fatal stop: its message last on the console, status 1, the object file
// created but left empty.
void expectFatal(const CompileResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.out, message)) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
    EXPECT_TRUE(r.pgmExists);
    EXPECT_TRUE(r.pgm.empty());
}

void expectClean(const CompileResult& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(errorNumbers(r.out), std::vector<int>{});
    EXPECT_TRUE(endsWith(r.out, "\n (EOF)\n"));
}

uint16_t word(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

} // namespace

// 108 standard identifiers leave entries 108 to 750 for the program.
TEST(limits, identifierTable) {
    // one CHAR variable per name: the main block's varSize is the count
    auto fits = compile("PROGRAM P;\nVAR\n" + numbered("V", 642, ",\n") + "V643: CHAR;\nBEGIN END.\n");
    expectClean(fits);
    // 643 = 0x283
    EXPECT_EQ(fits.pgm, (Bytes{3, 0, 0, 112, 8, 0, 0x83, 0x02, 0}));

    auto past = compile("PROGRAM P;\nVAR\n" + numbered("V", 643, ",\n") + "V644: CHAR;\nBEGIN END.\n");
    expectFatal(past, "Identifier table is too small.\n");
}

// btbl: entry 0 for the standard identifiers, 1 for the main program,
// 2 to 199 for 198 procedures.
TEST(limits, blockTable) {
    const std::string proc = ";\nBEGIN END;\n";
    auto fits = compile("PROGRAM P;\n" + numbered("PROCEDURE P", 198, proc) + "BEGIN END.\n");
    expectClean(fits);
    // each procedure: its block's 0 byte, enter 113 8 0 0 0, ret 110 0 0 0
    ASSERT_EQ(fits.pgm.size(), 2u + 1 + 198 * 10 + 5 + 1);
    EXPECT_EQ(word(fits.pgm, 0), 3 + 198 * 10);
    EXPECT_EQ(hex(Bytes(fits.pgm.begin() + 3, fits.pgm.begin() + 13)), "0 113 8 0 0 0 110 0 0 0");

    auto past = compile("PROGRAM P;\n" + numbered("PROCEDURE P", 199, proc) + "BEGIN END.\n");
    expectFatal(past, "Procedures table is too small.\n");

    // a record's field block takes a btbl entry like a procedure
    const std::string record = "PROGRAM P;\nTYPE R = RECORD A: INTEGER END;\n";
    expectClean(compile(record + numbered("PROCEDURE P", 197, proc) + "BEGIN END.\n"));
    expectFatal(compile(record + numbered("PROCEDURE P", 198, proc) + "BEGIN END.\n"),
                "Procedures table is too small.\n");
}

TEST(limits, arrayTable) {
    auto fits = compile("PROGRAM P;\nTYPE\n" + numbered("A", 100, " = ARRAY [1..2] OF CHAR;\n") +
                        "BEGIN END.\n");
    expectClean(fits);
    auto past = compile("PROGRAM P;\nTYPE\n" + numbered("A", 101, " = ARRAY [1..2] OF CHAR;\n") +
                        "BEGIN END.\n");
    expectFatal(past, "Arrays table is too small.\n");
    // one entry per index range: 50 two-range arrays fill the table
    auto ranges = compile("PROGRAM P;\nTYPE\n" +
                          numbered("A", 50, " = ARRAY [1..2, 1..3] OF CHAR;\n") +
                          "B = ARRAY [1..2] OF CHAR;\nBEGIN END.\n");
    expectFatal(ranges, "Arrays table is too small.\n");
}

// STRING types have a table of their own, reported under the same name.
TEST(limits, stringTable) {
    auto fits = compile("PROGRAM P;\nTYPE\n" + numbered("S", 100, " = STRING[9];\n") +
                        "A = ARRAY [1..2] OF CHAR;\nBEGIN END.\n");
    expectClean(fits);
    auto past = compile("PROGRAM P;\nTYPE\n" + numbered("S", 101, " = STRING[9];\n") +
                        "BEGIN END.\n");
    expectFatal(past, "Arrays table is too small.\n");
}

// Blocks nest down to level 7; error 58 marks each routine whose block lies
// below level 3, where the instruction set has no opcodes for it.
TEST(limits, blockLevels) {
    auto nested = [](int depth) {
        std::string s = "PROGRAM P;\n";
        for (int i = 1; i <= depth; ++i) s += "PROCEDURE Q" + std::to_string(i) + ";\n";
        for (int i = 1; i <= depth; ++i) s += "BEGIN END;\n";
        return s + "BEGIN END.\n";
    };
    // six deep: blocks at levels 2 to 7, those at 4 to 7 reported
    auto fits = compile(nested(6), "\r\r\r\r");
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(errorNumbers(fits.out), (std::vector<int>{58, 58, 58, 58}));
    EXPECT_FALSE(fits.pgm.empty());

    auto past = compile(nested(7), "\r\r\r\r\r");
    EXPECT_EQ(errorNumbers(past.out), (std::vector<int>{58, 58, 58, 58, 58}));
    expectFatal(past, "Levels table is too small.\n");
}

// The k-th RECORD nested in a type of the main program has its fields at
// level k + 1: six fit, the seventh would put its fields at level 8.
TEST(limits, recordLevels) {
    auto nested = [](int depth) {
        std::string t = "INTEGER";
        for (int i = 0; i < depth; ++i) t = "RECORD F: " + t + " END";
        return "PROGRAM P;\nTYPE R = " + t + ";\nVAR X: R;\nBEGIN END.\n";
    };
    auto fits = compile(nested(6));
    expectClean(fits);
    // the record of records is 2 bytes, as its innermost INTEGER
    EXPECT_EQ(fits.pgm, (Bytes{3, 0, 0, 112, 8, 0, 2, 0, 0}));
    expectFatal(compile(nested(7)), "Levels table is too small.\n");
}

// One CASE statement holds 100 labels; its table follows the elements.
TEST(limits, caseLabels) {
    auto program = [](int labels) {
        return "PROGRAM P;\nVAR I: INTEGER;\nBEGIN\nCASE I OF\n" + numbered("", labels, ": ;\n") +
               "END\nEND.\n";
    };
    auto fits = compile(program(100));
    expectClean(fits);
    // ldi I; casei with the table address; 100 empty elements, each 62;
    // then the count and (value, element address) for every label
    Bytes expected{91, 8, 0, 61, 114, 0};
    for (int i = 0; i < 100; ++i) expected.push_back(62);
    expected.push_back(100);
    expected.push_back(0);
    for (int i = 1; i <= 100; ++i) {
        uint16_t element = static_cast<uint16_t>(14 + i - 1);   // the statement part begins at 8
        for (uint16_t w : {static_cast<uint16_t>(i), element}) {
            expected.push_back(static_cast<uint8_t>(w & 0xFF));
            expected.push_back(static_cast<uint8_t>(w >> 8));
        }
    }
    EXPECT_EQ(statementPart(fits.pgm), expected);

    expectFatal(compile(program(101)), "Case label table is too small.\n");
    // labels of one element count alike
    expectFatal(compile("PROGRAM P;\nVAR I: INTEGER;\nBEGIN\nCASE I OF\n" +
                        numbered("", 100, ",\n") + "101: ;\nEND\nEND.\n"),
                "Case label table is too small.\n");
}

// A program of `sevens` statements X := 1000 (79 8 0; 53 232 3; 76) and
// `sixes` statements X := 1 (79 8 0; 116 1; 76): 9 + 7 sevens + 6 sixes bytes
// with the entry word, the block's 0 byte, enter 112 8 0 2 0 and halt.
std::string codeOfSize(int sevens, int sixes) {
    return "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n" + repeat("X := 1000;\n", sevens) +
           repeat("X := 1;\n", sixes - 1) + "X := 1 END.\n";
}

TEST(limits, codeBuffer) {
    // 9 + 7 * 8565 + 6 * 6 = 60000: the halt fills the buffer, the message
    // comes once, one key is read, and the program is complete
    auto full = compile(codeOfSize(8565, 6), "x");
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(errorNumbers(full.out), std::vector<int>{});
    EXPECT_TRUE(endsWith(full.out, "Buffer full\n\n (EOF)\n"));
    EXPECT_EQ(full.out.find("Buffer full"), full.out.rfind("Buffer full"));
    EXPECT_EQ(full.keyReads, 1);
    ASSERT_EQ(full.pgm.size(), 60000u);
    EXPECT_EQ(full.pgm.back(), 0);
    EXPECT_EQ(hex(Bytes(full.pgm.end() - 7, full.pgm.end())), "79 8 0 116 1 76 0");

    // one byte more (9 + 7 * 8566 + 6 * 5 = 60001): the halt finds the
    // buffer full and the run stops
    auto past = compile(codeOfSize(8566, 5), "x");
    EXPECT_EQ(errorNumbers(past.out), std::vector<int>{});
    EXPECT_EQ(past.keyReads, 1);
    expectFatal(past, "Buffer full\nBuffer full\n");
}

// lineBuf holds 239 characters and the terminating NUL: a line of 238
// characters and its line end is one read, a line of 239 two.
TEST(limits, lineBuffer) {
    auto withLine = [](const std::string& line) {
        return compile("PROGRAM P;\n" + line + "\nBEGIN END.\n", "", {"T", "LIST"});
    };
    std::string comment238 = "{" + std::string(236, 'c') + "}";
    auto fits = withLine(comment238);
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(fits.lst.substr(0, fits.lst.find("array table")),
              "     0  PROGRAM P;\n     2  " + comment238 + "\n     2  BEGIN END.\n");
    EXPECT_EQ(fits.out, "Compiling T.src\n     1  ...\n (EOF)\n");

    std::string comment239 = "{" + std::string(237, 'c') + "}";
    auto past = withLine(comment239);
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.lst.substr(0, past.lst.find("array table")),
              "     0  PROGRAM P;\n     2  " + comment239 + "     2  \n     2  BEGIN END.\n");
    EXPECT_EQ(past.out, "Compiling T.src\n     1  ....\n (EOF)\n");
}

// A line of 300 characters arrives as 239 and 61 characters with the line
// end: two lines, two listing entries on one listing line, two dots.
TEST(limits, longLine) {
    std::string line = "{" + std::string(298, 'a') + "}";
    auto r = compile("PROGRAM P;\n" + line + "\nBEGIN END.\n", "", {"T", "LIST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lst.substr(0, r.lst.find("array table")),
              "     0  PROGRAM P;\n     2  " + line.substr(0, 239) + "     2  " + line.substr(239) +
                  "\n     2  BEGIN END.\n");
    EXPECT_EQ(r.out, "Compiling T.src\n     1  ....\n (EOF)\n");

    // the second piece is line 3: an error there shows that number and
    // only the piece's own text
    auto err = compile("PROGRAM P;\nVAR X: CHAR;\nBEGIN " + std::string(240, ' ') + "X := 1 END.\n",
                       "\r");
    EXPECT_EQ(errorNumbers(err.out), std::vector<int>{44});
    EXPECT_NE(err.out.find("\n    4 : " + std::string(7, ' ') + "X := 1 END.\n"), std::string::npos)
        << err.out;
}

// A string literal holds 255 characters. As no source line holds a literal
// that long, it always runs across a piece boundary: the first character
// of the second piece is dropped with error 55, as at any line end.
TEST(limits, stringLiteral) {
    std::string text;   // 257 distinct-looking characters
    for (int i = 0; i < 257; ++i) text += static_cast<char>('A' + i % 26);
    auto literal = [&](int inSource) {
        // "S:='" takes columns 0 to 3, so the piece boundary falls after
        // 235 characters of the literal
        return compile("PROGRAM P;\nVAR S: STRING[255];\nBEGIN\nS:='" + text.substr(0, inSource) +
                           "' END.\n",
                       "\r\r\r");
    };
    auto stored = [&](int n) {   // the literal's text: the dropped character left out
        std::string t = text.substr(0, 235) + text.substr(236);
        return t.substr(0, n);
    };
    auto code = [](const std::string& t) {
        Bytes b{79, 8, 0, 3, static_cast<uint8_t>(t.size())};
        for (char c : t) b.push_back(static_cast<uint8_t>(c));
        b.push_back(47);
        return b;
    };
    // 256 characters in the source, 255 stored: no restriction
    auto fits = literal(256);
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(errorNumbers(fits.out), std::vector<int>{55});
    EXPECT_EQ(statementPart(fits.pgm), code(stored(255)));

    // one more: error 58 once, the first 255 kept, the rest read to the quote
    auto past = literal(257);
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(errorNumbers(past.out), (std::vector<int>{55, 58}));
    EXPECT_EQ(statementPart(past.pgm), code(stored(255)));
}

// The value of a number comes from its whole text, however long.
TEST(limits, longNumbers) {
    struct Case {
        std::string literal;
        std::string type;
        std::string code;   // the statement part of X := literal
    };
    const Case cases[] = {
        // 40 nines are 2^32 - 1 modulo 2^32: -1, an INTEGER (pshi 0xFFFF)
        {std::string(40, '9'), "INTEGER", "79 8 0 53 255 255 76"},
        // 0xCE3F0AD2: a LONG
        {"1234567890123456789012345678901234567890", "LONG", "79 8 0 54 210 10 63 206 77"},
        // 41 digits: 0x0E766C35
        {"12345678901234567890123456789012345678901", "LONG", "79 8 0 54 53 108 118 14 77"},
        // leading zeros beyond 40 characters keep the value
        {std::string(45, '0') + "12", "INTEGER", "79 8 0 116 12 76"},
        // more than eight hexadecimal digits keep the low 32 bits
        {"0x123456789ABCDEF", "LONG", "79 8 0 54 239 205 171 137 77"},
        // an exponent behind 45 digits still counts: 1.0
        {"0." + std::string(44, '0') + "1E45", "REAL", "79 8 0 55 0 0 128 63 78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        auto r = compile("PROGRAM P;\nVAR X: " + c.type + ";\nBEGIN X := " + c.literal + " END.\n");
        expectClean(r);
        EXPECT_EQ(hex(statementPart(r.pgm)), c.code);
    }
}

// Identifiers are significant to 9 characters.
TEST(limits, identifierLength) {
    auto r = compile("PROGRAM P;\nVAR ABCDEFGHI, ABCDEFGHIJ: INTEGER;\nBEGIN END.\n", "\r");
    EXPECT_EQ(errorNumbers(r.out), std::vector<int>{30});
    auto ok = compile("PROGRAM P;\nVAR ABCDEFGH, ABCDEFGHI: INTEGER;\nBEGIN END.\n");
    expectClean(ok);
}

// An include file name is used whole.
TEST(limits, includeFileName) {
    std::string name(100, 'n');
    name.replace(96, 4, ".INC");
    auto r = compile("PROGRAM P;\n{$I " + name + "}\nBEGIN X := 1 END.\n", "", {"T"},
                     {{name, "VAR X: INTEGER;\n"}});
    expectClean(r);
    EXPECT_EQ(hex(statementPart(r.pgm)), "79 8 0 116 1 76");
}

// The first argument may hold 79 characters; the file names formed from it
// are longer and are used whole.
TEST(limits, programName) {
    std::string name79(79, 'd');
    MemFiles fs;
    fs.files[name79 + ".src"] = "PROGRAM P; BEGIN END.\n";
    ScriptConsole con;
    EXPECT_EQ(pgmc::runCompiler({name79}, con, fs), 0);
    EXPECT_EQ(con.stdoutText, "Compiling " + name79 + ".src\n     1  .\n (EOF)\n");
    EXPECT_EQ(fs.bytes(name79 + ".pgm"), (Bytes{3, 0, 0, 112, 8, 0, 0, 0, 0}));

    // with a directory and an extension the source path is longer still
    std::string dotted = "sub/" + std::string(71, 'e') + ".xyz";
    ASSERT_EQ(dotted.size(), 79u);
    MemFiles fs2;
    fs2.files["sub/" + std::string(71, 'e') + ".src"] = "PROGRAM P; BEGIN END.\n";
    ScriptConsole con2;
    EXPECT_EQ(pgmc::runCompiler({dotted, "LIST"}, con2, fs2), 0);
    EXPECT_TRUE(fs2.exists(std::string(71, 'e') + ".pgm"));
    EXPECT_TRUE(fs2.exists("sub/" + std::string(71, 'e') + ".lst"));

    // 80 characters: refused before any file is opened or created
    std::string name80(80, 'd');
    MemFiles fs3;
    fs3.files[name80 + ".src"] = "PROGRAM P; BEGIN END.\n";
    ScriptConsole con3;
    EXPECT_EQ(pgmc::runCompiler({name80, "LIST"}, con3, fs3), 1);
    EXPECT_EQ(con3.stdoutText, "Program name too long\n");
    EXPECT_TRUE(fs3.opened.empty());
    EXPECT_EQ(fs3.files.size(), 1u);
}
