// Every fixed table and buffer of the compiler at its exact limit and one
// past it: what still fits compiles as usual, what does not ends the run
// with the table report and exit status 1, and nothing is written beyond.
#include "tests/harness.h"

#include "driver/compiler.h"
#include "symtab/tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pgmc;
using namespace pgmc::test;

namespace {

void expectClean(const CompileResult& r) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, std::vector<int>{});
    EXPECT_TRUE(r.out.ends_with("\n (EOF)\n"));
}

uint16_t wordAt(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// depth procedures, each declared in the one before; innermost goes into the deepest
std::string nestedRoutines(int depth, const std::string& innermost = "") {
    return "PROGRAM P;\n" + numbered(depth, "PROCEDURE Q", ";\n") + innermost +
           repeat("BEGIN END;\n", depth) + "BEGIN END.\n";
}

// depth RECORDs one inside the other in a type of the main program
std::string nestedRecords(int depth) {
    std::string t = "INTEGER";
    for (int i = 0; i < depth; ++i) t = "RECORD F: " + t + " END";
    return "PROGRAM P;\nTYPE R = " + t + ";\nVAR X: R;\nBEGIN END.\n";
}

std::string caseOf(const std::string& labels) {
    return "PROGRAM P;\nVAR I, J: INTEGER;\nBEGIN\nCASE I OF\n" + labels + "END\nEND.\n";
}

// "1, 2, ..., n"
std::string labelList(int n) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += (k > 1 ? ", " : "") + std::to_string(k);
    return s;
}

// A fixed table at its limit and one entry past it.
struct Limit {
    const char* what;
    std::string fits, past;
    std::string message;                  // the fatal report of the one past
    std::vector<int> fitsErrors = {}, pastErrors = {};   // reported before, ENTER at each
    std::function<void(const CompileResult&)> atLimit = nullptr;   // more of the one that fits
    std::function<void()> afterStop = nullptr;   // the tables after the stop: nothing past the limit
};

} // namespace

// Every fixed table at its exact limit and one entry past it: what still
// fits compiles as usual, what does not ends the run with the table's
// report, exit status 1, an empty object file and a listing without the
// table dumps.
TEST(limits, fixedTables) {
    const std::string procedure = "; BEGIN END;\n";
    const std::string record = "TYPE R = RECORD A: INTEGER END;\n";
    const Limit limits[] = {
        // 107 standard identifiers and the main program's entry leave
        // entries 108 to 750 for the program
        {"identifiers: variables", program("VAR\n" + numbered(642, "V", ",\n") + "V643: CHAR;", ""),
         program("VAR\n" + numbered(643, "V", ",\n") + "V644: CHAR;", ""),
         "Identifier table is too small.\n", {}, {},
         [](const CompileResult& r) {
             // one CHAR variable per name: the main block's varSize is the count, 643 = 0x283
             EXPECT_EQ(r.pgm, (Bytes{3, 0, 0, 112, 8, 0, 0x83, 0x02, 0}));
             EXPECT_EQ(idTop, 750);
         },
         [] { EXPECT_EQ(idTop, 750); }},
        {"identifiers: constants", program("CONST\n" + numbered(643, "N", " = 1;\n"), ""),
         program("CONST\n" + numbered(644, "N", " = 1;\n"), ""), "Identifier table is too small.\n",
         {}, {}, [](const CompileResult&) { EXPECT_EQ(idTop, 750); }, [] { EXPECT_EQ(idTop, 750); }},
        // btbl: entry 0 for the standard identifiers, 1 for the main
        // program, 2 to 199 for records and routines
        {"blocks: routines", program(numbered(198, "PROCEDURE Q", procedure), ""),
         program(numbered(199, "PROCEDURE Q", procedure), ""), "Procedures table is too small.\n", {}, {},
         [](const CompileResult& r) {
             // each procedure: its block's 0 byte, enter 113 8 0 0 0, ret 110 0 0 0
             ASSERT_EQ(r.pgm.size(), 2u + 1 + 198 * 10 + 5 + 1);
             EXPECT_EQ(wordAt(r.pgm, 0), 3 + 198 * 10);
             EXPECT_EQ(hex(Bytes(r.pgm.begin() + 3, r.pgm.begin() + 13)), "0 113 8 0 0 0 110 0 0 0");
             EXPECT_EQ(blockCount, 200);
         },
         [] { EXPECT_EQ(blockCount, 200); }},
        {"blocks: records", program("TYPE\n" + numbered(198, "R", " = RECORD END;\n"), ""),
         program("TYPE\n" + numbered(199, "R", " = RECORD END;\n"), ""), "Procedures table is too small.\n",
         {}, {}, [](const CompileResult&) { EXPECT_EQ(blockCount, 200); }},
        // a record's field block takes a btbl entry like a routine
        {"blocks: a record and routines", program(record + numbered(197, "PROCEDURE Q", procedure), ""),
         program(record + numbered(198, "PROCEDURE Q", procedure), ""), "Procedures table is too small.\n"},
        {"arrays", program("TYPE\n" + numbered(100, "A", " = ARRAY [1..2] OF CHAR;\n"), ""),
         program("TYPE\n" + numbered(101, "A", " = ARRAY [1..2] OF CHAR;\n"), ""),
         "Arrays table is too small.\n", {}, {},
         [](const CompileResult&) { EXPECT_EQ(arrayCount, 100); }, [] { EXPECT_EQ(arrayCount, 100); }},
        // one entry per index range: 50 two-range arrays fill the table
        {"arrays: an entry per index range",
         program("TYPE\n" + numbered(50, "M", " = ARRAY [1..2, 1..3] OF CHAR;\n"), ""),
         program("TYPE\n" + numbered(50, "M", " = ARRAY [1..2, 1..3] OF CHAR;\n") +
                     "X = ARRAY [1..2] OF CHAR;", ""),
         "Arrays table is too small.\n", {}, {},
         [](const CompileResult&) { EXPECT_EQ(arrayCount, 100); }},
        // STRING types have a table of their own, reported under the same name
        {"strings", program("TYPE\n" + numbered(100, "S", " = STRING[9];\n") + "A = ARRAY [1..2] OF CHAR;", ""),
         program("TYPE\n" + numbered(101, "S", " = STRING[1];\n"), ""), "Arrays table is too small.\n", {}, {},
         [](const CompileResult&) {
             EXPECT_EQ(stringCount, 100);
             EXPECT_EQ(arrayCount, 1);
         },
         [] { EXPECT_EQ(stringCount, 100); }},
        // blocks nest down to level 7; error 58 marks each routine whose
        // block lies below level 3, where the instruction set has no opcodes
        // for it: six deep, the blocks at levels 4 to 7
        {"levels: routines", nestedRoutines(6), nestedRoutines(7), "Levels table is too small.\n",
         std::vector<int>(4, 58), std::vector<int>(5, 58),
         [](const CompileResult& r) {
             ASSERT_GE(r.pgm.size(), 15u);
             EXPECT_STREQ(idtbl[113].name, "Q6");
             EXPECT_EQ(idtbl[113].address, 9);
             EXPECT_EQ(r.pgm[9], 118);    // enter at level 7, as the level family gives it
             EXPECT_EQ(r.pgm[14], 115);   // ret of a routine declared at level 6
         }},
        // the k-th RECORD nested in a type of the main program has its
        // fields at level k + 1
        {"levels: records", nestedRecords(6), nestedRecords(7), "Levels table is too small.\n", {}, {},
         [](const CompileResult& r) {
             // the record of records is 2 bytes, as its innermost INTEGER
             EXPECT_EQ(r.pgm, (Bytes{3, 0, 0, 112, 8, 0, 2, 0, 0}));
         }},
        // a record's fields go one level below the block that declares it
        {"levels: a record in the deepest routine", nestedRoutines(5, record), nestedRoutines(6, record),
         "Levels table is too small.\n", std::vector<int>(3, 58), std::vector<int>(4, 58),
         [](const CompileResult&) {
             EXPECT_STREQ(idtbl[idTop].name, "A");
             EXPECT_EQ(idtbl[idTop].level, 7);
         }},
        // one CASE statement holds 100 labels; its table follows the elements
        {"case labels", caseOf(numbered(100, "", ": ;\n")), caseOf(numbered(101, "", ": ;\n")),
         "Case label table is too small.\n", {}, {},
         [](const CompileResult& r) {
             // ldi I; casei with the table address; 100 empty elements, each
             // 62; then the count and (value, element address) for every
             // label; the statement part begins at 8
             Bytes expected = cat({op(91, 8), op(61, 114), Bytes(100, 62), word(100)});
             for (int i = 1; i <= 100; ++i)
                 expected = cat({expected, word(static_cast<uint16_t>(i)), word(static_cast<uint16_t>(14 + i - 1))});
             EXPECT_EQ(hex(statementPart(r.pgm)), hex(expected));
         }},
        // labels of one element count alike
        {"case labels of one element", caseOf(labelList(100) + ": ;\n"),
         caseOf(numbered(100, "", ",\n") + "101: ;\n"), "Case label table is too small.\n", {}, {},
         [](const CompileResult& r) {
             // one element at 14, the table at 15
             Bytes table = word(100);
             for (int k = 1; k <= 100; ++k) table = cat({table, word(static_cast<uint16_t>(k)), word(14)});
             EXPECT_EQ(hex(statementPart(r.pgm)), hex(cat({op(91, 8), op(61, 15), {62}, table})));
         }},
        // the limit is per CASE statement, a nested one included
        {"case labels per statement",
         caseOf(labelList(60) + ": CASE J OF " + labelList(60) + ": END\n"),
         caseOf(labelList(60) + ": CASE J OF " + labelList(101) + ": END\n"),
         "Case label table is too small.\n"},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.what);
        CompileResult fits = compile(l.fits, std::string(l.fitsErrors.size(), '\r'));
        EXPECT_EQ(fits.status, 0);
        EXPECT_EQ(fits.errors, l.fitsErrors);
        EXPECT_TRUE(fits.out.ends_with("\n (EOF)\n"));
        EXPECT_EQ(fits.out.find("too small"), std::string::npos);
        ASSERT_FALSE(fits.pgm.empty());
        if (l.atLimit) l.atLimit(fits);

        CompileResult past = compile(l.past, std::string(l.pastErrors.size(), '\r'), {"T", "LIST"});
        EXPECT_EQ(past.errors, l.pastErrors);
        expectFatal(past, l.message);
        EXPECT_EQ(past.lst.find("idtbl"), std::string::npos);   // no dumps
        if (l.afterStop) l.afterStop();
    }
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
    EXPECT_EQ(full.errors, std::vector<int>{});
    EXPECT_TRUE(full.out.ends_with("Buffer full\n\n (EOF)\n"));
    EXPECT_EQ(full.out.find("Buffer full"), full.out.rfind("Buffer full"));
    EXPECT_EQ(full.keyReads, 1);
    ASSERT_EQ(full.pgm.size(), 60000u);
    EXPECT_EQ(full.pgm.back(), 0);
    EXPECT_EQ(hex(Bytes(full.pgm.end() - 7, full.pgm.end())), "79 8 0 116 1 76 0");

    // one byte more (9 + 7 * 8566 + 6 * 5 = 60001): the halt finds the
    // buffer full and the run stops
    auto past = compile(codeOfSize(8566, 5), "x");
    EXPECT_EQ(past.errors, std::vector<int>{});
    EXPECT_EQ(past.keyReads, 1);
    expectFatal(past, "Buffer full\nBuffer full\n");
}

// lineBuf holds 239 characters and the terminating NUL: a line of 238
// characters and its line end is one read, a line of 239 two.
TEST(limits, lineBuffer) {
    const std::string comment238 = "{" + std::string(236, 'c') + "}";
    const std::string comment239 = "{" + std::string(237, 'c') + "}";
    struct Case {
        std::string line, listed, dots;   // listed: the line in the listing
    } cases[] = {
        {comment238, "     2  " + comment238 + "\n", "..."},
        // the line end comes as a piece of its own, an empty line listed
        {comment239, "     2  " + comment239 + "     2  \n", "...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        auto r = compile("PROGRAM P;\n" + c.line + "\nBEGIN END.\n", "", {"T", "LIST"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lst.substr(0, r.lst.find("array table")),
                  "     0  PROGRAM P;\n" + c.listed + "     2  BEGIN END.\n");
        EXPECT_EQ(r.out, "Compiling T.src\n     1  " + c.dots + "\n (EOF)\n");
    }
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
    EXPECT_EQ(err.errors, std::vector<int>{44});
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
    EXPECT_EQ(fits.errors, std::vector<int>{55});
    EXPECT_EQ(statementPart(fits.pgm), code(stored(255)));

    // one more: error 58 once, the first 255 kept, the rest read to the quote
    auto past = literal(257);
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.errors, (std::vector<int>{55, 58}));
    EXPECT_EQ(statementPart(past.pgm), code(stored(255)));

    // past the limit by doubled quotes, two of them: error 58 once too
    auto quotes = compile("PROGRAM P;\nVAR S: STRING[255];\nBEGIN\nS:='" + text.substr(0, 256) +
                              "''''' END.\n",
                          "\r\r\r");
    EXPECT_EQ(quotes.status, 0);
    EXPECT_EQ(quotes.errors, (std::vector<int>{55, 58}));
    EXPECT_EQ(statementPart(quotes.pgm), code(stored(255)));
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
    EXPECT_EQ(r.errors, std::vector<int>{30});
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
