// pgmdis: the disassembler of object files.
#include "tests/harness.h"
#include "tests/contract.h"

#include "pgmdis/isa.h"
#include "pgmdis/disasm.h"
#include "pgmdis/tool.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pgmc::test;
namespace dis = pgmc::dis;
using dis::ItemKind;

namespace {

// What one item of a disassembly says, for comparisons.
struct Said {
    // The defaulted comparison goes through address, kind, mnemonic and operands. The item's raw
    // bytes are not among them, so a list of these pins the bytes only indirectly, through the
    // address at which the next item begins. Tests that care about the bytes look at the items
    // themselves, at the listing or at coverageProblems.
    unsigned address;
    ItemKind kind;
    std::string mnemonic, operands;
    bool operator==(const Said&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup and prints both sides of a failed
// comparison with it, so it has to stay in the namespace of Said. Address 10 comes out as "000a";
// the kind shows as its number.
std::ostream& operator<<(std::ostream& os, const Said& s) {
    char a[8];
    snprintf(a, sizeof a, "%04x", s.address);
    return os << a << " [" << static_cast<int>(s.kind) << "] " << s.mnemonic << " " << s.operands;
}

// Keeps the order and the number of the items, so index i here and index i in d.items mean the
// same item. The test of the straight-line opcodes relies on that when it takes v.size() - 1 as an
// index into d.items.
std::vector<Said> said(const dis::Disassembly& d) {
    std::vector<Said> v;
    for (const dis::Item& it : d.items) v.push_back({it.address, it.kind, it.mnemonic, it.operands});
    return v;
}

// Matches the address at which an item begins; an address in the middle of an item gives null, as
// does one past the end. The pointer leads into v and dies with it: where a test passes said(d)
// directly, the temporary lives until the end of that full expression, so the result must be used
// there and not kept.
const Said* itemAt(const std::vector<Said>& v, unsigned address) {
    for (const Said& s : v)
        if (s.address == address) return &s;
    return nullptr;
}

// Puts a newline behind each entry, the last one too, so that errors and notes can be streamed
// into a failure message; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

// Looks for a part of an entry, not a whole one, so a test can name the message it is about while
// others stand beside it. An empty list gives false.
bool anyContains(const std::vector<std::string>& v, const std::string& part) {
    for (const std::string& x : v)
        if (x.find(part) != std::string::npos) return true;
    return false;
}

// The smallest main program around one instruction: the entry word 3, the
// empty name list, enter.1 with params 8 and vars 0, the instruction at
// address 8, halt.
Bytes around(const Bytes& instruction) {
    // Words are stored low byte first, so 3, 0 is the entry address 3 and 8, 0 the params word 8.
    // These are eight bytes, 0 to 7, which is why the instruction under test lands at address 8; a
    // change of this prefix moves the address that the callers look up.
    Bytes b{3, 0, 0, 112, 8, 0, 0, 0};
    for (uint8_t x : instruction) b.push_back(x);
    // The path of control needs an end: without this halt, an instruction that goes on to the next
    // one would reach the end of the file, and the disassembly would hold an error instead of the
    // plain result the callers expect.
    b.push_back(0);
    return b;
}

// Builds the expected form of an instruction; entry word, names, constants, data and table parts
// are written out with their own kinds instead. The texts are copied into strings, so a pointer
// from c_str() need last only for the call.
const Said I(unsigned a, const char* m, const char* o = "") { return {a, ItemKind::instruction, m, o}; }

} // namespace

// ---------------------------------------------------------------------------
// The instruction set table

TEST(pgmdisIsa, exactlyTheOpcodesThatAreEmittedAreInstructions) {
    // never emitted: 83, 84, 89, 90, 95, 96, 101, 102, 107, 108, 109, 118 to 255
    std::set<int> unused{83, 84, 89, 90, 95, 96, 101, 102, 107, 108, 109};
    // With the 11 numbers above, these 138 make 149 bytes that are no opcode, which leaves 107
    // that are. A new opcode has to leave this set at the same time as it enters the instruction
    // table.
    for (int op = 118; op < 256; ++op) unused.insert(op);
    // Comparing the two truth values checks both directions at once: no unused number may have an
    // entry, and no used one may lack it. The counter is an int because a uint8_t would wrap from
    // 255 to 0 and the loop would not end.
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(pgmc::instructionInfo(static_cast<uint8_t>(op)) == nullptr, unused.count(op) == 1) << op;
}

// The size counts the opcode byte itself. Three outcomes are kept apart: a positive size, 0 when
// the bytes end too early (no bytes at all included), and -1 when the first byte is no opcode. For
// lits the size hangs on the length byte: 3, 2, 'A', 'B' takes 2 + 2 = 4 bytes, the same without
// 'B' gives 0, and so does a lone 3, whose length byte is missing.
TEST(pgmdisIsa, instructionSizes) {
    struct Case {
        Bytes bytes;
        long size;
    } cases[] = {
        {{0}, 1},             {{1, 0, 0}, 3},       {{1, 0}, 0},          {{3, 2, 'A', 'B'}, 4},
        {{3, 2, 'A'}, 0},     {{3}, 0},             {{3, 0}, 2},          {{8, 1}, 2},
        {{54, 1, 2, 3, 4}, 5}, {{55, 0, 0, 128}, 0}, {{69, 1, 0, 2, 0}, 5}, {{79, 8, 0}, 3},
        {{110, 0, 0, 0}, 4},  {{112, 8, 0, 0, 0}, 5}, {{115, 1, 0}, 3},   {{116, 1}, 2},
        {{117}, 1},           {{109, 0, 0, 0}, -1}, {{200}, -1},          {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pgmc::instructionSize(c.bytes.data(), c.bytes.size()), c.size) << hex(c.bytes);
}

// ---------------------------------------------------------------------------
// Every opcode and operand format, one instruction at address 8 of a main program

TEST(pgmdisInstructions, everyStraightLineOpcodeAndOperandFormat) {
    // Operands are little-endian, and the expected text shows how each is read: 0x34, 0x12 is
    // 0x1234 = 4660, while 0x00, 0x80 is signed and gives -32768; 0x70, 0x11, 0x01, 0x00 is
    // 0x00011170 = 70000. Opcodes that need a target, a stored constant, a table or a frame
    // (jumps, call, CASE, FOR, the ldc loads, enter and ret) do not fit this one-instruction
    // program and are tried in the listing tests.
    struct Case {
        Bytes bytes;
        const char* mnemonic;
        const char* operands;
    } cases[] = {
        {{3, 2, 'A', 'B'}, "lits", "\"AB\""},
        {{3, 0}, "lits", "\"\""},
        {{3, 4, '"', '\\', 7, 200}, "lits", "\"\\\"\\\\\\x07\\xc8\""},
        {{4}, "flt", ""},
        {{5}, "flt2", ""},
        {{6}, "usecon", ""},
        {{7}, "usefile", ""},
        {{8, 0}, "rd", "none"},
        {{8, 1}, "rd", "integer"},
        {{8, 2}, "rd", "real"},
        {{8, 3}, "rd", "boolean"},
        {{8, 4}, "rd", "char"},
        {{8, 5}, "rd", "string"},
        {{9, 6}, "wr", "strlit"},
        {{9, 7}, "wr", "array"},
        {{9, 8}, "wr", "record"},
        {{9, 9}, "wr", "enum"},
        {{9, 10}, "wr", "file"},
        {{9, 11}, "wr", "long"},
        {{9, 12}, "wr", "type 12 (unknown)"},
        {{10, 1}, "wrw", "integer"},
        {{11, 2}, "wrwp", "real"},
        {{12}, "rdln", ""},
        {{13}, "wrln", ""},
        {{14}, "not", ""},
        {{15}, "negi", ""},
        {{16}, "negf", ""},
        {{17}, "eqf", ""}, {{18}, "nef", ""}, {{19}, "ltf", ""}, {{20}, "lef", ""}, {{21}, "gtf", ""}, {{22}, "gef", ""},
        {{23}, "eqi", ""}, {{24}, "nei", ""}, {{25}, "lti", ""}, {{26}, "lei", ""}, {{27}, "gti", ""}, {{28}, "gei", ""},
        {{29}, "eqb", ""}, {{30}, "neb", ""}, {{31}, "ltb", ""}, {{32}, "leb", ""}, {{33}, "gtb", ""}, {{34}, "geb", ""},
        {{35}, "or", ""},
        {{36}, "addi", ""},
        {{37}, "subi", ""},
        {{38}, "addf", ""},
        {{39}, "subf", ""},
        {{40}, "and", ""},
        {{41}, "muli", ""},
        {{42}, "divi", ""},
        {{43}, "modi", ""},
        {{44}, "mulf", ""},
        {{45}, "divf", ""},
        {{46}, "sts", ""},
        {{47}, "stsl", ""},
        {{48}, "eqs", ""},
        {{49}, "nes", ""},
        {{50}, "eqsl", ""},
        {{51}, "nesl", ""},
        {{52, 65}, "pshb", "65 'A'"},
        {{52, 1}, "pshb", "1"},
        {{52, 39}, "pshb", "39 ''''"},
        {{53, 0x34, 0x12}, "pshi", "4660"},
        {{53, 0xff, 0xff}, "pshi", "-1"},
        {{53, 0x00, 0x80}, "pshi", "-32768"},
        {{54, 0x70, 0x11, 0x01, 0x00}, "pshl", "70000"},
        {{54, 0xff, 0xff, 0xff, 0xff}, "pshl", "-1"},
        {{55, 0, 0, 0x80, 0x3f}, "pshf", "1.0"},
        {{55, 0, 0, 0, 0}, "pshf", "0.0"},
        {{55, 0, 0, 0xc0, 0xbf}, "pshf", "-1.5"},
        {{55, 0, 0, 0x20, 0x41}, "pshf", "10.0"},
        {{67, 0}, "sfn", "ABS (0)"},
        {{67, 1}, "sfn", "ABS(real) (1)"},
        {{67, 2}, "sfn", "SQR (2)"},
        {{67, 3}, "sfn", "SQR(real) (3)"},
        {{67, 4}, "sfn", "ODD (4)"},
        {{67, 5}, "sfn", "CHR (5)"},
        {{67, 6}, "sfn", "ORD (6)"},
        {{67, 7}, "sfn", "SUCC (7)"},
        {{67, 8}, "sfn", "SUCC(char/enum) (8)"},
        {{67, 9}, "sfn", "PRED (9)"},
        {{67, 10}, "sfn", "PRED(char/enum) (10)"},
        {{67, 11}, "sfn", "ROUND (11)"},
        {{67, 12}, "sfn", "TRUNC (12)"},
        {{67, 13}, "sfn", "SIN (13)"},
        {{67, 14}, "sfn", "COS (14)"},
        {{67, 15}, "sfn", "ATAN (15)"},
        {{67, 16}, "sfn", "EXP (16)"},
        {{67, 17}, "sfn", "LN (17)"},
        {{67, 18}, "sfn", "SQRT (18)"},
        {{67, 19}, "sfn", "RANDOM (19)"},
        {{67, 20}, "sfn", "EOF (20)"},
        {{67, 21}, "sfn", "PKIMG (21)"},
        {{67, 22}, "sfn", "UPIMG (22)"},
        {{67, 23}, "sfn", "23 (unknown)"},
        {{68, 9}, "sproc", "CIRCLE (9)"},
        {{68, 76}, "sproc", "76 (unknown)"},
        {{68, 0}, "sproc", "0 (unknown)"},
        {{69, 1, 0, 2, 0}, "index", "low 1, size 2"},
        {{69, 0xfe, 0xff, 0x40, 0x01}, "index", "low -2, size 320"},
        {{71}, "ldib", ""},
        {{72}, "ldii", ""},
        {{73}, "ldil", ""},
        {{74}, "ldif", ""},
        {{75}, "stb", ""},
        {{76}, "sti", ""},
        {{77}, "stl", ""},
        {{78}, "stf", ""},
        {{115, 24, 0}, "copy", "24"},
        {{116, 255}, "pshs", "255"},
        {{117}, "iarg", ""},
        // the level families at each of their levels; the word is a frame
        // offset, or the external number for the x forms
        {{79, 8, 0}, "lda.1", "8"},
        {{80, 0, 1}, "lda.2", "256"},
        {{81, 4, 0}, "lda.3", "4"},
        {{82, 2, 0}, "ldxa.1", "2"},
        {{85, 9, 0}, "ldb.1", "9"},
        {{86, 10, 0}, "ldb.2", "10"},
        {{87, 11, 0}, "ldb.3", "11"},
        {{88, 1, 0}, "ldxb.1", "1"},
        {{91, 8, 0}, "ldi.1", "8"},
        {{92, 0, 0}, "ldi.2", "0"},
        {{93, 2, 0}, "ldi.3", "2"},
        {{94, 2, 0}, "ldxi.1", "2"},
        {{97, 12, 0}, "ldl.1", "12"},
        {{98, 2, 0}, "ldl.2", "2"},
        {{99, 6, 0}, "ldl.3", "6"},
        {{100, 0, 0}, "ldxl.1", "0"},
        {{103, 16, 0}, "ldf.1", "16"},
        {{104, 4, 0}, "ldf.2", "4"},
        {{105, 20, 0}, "ldf.3", "20"},
        {{106, 3, 0}, "ldxf.1", "3"},
    };
    // The same checks run for each row. A row that fails an ASSERT ends the whole test, while a
    // failed EXPECT lets the later rows run, so the messages carry the row's bytes to tell which
    // one it was.
    for (const Case& c : cases) {
        Bytes b = around(c.bytes);
        dis::Disassembly d = dis::disassemble(b);
        EXPECT_TRUE(d.ok()) << hex(c.bytes) << "\n" << joined(d.errors);
        // Holds for the rows marked unknown too: an odd type or procedure number, such as wr 12 or
        // sproc 0, shows up in the operands alone and counts neither as an error nor as a note.
        EXPECT_TRUE(d.notes.empty()) << hex(c.bytes) << "\n" << joined(d.notes);
        std::vector<Said> v = said(d);
        const Said* s = itemAt(v, 8);
        // Has to be an ASSERT, as the next line dereferences the pointer.
        ASSERT_NE(s, nullptr) << hex(c.bytes);
        EXPECT_EQ(*s, I(8, c.mnemonic, c.operands)) << hex(c.bytes);
        // The last item is the closing halt with its single byte, so the instruction before it has
        // not taken that byte as an operand.
        EXPECT_EQ(d.items[v.size() - 1].bytes, Bytes{0});
        // Checks that the instruction took exactly its own bytes. For pshl with its four operand
        // bytes the halt must stand at 8 + 5 = 13; an operand read one byte too short or too long
        // would move it or swallow it.
        EXPECT_EQ(*itemAt(v, static_cast<unsigned>(8 + c.bytes.size())), I(static_cast<unsigned>(8 + c.bytes.size()), "halt"))
            << hex(c.bytes);
        EXPECT_EQ(v.size(), 5u) << hex(c.bytes);   // entry, endnames, enter, the instruction, halt
    }
}

TEST(pgmdisInstructions, standardProcedureNamesByNumber) {
    // numbers 1 to 81; 76 and 77 belong to no procedure
    const char* names[81] = {};
    // Procedures are numbered from 1 and the array from 0, so number 9 goes to index 8. Other
    // kinds are passed over because functions have numbers of their own: sfn 9 is PRED, but sproc
    // 9 is CIRCLE. Numbers that no name claims stay null. The array has room for 1 to 81, so a
    // procedure with a higher number needs a longer array and a longer loop below.
    for (const StandardName& s : standardNames)
        if (s.kind == pgmc::ik_procedure) names[s.address - 1] = s.name;
    for (int n = 1; n <= 81; ++n) {
        dis::Disassembly d = dis::disassemble(around({68, static_cast<uint8_t>(n)}));
        const char* name = names[n - 1];
        // Number 9 gives "CIRCLE (9)"; number 76, whose slot stayed null, gives "76 (unknown)".
        std::string expected = name ? std::string(name) + " (" + std::to_string(n) + ")" : std::to_string(n) + " (unknown)";
        EXPECT_EQ(*itemAt(said(d), 8), I(8, "sproc", expected.c_str()));
    }
    // The first number past the last procedure must come out as unknown as well, which tests the
    // upper limit of the lookup.
    EXPECT_EQ(*itemAt(said(dis::disassemble(around({68, 82}))), 8), I(8, "sproc", "82 (unknown)"));
}

// ---------------------------------------------------------------------------
// Control flow, routines, CASE tables, names, constants and data

// Where the C++ library has no float to_chars (the WebAssembly build's),
// REALs are written by the fallback: it must give what to_chars gives, in
// both forms, at the switch between them and at the ends of the range.
TEST(pgmdisInstructions, realsWithoutToCharsAsToCharsWritesThem) {
    // This overload of to_chars writes the shortest text that reads back as the same float. It
    // puts no 0 byte at the end, so the string is cut at the pointer it returns.
    auto expected = [](float f) {
        char b[64];
        auto r = std::to_chars(b, b + sizeof b, f);
        return std::string(b, r.ptr);
    };
    // The plain form wins when it is no longer than the exponent form: 30000 has five characters
    // either way and stays "30000", while 100000 has six against the five of "1e+05". At the small
    // end 0.001 ties with "1e-03" and stays plain, and 0.0001 becomes "1e-04". The other values
    // include the largest float, the smallest normal one, the smallest above zero, and a zero of
    // either sign.
    const float table[] = {0.5f, 1.5f, -2.25f, 0.1f, 1e-4f, 1.5e-5f, 0.001f, 3000.0f, 30000.0f, 1e5f,
                           123456.0f, 1234567.0f, 16777216.0f, 123456780000.0f, 1e10f, 3.4028235e38f,
                           1.17549435e-38f, 1e-45f, 0.0f, -0.0f, 1.0f / 3.0f};
    for (float f : table) EXPECT_EQ(dis::shortestFloatText(f), expected(f)) << expected(f);
    // Infinity and a quiet NaN, each with both signs, given as bit patterns so that the sign of
    // the NaN is certain. The texts are compared and not the values, since a NaN is unequal even
    // to itself.
    uint32_t specials[] = {0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00000u};
    for (uint32_t bits : specials) {
        float f;
        memcpy(&f, &bits, sizeof f);
        EXPECT_EQ(dis::shortestFloatText(f), expected(f));
    }
    // The fixed seed gives the same patterns in each run, so a failure can be repeated. Drawing
    // the bits instead of the value spreads the tries over the whole range of exponents, from the
    // tiniest floats to the largest.
    std::mt19937 random(24);
    int wrong = 0;
    // Stops after five differences, so that a broken fallback gives a short report and not up to
    // 200000 failures.
    for (int i = 0; i < 200000 && wrong < 5; ++i) {
        uint32_t bits = random();
        float f;
        memcpy(&f, &bits, sizeof f);
        // NaNs with all sorts of payload bits turn up among random patterns; two of them have been
        // compared above, so they are left out here.
        if (std::isnan(f)) continue;
        std::string got = dis::shortestFloatText(f);
        if (got != expected(f)) {
            ++wrong;
            ADD_FAILURE() << "bits " << bits << ": " << got << " instead of " << expected(f);
        }
    }
}

// Pins the whole layout: the address in four hex digits, the bytes in a column as wide as eight of
// them, then mnemonic and operands. Other tests search for parts of listings with exactly this
// spacing, so a change of a column width has to be made in all of them.
TEST(pgmdisListing, smallestProgramLayout) {
    // PROGRAM P; BEGIN END.
    dis::Disassembly d = dis::disassemble({3, 0, 0, 112, 8, 0, 0, 0, 0});
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(dis::formatListing(d),
              "0000  03 00                    entry    0x0003\n"
              "0002  00                       endnames\n"
              "\n"
              "; main program 0x0003\n"
              "0003  70 08 00 00 00           enter.1  params 8, vars 0\n"
              "0008  00                       halt\n");
    // With a title the listing starts with a line about the file and a blank line. The 20
    // characters are the 16 of "; P.pgm: 9 bytes", two newlines and the first two digits of the
    // first address.
    EXPECT_EQ(dis::formatListing(d, "P.pgm").substr(0, 20), "; P.pgm: 9 bytes\n\n00");
}

// The instruction has 2 + 10 = 12 bytes. The first line takes eight of them (opcode, length and
// "SCORES"), and ".DAT" goes on a line of its own that has an address, 8 + 8 = 0x10, but no
// mnemonic. The halt then follows at 8 + 12 = 0x14.
TEST(pgmdisListing, longItemsGoOnInLinesOfBytes) {
    Bytes lits{3, 10};
    for (char ch : std::string("SCORES.DAT")) lits.push_back(static_cast<uint8_t>(ch));
    dis::Disassembly d = dis::disassemble(around(lits));
    ASSERT_TRUE(d.ok());
    std::string l = dis::formatListing(d);
    EXPECT_NE(l.find("0008  03 0a 53 43 4f 52 45 53  lits     \"SCORES.DAT\"\n"
                     "0010  2e 44 41 54\n"
                     "0014  00                       halt\n"),
              std::string::npos)
        << l;
}

TEST(pgmdisListing, routinesCaseTablesNamesConstantsAndData) {
    // EXTERN names AB and C; a stored word constant; Q (level 2) with R
    // (level 3) nested in it; U (level 2), which nothing calls; the main
    // program calls Q, loads the constant and an external, runs a CASE whose
    // second element jumps over two bytes of data, and a FOR loop.
    Bytes b{
        0x2e, 0x00,                         // 0000 entry
        'A', 'B', 0, 'C', 0, 0,             // 0002 names, 0007 end of names
        0x00, 0x01,                         // 0008 constant 256
        0, 0,                               // 000a the 0 bytes of Q's and R's blocks
        114, 8, 0, 0, 0,                    // 000c R: enter.3
        92, 8, 0,                           // 0011 ldi.2 8
        111, 0, 0, 0,                       // 0014 ret.3
        113, 8, 0, 2, 0,                    // 0018 Q: enter.2
        70, 0x0c, 0,                        // 001d call R
        110, 0, 0, 0,                       // 0020 ret.2
        0,                                  // 0024 the 0 byte of U's block
        113, 8, 0, 0, 0,                    // 0025 U: enter.2
        110, 0, 0, 0,                       // 002a ret.2
        112, 8, 0, 4, 0,                    // 002e main: enter.1
        70, 0x18, 0,                        // 0033 call Q
        94, 1, 0,                           // 0036 ldxi.1 1
        57, 0x08, 0,                        // 0039 ldci 0x0008
        36,                                 // 003c addi
        61, 0x49, 0,                        // 003d casei 0x0049
        116, 1,                             // 0040 pshs 1
        62,                                 // 0042 endcase
        1, 0x48, 0,                         // 0043 jmp 0x0048
        0xaa, 0xbb,                         // 0046 data
        62,                                 // 0048 endcase
        2, 0,                               // 0049 table: 2 labels
        5, 0, 0x40, 0,                      // 004b 5 -> 0x0040
        0xfd, 0xff, 0x43, 0,                // 004f -3 -> 0x0043
        79, 8, 0,                           // 0053 lda.1 8
        116, 1,                             // 0056 pshs 1
        116, 3,                             // 0058 pshs 3
        63, 0x61, 0,                        // 005a forup 0x0061
        13,                                 // 005d wrln
        64, 0x5d, 0,                        // 005e nextup 0x005d
        0,                                  // 0061 halt
    };
    // Jumps, calls, constants and tables in the array hold absolute addresses written by hand.
    // This check notices a byte added or lost before the wrong targets give failures that are much
    // harder to read; whoever inserts an instruction must shift the addresses behind it.
    ASSERT_EQ(b.size(), 0x62u);
    dis::Disassembly d = dis::disassemble(b);
    ASSERT_TRUE(d.ok()) << joined(d.errors);
    EXPECT_TRUE(d.notes.empty()) << joined(d.notes);
    EXPECT_TRUE(dis::coverageProblems(d, b).empty());
    // The table at 0x49 is a count word followed by four bytes for each label, the value and the
    // element's address, so it ends at 0x49 + 2 + 2 * 4 = 0x53, where the code goes on. The label
    // bytes 0xfd, 0xff are signed and give -3. U at 0x25 is listed as code though nothing calls
    // it, whereas the single 0 byte before it and the two bytes behind the jmp belong to no path
    // and are data.
    std::vector<Said> expected{
        {0x00, ItemKind::entryWord, "entry", "0x002e"},
        {0x02, ItemKind::name, "name", "\"AB\""},
        {0x05, ItemKind::name, "name", "\"C\""},
        {0x07, ItemKind::endNames, "endnames", ""},
        {0x08, ItemKind::constant, "const", "word 256"},
        {0x0a, ItemKind::data, "db", "0, 0"},
        I(0x0c, "enter.3", "params 8, vars 0"),
        I(0x11, "ldi.2", "8"),
        I(0x14, "ret.3", "result 0, args 0"),
        I(0x18, "enter.2", "params 8, vars 2"),
        I(0x1d, "call", "0x000c"),
        I(0x20, "ret.2", "result 0, args 0"),
        {0x24, ItemKind::data, "db", "0"},
        I(0x25, "enter.2", "params 8, vars 0"),
        I(0x2a, "ret.2", "result 0, args 0"),
        I(0x2e, "enter.1", "params 8, vars 4"),
        I(0x33, "call", "0x0018"),
        I(0x36, "ldxi.1", "1"),
        I(0x39, "ldci", "0x0008 = 256"),
        I(0x3c, "addi"),
        I(0x3d, "casei", "0x0049"),
        I(0x40, "pshs", "1"),
        I(0x42, "endcase"),
        I(0x43, "jmp", "0x0048"),
        {0x46, ItemKind::data, "db", "170, 187"},
        I(0x48, "endcase"),
        {0x49, ItemKind::caseCount, "table", "2 labels"},
        {0x4b, ItemKind::caseLabel, "label", "5 -> 0x0040"},
        {0x4f, ItemKind::caseLabel, "label", "-3 -> 0x0043"},
        I(0x53, "lda.1", "8"),
        I(0x56, "pshs", "1"),
        I(0x58, "pshs", "3"),
        I(0x5a, "forup", "0x0061"),
        I(0x5d, "wrln"),
        I(0x5e, "nextup", "0x005d"),
        I(0x61, "halt"),
    };
    EXPECT_EQ(said(d), expected);

    // Must be an ASSERT: the loop below indexes four routines.
    ASSERT_EQ(d.routines.size(), 4u);
    struct R {
        unsigned entry;
        int level;
        bool main, called;
    } routines[] = {{0x0c, 3, false, true}, {0x18, 2, false, true}, {0x25, 2, false, false}, {0x2e, 1, true, false}};
    // The routines come in the order of their addresses, not in that of the calls. The level
    // follows the enter opcode: 112 is level 1, 113 level 2 and 114 level 3. The main program
    // counts as not called, which is why other tests leave it out when they count uncalled
    // routines.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.routines[i].entry, routines[i].entry) << i;
        EXPECT_EQ(d.routines[i].level, routines[i].level) << i;
        EXPECT_EQ(d.routines[i].main, routines[i].main) << i;
        EXPECT_EQ(d.routines[i].called, routines[i].called) << i;
    }

    // headings before each routine, blank lines before data that follows code
    std::string l = dis::formatListing(d);
    // The loaded constant and the unloaded bytes behind it are separate items, and a blank line
    // parts them even though no code stands between them.
    EXPECT_NE(l.find("0008  00 01                    const    word 256\n"
                     "\n"
                     "000a  00 00                    db       0, 0\n"
                     "\n"
                     "; routine 0x000c (level 3)\n"
                     "000c  72 08 00 00 00           enter.3  params 8, vars 0\n"),
              std::string::npos)
        << l;
    // A routine found by its own shape, not through a call, is marked in its heading; the 0 byte
    // of its block stays outside, before the heading.
    EXPECT_NE(l.find("0020  6e 00 00 00              ret.2    result 0, args 0\n"
                     "\n"
                     "0024  00                       db       0\n"
                     "\n"
                     "; routine 0x0025 (level 2, never called)\n"),
              std::string::npos)
        << l;
    // The main program's heading names its address but neither a level nor a remark that nothing
    // calls it.
    EXPECT_NE(l.find("002a  6e 00 00 00              ret.2    result 0, args 0\n"
                     "\n"
                     "; main program 0x002e\n"),
              std::string::npos)
        << l;
    // The blank line comes where data begins behind code. Where the code goes on at 0x0048 there
    // is none, and a CASE table follows its last endcase directly.
    EXPECT_NE(l.find("0043  01 48 00                 jmp      0x0048\n"
                     "\n"
                     "0046  aa bb                    db       170, 187\n"
                     "0048  3e                       endcase\n"
                     "0049  02 00                    table    2 labels\n"
                     "004b  05 00 40 00              label    5 -> 0x0040\n"),
              std::string::npos)
        << l;
}

TEST(pgmdisListing, constantsAndConditionalJumps) {
    // jpf goes on at its target and with the next instruction; ldcb, ldci,
    // ldcl and ldcf each claim their constant
    Bytes b{
        0x0f, 0x00,                                  // 0000 entry
        0,                                           // 0002 end of names
        0x41,                                        // 0003 byte 'A'
        0xff, 0xff,                                  // 0004 word -1
        0x70, 0x11, 0x01, 0x00,                      // 0006 long 70000
        0x00, 0x00, 0xc0, 0x3f,                      // 000a real 1.5
        0x99,                                        // 000e not loaded: data
        112, 8, 0, 1, 0,                             // 000f enter.1
        56, 3, 0,                                    // 0014 ldcb 0x0003
        2, 0x1d, 0,                                  // 0017 jpf 0x001d
        57, 4, 0,                                    // 001a ldci 0x0004
        58, 6, 0,                                    // 001d ldcl 0x0006
        59, 10, 0,                                   // 0020 ldcf 0x000a
        56, 3, 0,                                    // 0023 ldcb 0x0003 again
        0,                                           // 0026 halt
    };
    dis::Disassembly d = dis::disassemble(b);
    ASSERT_TRUE(d.ok()) << joined(d.errors);
    // A stored constant has no type of its own; the instruction that loads it decides how many
    // bytes it claims and how they read: ldcb one, ldci two, ldcl and ldcf four. The second ldcb
    // of 0x0003 names the same byte in the same way and is no overlap. The ldci at 0x1a can be
    // reached only by falling through the jpf before it, so its word at 0x0004 would turn into
    // data if the jump's target alone were followed.
    std::vector<Said> expected{
        {0x00, ItemKind::entryWord, "entry", "0x000f"},
        {0x02, ItemKind::endNames, "endnames", ""},
        {0x03, ItemKind::constant, "const", "byte 65 'A'"},
        {0x04, ItemKind::constant, "const", "word -1"},
        {0x06, ItemKind::constant, "const", "long 70000"},
        {0x0a, ItemKind::constant, "const", "real 1.5"},
        {0x0e, ItemKind::data, "db", "153"},
        I(0x0f, "enter.1", "params 8, vars 1"),
        I(0x14, "ldcb", "0x0003 = 65 'A'"),
        I(0x17, "jpf", "0x001d"),
        I(0x1a, "ldci", "0x0004 = -1"),
        I(0x1d, "ldcl", "0x0006 = 70000"),
        I(0x20, "ldcf", "0x000a = 1.5"),
        I(0x23, "ldcb", "0x0003 = 65 'A'"),
        I(0x26, "halt"),
    };
    EXPECT_EQ(said(d), expected);
}

TEST(pgmdisListing, jumpsStopAPathAndLoopsGoBack) {
    // WHILE B DO X := 1 and a REPEAT with a FOR DOWNTO in it; the byte after
    // the final jmp of a path belongs to no path
    Bytes b{
        3, 0, 0,
        112, 8, 0, 3, 0,              // 0003 enter.1
        85, 8, 0,                     // 0008 ldb.1 8
        2, 0x17, 0,                   // 000b jpf 0x0017
        79, 9, 0,                     // 000e lda.1 9
        116, 1,                       // 0011 pshs 1
        76,                           // 0013 sti
        1, 0x08, 0,                   // 0014 jmp 0x0008
        79, 9, 0,                     // 0017 lda.1 9
        116, 5,                       // 001a pshs 5
        116, 1,                       // 001c pshs 1
        65, 0x25, 0,                  // 001e fordn 0x0025
        13,                           // 0021 wrln
        66, 0x21, 0,                  // 0022 nextdn 0x0021
        85, 8, 0,                     // 0025 ldb.1 8
        2, 0x17, 0,                   // 0028 jpf 0x0017
        1, 0x2f, 0,                   // 002b jmp 0x002f
        0x77,                         // 002e reached by no path
        0,                            // 002f halt
    };
    // Three instructions lead back to code already read: the jmp to 0x0008, the jpf to 0x0017 and
    // the nextdn to 0x0021. Following them must come to an end and must not list that code a
    // second time.
    dis::Disassembly d = dis::disassemble(b);
    ASSERT_TRUE(d.ok()) << joined(d.errors);
    std::vector<Said> v = said(d);
    EXPECT_EQ(*itemAt(v, 0x0b), I(0x0b, "jpf", "0x0017"));
    EXPECT_EQ(*itemAt(v, 0x14), I(0x14, "jmp", "0x0008"));
    EXPECT_EQ(*itemAt(v, 0x17), I(0x17, "lda.1", "9"));
    EXPECT_EQ(*itemAt(v, 0x1e), I(0x1e, "fordn", "0x0025"));
    EXPECT_EQ(*itemAt(v, 0x22), I(0x22, "nextdn", "0x0021"));
    // The jmp at 0x2b goes to 0x2f and does not fall through, so the byte 0x77 = 119 is shown as
    // data. Were it on a path it would be an error, since 119 is no opcode.
    EXPECT_EQ(*itemAt(v, 0x2e), (Said{0x2e, ItemKind::data, "db", "119"}));
    EXPECT_EQ(*itemAt(v, 0x2f), I(0x2f, "halt"));
    // The count makes up for the few addresses looked at above: entry word, end of names, 17
    // instructions and one data item. An instruction split, dropped or listed twice changes it.
    EXPECT_EQ(v.size(), 20u);
}

TEST(pgmdisListing, caseTablesOnByteSelectorsNestedAndEmpty) {
    // CASE C OF 'A': CASE I OF END; 'B', 'C': ; END with C a CHAR
    Bytes b{
        3, 0, 0,
        112, 8, 0, 3, 0,              // 0003 enter.1
        85, 8, 0,                     // 0008 ldb.1 8
        60, 0x1a, 0,                  // 000b caseb 0x001a
        91, 9, 0,                     // 000e ldi.1 9
        61, 0x14, 0,                  // 0011 casei 0x0014
        0, 0,                         // 0014 table: no labels
        62,                           // 0016 endcase (of 'A')
        0xee,                         // 0017 an element no label selects
        62,                           // 0018 endcase
        62,                           // 0019 endcase (of 'B', 'C')
        3, 0,                         // 001a table: 3 labels
        65, 0, 0x0e, 0,               // 001c 'A' -> 0x000e
        66, 0, 0x19, 0,               // 0020 'B' -> 0x0019
        67, 0, 0x19, 0,               // 0024 'C' -> 0x0019
        0,                            // 0028 halt
    };
    dis::Disassembly d = dis::disassemble(b);
    ASSERT_TRUE(d.ok()) << joined(d.errors);
    // Labels take a word each even when caseb tests a byte; the selector decides that they are
    // shown with their characters. The empty inner table is just its count word, so the code goes
    // on at 0x14 + 2 = 0x16, and the outer one ends at 0x1a + 2 + 3 * 4 = 0x28. No label leads to
    // 0x17, so that byte and the endcase behind it are one data item, 238 and 62, while the next
    // endcase is code because 'B' and 'C' lead there.
    std::vector<Said> expected{
        {0x00, ItemKind::entryWord, "entry", "0x0003"},
        {0x02, ItemKind::endNames, "endnames", ""},
        I(0x03, "enter.1", "params 8, vars 3"),
        I(0x08, "ldb.1", "8"),
        I(0x0b, "caseb", "0x001a"),
        I(0x0e, "ldi.1", "9"),
        I(0x11, "casei", "0x0014"),
        {0x14, ItemKind::caseCount, "table", "0 labels"},
        I(0x16, "endcase"),
        {0x17, ItemKind::data, "db", "238, 62"},
        I(0x19, "endcase"),
        {0x1a, ItemKind::caseCount, "table", "3 labels"},
        {0x1c, ItemKind::caseLabel, "label", "65 'A' -> 0x000e"},
        {0x20, ItemKind::caseLabel, "label", "66 'B' -> 0x0019"},
        {0x24, ItemKind::caseLabel, "label", "67 'C' -> 0x0019"},
        I(0x28, "halt"),
    };
    EXPECT_EQ(said(d), expected);
}

TEST(pgmdisListing, dataThatLooksLikeARoutineIsNotTakenForOne) {
    // an enter.2 among data whose code would end in halt, run into the
    // main program, or hold a frame of fewer than 8 bytes stays data
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"ends in halt", {9, 0, 0, 113, 8, 0, 0, 0, 0, 112, 8, 0, 0, 0, 0}},
        {"runs into the main program", {8, 0, 0, 113, 8, 0, 0, 0, 112, 8, 0, 0, 0, 0}},
        {"frame below 8 bytes", {12, 0, 0, 113, 4, 0, 0, 0, 110, 0, 0, 0, 112, 8, 0, 0, 0, 0}},
        {"no opcode in it", {12, 0, 0, 113, 8, 0, 0, 0, 200, 0, 0, 0, 112, 8, 0, 0, 0, 0}},
    };
    // In all four objects the would-be routine stands at address 3 and the main program behind it,
    // at 9, 8, 12 and 12. Each breaks a different condition: a routine has to end in ret and not
    // in halt, must not run on into other code, needs a params word of at least 8, and may hold
    // opcodes only. The file as a whole is still well formed, hence the ASSERT on ok().
    for (const Case& c : cases) {
        dis::Disassembly d = dis::disassemble(c.bytes);
        ASSERT_TRUE(d.ok()) << c.what << "\n" << joined(d.errors);
        EXPECT_EQ(d.routines.size(), 1u) << c.what;
        // Index 2 is the item at address 3, behind the entry word and the end of the name list.
        EXPECT_EQ(said(d)[2].kind, ItemKind::data) << c.what;
        EXPECT_TRUE(dis::coverageProblems(d, c.bytes).empty()) << c.what;
    }
}

TEST(pgmdisListing, oddCallTargetsAreNoted) {
    // a call whose target is no enter instruction; an entry address that
    // holds enter.2
    dis::Disassembly d = dis::disassemble({3, 0, 0, 112, 8, 0, 0, 0, 70, 11, 0, 13, 0});
    // Notes are kept apart from errors: control can still be followed, so the object counts as
    // well formed. In this one the call at 8 leads to 11, the wrln right behind it, which is thus
    // both the target of the call and the next instruction.
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(anyContains(d.notes, "0x000b: a call reaches wrln, not the enter of a routine")) << joined(d.notes);
    d = dis::disassemble({3, 0, 0, 113, 8, 0, 0, 0, 0});
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(anyContains(d.notes, "0x0003: the entry address holds enter.2, not enter.1")) << joined(d.notes);
    // In the listing a note is a comment line with its own prefix, as an error is with "; error:
    // ".
    EXPECT_NE(dis::formatListing(d).find("; note: 0x0003: the entry address holds enter.2"), std::string::npos);
}

TEST(pgmdisListing, rawDumpReadsEveryByteInTurn) {
    // the name list is read as instructions too
    Bytes b{4, 0, 'A', 0, 112, 8, 0, 0, 0, 200, 201, 0};
    dis::Disassembly d = dis::rawDisassemble(b);
    // 0x41 'A' is fordn with the word 0x7000: the bytes 0, 112 follow it;
    // then 8 0 is rd none, 0 0 halt halt, 200 201 no opcodes, 0 halt
    std::vector<Said> want{
        {0x00, ItemKind::entryWord, "entry", "0x0004"},
        I(0x02, "fordn", "0x7000"),
        I(0x05, "rd", "none"),
        I(0x07, "halt"),
        I(0x08, "halt"),
        {0x09, ItemKind::data, "db", "200, 201"},
        I(0x0b, "halt"),
    };
    // No path is followed here, so the reading falls out of step with the real code: the fordn at
    // 2 takes the end of the name list and the opcode of the enter.1 at 4 as its operand. The
    // entry address is shown but has no influence on where instructions begin.
    EXPECT_EQ(said(d), want);
    EXPECT_TRUE(dis::coverageProblems(d, b).empty());
    // one line after the other, no headings or blank lines
    std::string l = dis::formatListing(d);
    EXPECT_EQ(l.find("\n\n"), std::string::npos) << l;
    EXPECT_EQ(l.find(';'), std::string::npos) << l;
    // a run of more than 8 bytes that are no instructions goes into lines of 8
    Bytes junk(2, 0);
    // Eleven bytes of 250, which is no opcode, behind an entry word of 0: they split into one item
    // of 8 and one of 3, which makes three items with the entry word.
    junk.insert(junk.end(), 11, 250);
    d = dis::rawDisassemble(junk);
    ASSERT_EQ(d.items.size(), 3u);
    EXPECT_EQ(d.items[1].bytes.size(), 8u);
    EXPECT_EQ(d.items[2].bytes.size(), 3u);
    // An empty file gives an empty dump here, while the disassembly that follows control reports
    // it as too short for the entry word.
    EXPECT_TRUE(dis::rawDisassemble({}).items.empty());
    // an instruction cut off by the end of the file is data
    EXPECT_EQ(said(dis::rawDisassemble({3, 0, 79, 200})),
              (std::vector<Said>{{0, ItemKind::entryWord, "entry", "0x0003"}, {2, ItemKind::data, "db", "79, 200"}}));
    // One byte is not enough for the entry word and is shown as data.
    EXPECT_EQ(said(dis::rawDisassemble({200})), (std::vector<Said>{{0, ItemKind::data, "db", "200"}}));
}

// A routine no call reaches is recognised by its enter instruction when all
// its paths end in ret without joining code outside it: a jump back to its
// own enter instruction stays inside, a jump into the main program does not
// (its bytes are then data).
TEST(pgmdisListing, uncalledRoutinesByTheirPaths) {
    // 3: enter.2; 8: pshb 1; 10: jpf 16; 13: jmp TARGET; 16: ret.2;
    // 20: the main program's enter.1; 25: halt
    auto object = [](uint8_t target) {
        // The parameter is the low byte of the jmp's target, the high byte being 0, so targets up
        // to 255 can be tried. The jpf to 16 keeps the ret reachable whatever the target is, so
        // the two objects differ in nothing but where the jmp leads.
        return Bytes{20, 0, 0, 113, 8, 0, 0, 0, 52, 1, 2, 16, 0, 1, target, 0, 110, 0, 0, 0,
                     112, 8, 0, 0, 0, 0};
    };
    // The jmp goes back to the enter.2 at 3, which is part of the routine itself: both paths stay
    // inside, and the one that leaves does so through ret.2.
    dis::Disassembly loop = dis::disassemble(object(3));
    EXPECT_TRUE(loop.ok()) << joined(loop.errors);
    std::string l = dis::formatListing(loop);
    EXPECT_NE(l.find("; routine 0x0003 (level 2, never called)\n"
                     "0003  71 08 00 00 00           enter.2  params 8, vars 0\n"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("000d  01 03 00                 jmp      0x0003\n"), std::string::npos) << l;

    // Now one path runs into the enter.1 at 20. That is enough to refuse the whole routine, even
    // though its other path still ends in ret.2.
    dis::Disassembly joins = dis::disassemble(object(20));
    EXPECT_TRUE(joins.ok()) << joined(joins.errors);
    l = dis::formatListing(joins);
    EXPECT_EQ(l.find("; routine 0x0003"), std::string::npos) << l;
    // The 17 bytes from 3 to 19 are now data, and this is the first line of eight: the former
    // enter.2, the pshb and the opcode of the jpf.
    EXPECT_NE(l.find("0003  71 08 00 00 00 34 01 02  db       113, 8, 0, 0, 0, 52, 1, 2\n"), std::string::npos)
        << l;
    EXPECT_TRUE(dis::coverageProblems(joins, object(20)).empty());
}

// An external name shows its printable characters as they are, up to "~",
// and the others as hexadecimal escapes.
TEST(pgmdisListing, externalNamesQuoted) {
    // the name "~" 127 " ", its 0 byte, the end of the list; enter.1 at 6; halt
    const Bytes b{7, 0, '~', 127, ' ', 0, 0, 112, 8, 0, 0, 0, 0};
    // The characters sit at the edges of the printable range: space is 32, "~" is 126, and 127 is
    // the first one above. The name with its 0 byte takes addresses 2 to 5 and the list ends at 6,
    // so the code begins at 7, as the entry word says.
    dis::Disassembly d = dis::disassemble(b);
    EXPECT_TRUE(d.ok()) << joined(d.errors);
    std::vector<Said> v = said(d);
    ASSERT_NE(itemAt(v, 2), nullptr);
    EXPECT_EQ(*itemAt(v, 2), (Said{2, ItemKind::name, "name", "\"~\\x7f \""}));
}

// Two CASE instructions may share one table: it is read once.
TEST(pgmdisListing, aSharedCaseTable) {
    // 3: enter.1; 8: pshb 1; 10: jpf 16; 13: caseb 22; 16: pshb 2;
    // 18: caseb 22; 21: endcase; 22: the table, one label 5 -> 21; 28: halt
    const Bytes b{3, 0, 0, 112, 8, 0, 0, 0, 52, 1, 2, 16, 0, 60, 22, 0, 52, 2, 60, 22, 0,
                  62, 1, 0, 5, 0, 21, 0, 0};
    // Both branches reach a caseb with table 22, so the table is met twice. It takes 2 + 4 = 6
    // bytes, and the code goes on at 28 for both.
    dis::Disassembly d = dis::disassemble(b);
    EXPECT_TRUE(d.ok()) << joined(d.errors);
    std::vector<Said> v = said(d);
    ASSERT_NE(itemAt(v, 22), nullptr);
    EXPECT_EQ(*itemAt(v, 22), (Said{22, ItemKind::caseCount, "table", "1 label"}));
    // Though caseb tests a byte, the label stands without a character because 5 is not a printable
    // one; the element address 21 shows as 0x0015.
    EXPECT_EQ(*itemAt(v, 24), (Said{24, ItemKind::caseLabel, "label", "5 -> 0x0015"}));
    EXPECT_EQ(*itemAt(v, 28), I(28, "halt"));
    // Reading the table a second time as new items would claim the bytes 22 to 27 twice, which
    // this check reports.
    EXPECT_TRUE(dis::coverageProblems(d, b).empty());
}

// ---------------------------------------------------------------------------
// Malformed and truncated object files

TEST(pgmdisMalformed, clearErrorsAndStillEveryByteShown) {
    // The expected text must be the start of the first error line, so where a case can be objected
    // to in more than one way the order of the checks counts too. A constant has to lie in the
    // file with all its bytes: the ldcl of 0x0005 needs 5 to 8, but that file ends at 6. In the
    // case with two loads of 0x0003, ldci has claimed two bytes there, so the four of ldcl do not
    // fit that claim.
    struct Case {
        Bytes bytes;
        const char* error;
    } cases[] = {
        {{}, "0x0000: the file is too short for the entry word (0 bytes)"},
        {{3}, "0x0000: the file is too short for the entry word (1 bytes)"},
        {{3, 0}, "0x0002: the external-name list runs past the end of the file"},
        {{5, 0, 'A', 'B'}, "0x0002: the external-name list runs past the end of the file"},
        {{3, 0, 0}, "0x0000: the entry address 0x0003 lies outside the file"},
        {{3, 0, 0, 112, 8, 0, 0}, "0x0003: enter.1 runs past the end of the file"},
        {{3, 0, 0, 112, 8, 0, 0, 0}, "0x0008: control runs past the end of the file"},
        {{3, 0, 0, 1, 0x10, 0}, "0x0003: jmp target 0x0010 lies outside the file"},
        // the first address past the end lies outside too
        {{3, 0, 0, 1, 6, 0}, "0x0003: jmp target 0x0006 lies outside the file"},
        {{3, 0, 0, 70, 0x10, 0, 0}, "0x0003: call target 0x0010 lies outside the file"},
        {{3, 0, 0, 200}, "0x0003: byte 200 on a path of control is no opcode"},
        {{3, 0, 0, 109, 0, 0, 0}, "0x0003: byte 109 on a path of control is no opcode"},
        {{3, 0, 0, 1, 4, 0}, "0x0004: control reaches the middle of jmp at 0x0003"},
        {{3, 0, 0, 1, 0, 0}, "0x0000: control reaches the entry word"},
        {{3, 0, 0, 1, 1, 0}, "0x0001: control reaches the middle of the entry word"},
        {{5, 0, 'A', 0, 0, 70, 2, 0, 0}, "0x0002: control reaches the external name at 0x0002"},
        {{5, 0, 'A', 0, 0, 1, 4, 0}, "0x0004: control reaches the end of the name list at 0x0004"},
        {{3, 0, 0, 3, 5, 'A'}, "0x0003: lits runs past the end of the file"},
        {{3, 0, 0, 61, 0x20, 0}, "0x0003: casei table 0x0020 lies outside the file"},
        {{3, 0, 0, 61, 6, 0, 5, 0, 0}, "0x0006: the CASE table of 5 labels runs past the end of the file"},
        {{3, 0, 0, 61, 6, 0, 1, 0, 1, 0, 0x40, 0, 0}, "0x0008: the element address 0x0040 lies outside the file"},
        {{3, 0, 0, 61, 6, 0, 0, 0}, "0x0006: no code follows the CASE table"},
        {{3, 0, 0, 53, 0, 0, 61, 4, 0, 0}, "0x0004: the CASE table of casei at 0x0006 overlaps pshi at 0x0003"},
        // a table of no labels at 1, in the entry word, the file's first item
        {{3, 0, 0, 61, 1, 0, 0}, "0x0001: the CASE table of casei at 0x0003 overlaps the entry word"},
        {{3, 0, 0, 61, 6, 0, 1, 0, 7, 0, 7, 0, 0}, "0x0007: control reaches the middle of the CASE table at 0x0006"},
        {{3, 0, 0, 58, 0x30, 0, 0}, "0x0003: ldcl constant 0x0030 lies outside the file"},
        {{3, 0, 0, 58, 5, 0, 0}, "0x0003: ldcl constant 0x0005 lies outside the file"},
        {{3, 0, 0, 57, 3, 0, 0}, "0x0003: the constant 0x0003 that ldci loads overlaps ldci at 0x0003"},
        {{6, 0, 0, 7, 0, 0, 57, 3, 0, 58, 3, 0, 0}, "0x0009: the constant 0x0003 that ldcl loads overlaps the constant at 0x0003"},
        {{6, 0, 0, 0, 0, 0, 57, 3, 0, 1, 4, 0}, "0x0004: control reaches the middle of the constant at 0x0003"},
    };
    // The same two promises are tried on each broken object: the first error says what is wrong
    // and at which address, and the items still cover the bytes of the file from end to end,
    // whatever part of it could be read as code.
    for (const Case& c : cases) {
        dis::Disassembly d = dis::disassemble(c.bytes);
        EXPECT_FALSE(d.ok()) << hex(c.bytes);
        EXPECT_TRUE(anyContains(d.errors, c.error)) << hex(c.bytes) << "\n" << joined(d.errors);
        // the listing still shows every byte, and the error first
        EXPECT_TRUE(dis::coverageProblems(d, c.bytes).empty()) << hex(c.bytes);
        // rfind with position 0 can match at the start alone, so comparing with 0 means "begins
        // with". The errors thus stand at the head of the listing, before the first item.
        EXPECT_EQ(dis::formatListing(d).rfind(std::string("; error: ") + c.error, 0), 0u) << dis::formatListing(d);
    }
    // One byte more than 16-bit addresses can reach. With the entry word 3 the list is empty and a
    // halt stands at the entry, so nothing but the length breaks a rule. The bytes are still all
    // accounted for, also the one at 0x10000, which needs five digits.
    Bytes huge(dis::maxObjectSize + 1, 0);
    huge[0] = 3;
    dis::Disassembly d = dis::disassemble(huge);
    EXPECT_TRUE(anyContains(d.errors, "the file has 65537 bytes; an object file has at most 65536")) << joined(d.errors);
    EXPECT_TRUE(dis::coverageProblems(d, huge).empty());
}

TEST(pgmdisMalformed, coverageCheckFindsGapsOverlapsAndWrongBytes) {
    // Four items come out of these nine bytes: entry word at 0 and 1, end of names at 2, enter.1
    // at 3 to 7, halt at 8. Each damage below is done to a fresh copy of that result, so one
    // problem cannot hide another.
    Bytes b{3, 0, 0, 112, 8, 0, 0, 0, 0};
    dis::Disassembly d = dis::disassemble(b);
    ASSERT_TRUE(dis::coverageProblems(d, b).empty());
    dis::Disassembly gap = d;
    gap.items.erase(gap.items.begin() + 1);
    EXPECT_TRUE(anyContains(dis::coverageProblems(gap, b), "0x0002: claimed by no item"));
    dis::Disassembly twice = d;
    // Moving enter.1 from 3 to 2 makes it claim 2 to 6: byte 2 now belongs to two items, and byte
    // 7 to none.
    twice.items[2].address = 2;
    EXPECT_TRUE(anyContains(dis::coverageProblems(twice, b), "claimed twice"));
    dis::Disassembly past = d;
    // The halt at 8 now claims 9 as well, which is past the last byte of the file; the message
    // names the item by its own address.
    past.items.back().bytes.push_back(0);
    EXPECT_TRUE(anyContains(dis::coverageProblems(past, b), "0x0008: halt runs past the end of the file"));
    dis::Disassembly wrong = d;
    // The addresses and lengths still fit here; the claimed bytes alone differ, 9 in place of the
    // params byte 8. So the check has to compare contents as well as ranges.
    wrong.items[2].bytes[1] = 9;
    EXPECT_TRUE(anyContains(dis::coverageProblems(wrong, b), "shows bytes the file does not hold"));
    dis::Disassembly shortEnd = d;
    // A gap at the very end has no later item to reveal it, so the check must also hold the end of
    // the last item against the length of the file.
    shortEnd.items.pop_back();
    EXPECT_TRUE(anyContains(dis::coverageProblems(shortEnd, b), "0x0008: claimed by no item"));
}

// ---------------------------------------------------------------------------
// Object files that the compiler produces

namespace {

struct Compiled {
    const char* name;
    std::string source;
    size_t routines;        // with the main program
    size_t uncalled;        // routines that no call reaches
    size_t dataBytes;       // the 0 bytes of the routines' blocks, constants that are never loaded
};

// The routines count the main program too. The data bytes are one 0 byte for each routine other
// than the main program, whose own 0 byte ends the name list, plus the stored constants that
// nothing loads. The first program has 3 routines, hence 4 and 3; the one with UNUSED has 2
// routines and a word constant, hence 3 and 2 + 2 = 4. Whoever changes a source here, or the
// example program, has to count again.
std::vector<Compiled> compiledPrograms() {
    return {
        {"nested, recursive, VAR parameters, results",
         "PROGRAM P1;\n"
         "VAR G: INTEGER; R: REAL;\n"
         "FUNCTION FACT(N: INTEGER): INTEGER;\n"
         "BEGIN\n"
         "  IF N <= 1 THEN FACT := 1 ELSE FACT := N * FACT(N - 1)\n"
         "END;\n"
         "PROCEDURE OUTER(VAR X: INTEGER);\n"
         "VAR L: INTEGER;\n"
         "  PROCEDURE INNER(Y: INTEGER);\n"
         "  BEGIN X := X + Y; L := L + 1 END;\n"
         "BEGIN L := 0; INNER(2); INNER(L) END;\n"
         "BEGIN\n"
         "  G := FACT(5); OUTER(G); R := G / 2.0;\n"
         "  WRITELN(G, R:8:2)\n"
         "END.\n",
         4, 0, 3},
        {"CASE on every selector class, nested, with empty elements; loops",
         "PROGRAM P2;\n"
         "TYPE COLOR = (RED, GREEN, BLUE);\n"
         "VAR I, J: INTEGER; C: CHAR; K: COLOR; B: BOOLEAN;\n"
         "BEGIN\n"
         "  I := 0; C := 'A'; K := GREEN;\n"
         "  REPEAT\n"
         "    CASE I OF\n"
         "      -1, 0: J := 1;\n"
         "      1: CASE C OF\n"
         "           'A': J := 2;\n"
         "           'B', 'C': J := 3;\n"
         "         END;\n"
         "      2: ;\n"
         "      300: WHILE J < 10 DO J := J + 1\n"
         "    END;\n"
         "    I := I + 1\n"
         "  UNTIL I > 3;\n"
         "  CASE K OF RED: B := TRUE; GREEN, BLUE: B := FALSE END;\n"
         "  CASE B OF TRUE: I := 1; FALSE: I := 2 END;\n"
         "  FOR I := 10 DOWNTO 1 DO J := J - I\n"
         "END.\n",
         1, 0, 0},
        {"EXTERN names, stored constants of every type, strings, files, copies",
         "PROGRAM P3;\n"
         "EXTERN COUNT: INTEGER; TITLE: STRING[10]; MODE: (OFF, ON);\n"
         "CONST BIG = 1000; NEG = -5; HUGE = 100000; PI = 3.14159; CH = 'Z'; YES = TRUE; SMALL = 7;\n"
         "TYPE VEC = ARRAY [1..5] OF REAL; PT = RECORD X, Y: INTEGER END;\n"
         "VAR V, W: VEC; P, Q: PT; S: STRING[20]; F: FILE; L: LONG; CC: CHAR; OK: BOOLEAN;\n"
         "BEGIN\n"
         "  COUNT := BIG + NEG + SMALL; L := HUGE; V[1] := PI; W := V; Q := P;\n"
         "  CC := CH; OK := YES;\n"
         "  IF MODE = ON THEN TITLE := 'ON';\n"
         "  S := 'HELLO';\n"
         "  IF S = 'HELLO' THEN WRITE(S);\n"
         "  OPEN(F, S, COUNT); READ(F, L, CC); READLN;\n"
         "  WRITE(F, L:6, V[2]:8:3); CLOSE(F)\n"
         "END.\n",
         1, 0, 0},
        {"a routine nothing calls and a constant nothing loads",
         "PROGRAM P4;\n"
         "CONST UNUSED = 999;\n"
         "VAR X: INTEGER;\n"
         "PROCEDURE NEVER(A: INTEGER);\n"
         "BEGIN X := A END;\n"
         "PROCEDURE USED;\n"
         "BEGIN X := 2 END;\n"
         "BEGIN USED END.\n",
         3, 1, 4},
        {"standard functions and procedures",
         "PROGRAM P5;\n"
         "TYPE COLOR = (RED, GREEN);\n"
         "VAR I: INTEGER; R: REAL; C: CHAR; K: COLOR; S: STRING[8]; B: BOOLEAN;\n"
         "BEGIN\n"
         "  I := ABS(-3); R := ABS(R); I := SQR(I); R := SQR(R); B := ODD(I); C := CHR(65);\n"
         "  I := ORD(C); I := SUCC(I); C := SUCC(C); K := PRED(K); I := PRED(I);\n"
         "  I := ROUND(R); I := TRUNC(2);\n"
         "  R := SIN(R) + COS(R) + ATAN(R) + EXP(R) + LN(R) + SQRT(R) + RANDOM(R);\n"
         "  I := PKIMG(S) + UPIMG(S);\n"
         "  BOX(1, 2, 3, 4); GETPIX(I, I, I); ELLIPSE(I, 2); ARC(I, 1, 2); FILL; NOTE(440, 1)\n"
         "END.\n",
         1, 0, 0},
        {"variables of levels 1 to 3 from the innermost block",
         "PROGRAM P6;\n"
         "VAR A: INTEGER; RA: REAL; BA: BOOLEAN; LA: LONG;\n"
         "PROCEDURE TWO(VAR VB: REAL);\n"
         "VAR B: INTEGER; RB: REAL; CB: CHAR; LB: LONG;\n"
         "  PROCEDURE THREE;\n"
         "  VAR C: INTEGER; RC: REAL; CC: CHAR; LC: LONG;\n"
         "  BEGIN\n"
         "    C := A + B; RC := RA + RB; CC := CB; LC := LA + LB + LC; VB := RC;\n"
         "    BA := NOT BA; B := C; CB := CC\n"
         "  END;\n"
         "BEGIN THREE END;\n"
         "BEGIN TWO(RA) END.\n",
         3, 0, 2},
        {"the example program", readFile(std::string(PGMC_SOURCE_DIR) + "/examples/DEMO.src"), 6, 0, 5},
    };
}

} // namespace

TEST(pgmdisCompiled, everyByteOfEveryObjectFileIsAccountedFor) {
    for (const Compiled& p : compiledPrograms()) {
        // Guards the entry whose source comes from a file: an empty text would otherwise show up
        // as a puzzling compile failure.
        ASSERT_FALSE(p.source.empty()) << p.name;
        CompileResult r = compile(p.source);
        ASSERT_EQ(r.status, 0) << p.name;
        // Checked apart from the status, since a compile can end with status 0 and still have
        // reported errors; the counts below mean something for an error-free object alone.
        ASSERT_TRUE(r.errors.empty()) << p.name << "\n" << r.out;
        dis::Disassembly d = dis::disassemble(r.pgm);
        EXPECT_TRUE(d.ok()) << p.name << "\n" << joined(d.errors);
        // Compiled code must not even give notes: its calls lead to enter instructions, and its
        // entry address holds enter.1.
        EXPECT_TRUE(d.notes.empty()) << p.name << "\n" << joined(d.notes);
        EXPECT_TRUE(dis::coverageProblems(d, r.pgm).empty()) << p.name << "\n" << joined(dis::coverageProblems(d, r.pgm));
        EXPECT_EQ(d.routines.size(), p.routines) << p.name << "\n" << dis::formatListing(d);
        size_t uncalled = 0, dataBytes = 0;
        for (const dis::Routine& rt : d.routines) {
            EXPECT_GE(rt.level, 1) << p.name;
            EXPECT_LE(rt.level, 3) << p.name;
            // The main program is left out because no call leads to it in any object, which would
            // make each count one too high.
            if (!rt.main && !rt.called) ++uncalled;
        }
        // Constants that are loaded and CASE tables have kinds of their own, so what is summed
        // here is just the bytes that no path and no load accounts for.
        for (const dis::Item& it : d.items)
            if (it.kind == ItemKind::data) dataBytes += it.bytes.size();
        EXPECT_EQ(uncalled, p.uncalled) << p.name;
        EXPECT_EQ(dataBytes, p.dataBytes) << p.name << "\n" << dis::formatListing(d);
        // the last byte is the main program's halt
        ASSERT_FALSE(d.items.empty());
        // The last item must be an instruction that was reached; were the end of the file left
        // over as data, its mnemonic would be "db".
        EXPECT_EQ(d.items.back().mnemonic, "halt") << p.name;
        EXPECT_EQ(d.items.back().address, r.pgm.size() - 1) << p.name;
    }
}

TEST(pgmdisCompiled, nameListAndCaseTablesOfACompiledProgram) {
    CompileResult r = compile(
        "PROGRAM T;\n"
        "EXTERN XPOS, YPOS: INTEGER; C: (RED, BLUE);\n"
        "VAR I: INTEGER;\n"
        "BEGIN\n"
        "  CASE I OF 1: I := 2; 7, -8: I := 3 END\n"
        "END.\n");
    ASSERT_EQ(r.status, 0);
    dis::Disassembly d = dis::disassemble(r.pgm);
    ASSERT_TRUE(d.ok()) << joined(d.errors);
    // Names of enumeration constants go into the list right behind the variable whose type they
    // belong to, so C is followed by RED and BLUE. The labels keep the order of the source, 7
    // before -8, and both lead to 0x002a. The table at 0x31 has 2 + 3 * 4 = 14 bytes, which puts
    // the halt at 0x3f.
    std::vector<Said> v = said(d);
    // the names at offset 2, then the block's 0 byte at 2 + 5 + 5 + 2 + 4 + 5
    std::vector<Said> head{
        {0x00, ItemKind::entryWord, "entry", "0x0018"},
        {0x02, ItemKind::name, "name", "\"XPOS\""},
        {0x07, ItemKind::name, "name", "\"YPOS\""},
        {0x0c, ItemKind::name, "name", "\"C\""},
        {0x0e, ItemKind::name, "name", "\"RED\""},
        {0x12, ItemKind::name, "name", "\"BLUE\""},
        {0x17, ItemKind::endNames, "endnames", ""},
        I(0x18, "enter.1", "params 8, vars 2"),
        I(0x1d, "ldi.1", "8"),
        I(0x20, "casei", "0x0031"),
        // 1: I := 2
        I(0x23, "lda.1", "8"), I(0x26, "pshs", "2"), I(0x28, "sti"), I(0x29, "endcase"),
        // 7, -8: I := 3
        I(0x2a, "lda.1", "8"), I(0x2d, "pshs", "3"), I(0x2f, "sti"), I(0x30, "endcase"),
        {0x31, ItemKind::caseCount, "table", "3 labels"},
        {0x33, ItemKind::caseLabel, "label", "1 -> 0x0023"},
        {0x37, ItemKind::caseLabel, "label", "7 -> 0x002a"},
        {0x3b, ItemKind::caseLabel, "label", "-8 -> 0x002a"},
        I(0x3f, "halt"),
    };
    EXPECT_EQ(v, head);
}

TEST(pgmdisCompiled, everyTruncationOfTheExampleIsAnErrorAndNeverACrash) {
    CompileResult r = compile(readFile(std::string(PGMC_SOURCE_DIR) + "/examples/DEMO.src"));
    ASSERT_EQ(r.status, 0);
    // The whole file has to be well formed first; otherwise the failures expected of its shortened
    // forms would prove nothing.
    ASSERT_TRUE(dis::disassemble(r.pgm).ok());
    // Goes through all proper beginnings, from the empty file to the one that lacks just the final
    // halt. Each loses that halt at least, so some path runs past the end or some address points
    // outside. Coverage is checked as well, since an item cut in two must still show the bytes
    // that are left.
    for (size_t n = 0; n < r.pgm.size(); ++n) {
        Bytes cut(r.pgm.begin(), r.pgm.begin() + static_cast<long>(n));
        dis::Disassembly d = dis::disassemble(cut);
        EXPECT_FALSE(d.ok()) << n;
        EXPECT_TRUE(dis::coverageProblems(d, cut).empty()) << n;
    }
}

TEST(pgmdisCompiled, changedBytesNeverBreakTheAccounting) {
    CompileResult r = compile(readFile(std::string(PGMC_SOURCE_DIR) + "/examples/DEMO.src"));
    ASSERT_EQ(r.status, 0);
    // A fixed seed, so that the round number in a failure message leads to the same bytes again.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = r.pgm;
        // One to four bytes are replaced. A place can be hit twice or get the value it had, and a
        // changed operand may well give another well-formed object, so ok() is not tested here;
        // that the items account for the bytes must hold either way.
        int changes = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < changes; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        dis::Disassembly d = dis::disassemble(b);
        ASSERT_TRUE(dis::coverageProblems(d, b).empty()) << round;
        // The text is thrown away: what counts is that the listing can be written for any damaged
        // object without a crash.
        dis::formatListing(d);
    }
}

// ---------------------------------------------------------------------------
// The difference of two object files, for the compiler's golden tests

namespace {

// The lines a difference adds or takes away, behind its two heading lines.
std::vector<std::string> changedLines(const std::string& diff) {
    std::vector<std::string> changed;
    std::istringstream in(diff);
    std::string line;
    int lineNo = 0;
    // The counter goes up for each line, as the left side of && is evaluated first. Skipping two
    // lines is needed because the headings "--- expected" and "+++ actual" begin with the very
    // signs that mark a change. For an empty line, line[0] is the 0 character and matches neither.
    while (std::getline(in, line))
        if (++lineNo > 2 && (line[0] == '+' || line[0] == '-')) changed.push_back(line);
    return changed;
}

} // namespace

TEST(pgmdisDiff, equalFilesHaveNoDifference) {
    // An empty result means equal: not even the two heading lines are written, so a golden test
    // can compare the text with "".
    EXPECT_EQ(dis::objectDiff({3, 0, 0, 112, 8, 0, 0, 0, 0}, {3, 0, 0, 112, 8, 0, 0, 0, 0}), "");
    // Two empty files are both malformed, but in the same way, so there is nothing to show.
    EXPECT_EQ(dis::objectDiff({}, {}), "");
}

TEST(pgmdisDiff, aChangedInstructionWithItsContext) {
    EXPECT_EQ(dis::objectDiff({3, 0, 0, 112, 8, 0, 0, 0, 0}, {3, 0, 0, 112, 8, 0, 2, 0, 0}),
              "--- expected: 9 bytes\n"
              "+++ actual: 9 bytes\n"
              "@@ -2,5 +2,5 @@\n"
              " 0002  00                       endnames\n"
              " \n"
              " ; main program 0x0003\n"
              "-0003  70 08 00 00 00           enter.1  params 8, vars 0\n"
              "+0003  70 08 00 02 00           enter.1  params 8, vars 2\n"
              " 0008  00                       halt\n");
}

TEST(pgmdisDiff, anInsertedInstructionDoesNotMarkTheShiftedCode) {
    // X := X + 1, and the same with a flt too many after the 1
    Bytes expected{3, 0, 0, 112, 8, 0, 2, 0, 79, 8, 0, 91, 8, 0, 116, 1, 36, 76, 0};
    Bytes actual{3, 0, 0, 112, 8, 0, 2, 0, 79, 8, 0, 91, 8, 0, 116, 1, 4, 36, 76, 0};
    std::string diff = dis::objectDiff(expected, actual);
    std::vector<std::string> changed = changedLines(diff);
    // The flt at 0x10 moves addi, sti and halt on by one address. Lines are matched without regard
    // to that shift; if the address counted, these three would show up as changed too.
    EXPECT_EQ(changed, (std::vector<std::string>{"+0010  04                       flt"})) << diff;
    // Context lines are taken from the expected file, so addi stands here with its old address
    // 0x10 although it is at 0x11 in the actual file.
    EXPECT_NE(diff.find(" 0010  24                       addi\n"), std::string::npos) << diff;
    EXPECT_EQ(diff.rfind("--- expected: 19 bytes\n+++ actual: 20 bytes\n@@ -", 0), 0u) << diff;
}

// Two changes with an equal instruction between them: the equal one stays
// context, each change is a pair of lines.
TEST(pgmdisDiff, twoChangesAroundAnEqualInstruction) {
    // X := 1; X := 2 against X := 3; X := 4: both pshs changed, the
    // instructions between them equal
    Bytes expected{3, 0, 0, 112, 8, 0, 2, 0, 79, 8, 0, 116, 1, 76, 79, 8, 0, 116, 2, 76, 0};
    Bytes actual{3, 0, 0, 112, 8, 0, 2, 0, 79, 8, 0, 116, 3, 76, 79, 8, 0, 116, 4, 76, 0};
    EXPECT_EQ(dis::objectDiff(expected, actual),
              "--- expected: 21 bytes\n"
              "+++ actual: 21 bytes\n"
              "@@ -4,9 +4,9 @@\n"
              " ; main program 0x0003\n"
              " 0003  70 08 00 02 00           enter.1  params 8, vars 2\n"
              " 0008  4f 08 00                 lda.1    8\n"
              "-000b  74 01                    pshs     1\n"
              "+000b  74 03                    pshs     3\n"
              " 000d  4c                       sti\n"
              " 000e  4f 08 00                 lda.1    8\n"
              "-0011  74 02                    pshs     2\n"
              "+0011  74 04                    pshs     4\n"
              " 0013  4c                       sti\n"
              " 0014  00                       halt\n");
}

// The actual file is the expected one with a line more at the end, a line
// like the expected file's last: that line alone is added.
TEST(pgmdisDiff, aRepeatedLastLineAdded) {
    // the smallest program, then 8 bytes no path reaches (one line of data),
    // and the same with 16
    Bytes expected{3, 0, 0, 112, 8, 0, 0, 0, 0};
    // Eight zero bytes behind the halt at 8 are one line of data at 0x0009; the actual file gets a
    // second such line at 0x0011. The two lines are alike but for their addresses.
    expected.resize(17, 0);
    Bytes actual = expected;
    actual.resize(25, 0);
    std::string diff = dis::objectDiff(expected, actual);
    std::vector<std::string> changed = changedLines(diff);
    // Either data line could be matched with the one in the expected file; the first must be, so
    // that the added line is the one at 0x0011 and not the one at 0x0009.
    EXPECT_EQ(changed, (std::vector<std::string>{"+0011  00 00 00 00 00 00 00 00  db       0, 0, 0, 0, 0, 0, 0, 0"}))
        << diff;
    // and the other way round: that line alone taken away
    diff = dis::objectDiff(actual, expected);
    EXPECT_EQ(changedLines(diff),
              (std::vector<std::string>{"-0011  00 00 00 00 00 00 00 00  db       0, 0, 0, 0, 0, 0, 0, 0"}))
        << diff;
}

TEST(pgmdisDiff, aMalformedFileShowsItsErrors) {
    // The actual file lacks the last byte. A malformed object is compared like any other through
    // its listing, so the error appears as an added line at the head and the lost halt as a line
    // taken away.
    std::string diff = dis::objectDiff({3, 0, 0, 112, 8, 0, 0, 0, 0}, {3, 0, 0, 112, 8, 0, 0, 0});
    EXPECT_NE(diff.find("+; error: 0x0008: control runs past the end of the file\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("-0008  00                       halt\n"), std::string::npos) << diff;
    diff = dis::objectDiff({3, 0, 0, 112, 8, 0, 0, 0, 0}, {});
    EXPECT_NE(diff.find("+; error: 0x0000: the file is too short for the entry word (0 bytes)\n"), std::string::npos) << diff;
}

TEST(pgmdisDiff, hunksAreSeparateWhenFarApartAndLargeFilesStillDiffer) {
    CompileResult r = compile(readFile(std::string(PGMC_SOURCE_DIR) + "/examples/DEMO.src"));
    ASSERT_EQ(r.status, 0);
    Bytes changed = r.pgm;
    // the main program's enter: its vars word; and the final halt made wrln,
    // so that control runs past the end: an error at the head of the listing
    size_t entry = static_cast<size_t>(changed[0] | changed[1] << 8);
    // The enter instruction is its opcode, the params word at +1 and the vars word at +3. Flipping
    // the lowest bit is sure to change the vars word, whatever the example program holds there,
    // while the length of the file and the addresses stay the same.
    changed[entry + 3] ^= 1;
    changed.back() = 13;
    std::string diff = dis::objectDiff(r.pgm, changed);
    size_t hunks = 0;
    // The search includes the newline, so that "@@" counts at the start of a line only. The first
    // hunk is found as well, since the two heading lines come before it.
    for (size_t p = diff.find("\n@@ "); p != std::string::npos; p = diff.find("\n@@ ", p + 1)) ++hunks;
    // One for the error line at the head, one for the enter of the main program and one for the
    // last instruction. This needs an example program whose main part is long enough that the last
    // two do not share their context.
    EXPECT_EQ(hunks, 3u) << diff;
    EXPECT_NE(diff.find("+; error: "), std::string::npos) << diff;
    char last[64];
    // The file kept its length, so the changed byte is still at the last address; it is worked out
    // here so that the test does not depend on the size of the example program.
    snprintf(last, sizeof last, "+%04zx  0d                       wrln\n", changed.size() - 1);
    EXPECT_NE(diff.find(last), std::string::npos) << diff;
}

// ---------------------------------------------------------------------------
// The command

namespace {

// Owns its directory: the destructor removes it with all that is in it. It is held as a local of a
// test and not copied, as a copy would remove the same directory when it goes.
struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/pgmdis_test_XXXXXX";
        path = mkdtemp(t);
    }
    ~TempDir() {
        // The error_code form of remove_all reports failure without an exception, which must not
        // leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Returns the full path, which is also what the tool repeats in its messages. The name may
    // lead into a subdirectory when that exists already. Binary mode keeps the bytes as they are
    // on any platform.
    std::string write(const std::string& name, const Bytes& b) const {
        std::string p = path + "/" + name;
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return p;
    }
};

// The tests below fix the meaning of the status: 0 for success, 1 for a file that cannot be read
// or is not well formed, 2 for a wrong command line.
struct ToolRun {
    int status;
    std::string out, err;
};

// Calls the tool's function in this process, with the arguments alone and no program name in
// front. Both output strings start empty for each call, so a test sees nothing of an earlier run.
ToolRun tool(std::vector<std::string> args) {
    ToolRun r;
    r.status = dis::runPgmdis(args, r.out, r.err);
    return r;
}

} // namespace

TEST(pgmdisTool, options) {
    ToolRun r = tool({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: pgmdis [--raw] NAME[.pgm]\n", 0), 0u);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tool({"-h"}).out, r.out);
    r = tool({"--version"});
    EXPECT_EQ(r.status, 0);
    // The version macro has to be a string literal, since it is joined to its neighbours by
    // writing them side by side.
    EXPECT_EQ(r.out, "pgmdis " PGMC_PROJECT_VERSION "\n");
    r = tool({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("pgmdis: no object file given\n", 0), 0u);
    EXPECT_EQ(r.out, "");
    r = tool({"--bytes", "X.pgm"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("pgmdis: unknown option --bytes\n", 0), 0u);
    // One object file at a time: a second name is a wrong command line, and the files need not
    // exist for that to be noticed.
    EXPECT_EQ(tool({"A.pgm", "B.pgm"}).status, 2);
}

TEST(pgmdisTool, filesAndStatuses) {
    TempDir dir;
    std::string good = dir.write("P.pgm", {3, 0, 0, 112, 8, 0, 0, 0, 0});
    std::string bad = dir.write("BAD.pgm", {3, 0, 0, 112, 8, 0, 0, 0});

    ToolRun r = tool({good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The output is the listing of the same bytes with the title line in front, and the title
    // repeats the path as it was given.
    EXPECT_EQ(r.out, "; " + good + ": 9 bytes\n\n" + dis::formatListing(dis::disassemble({3, 0, 0, 112, 8, 0, 0, 0, 0})));

    // without an extension, NAME.pgm
    r = tool({dir.path + "/P"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("; " + good + ": 9 bytes\n", 0), 0u) << r.out;

    r = tool({bad});
    EXPECT_EQ(r.status, 1);
    // For a malformed file nothing goes to the output, not even the part that could be read; the
    // errors go to the error stream with a last line that points to --raw.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pgmdis: " + bad + ": 0x0008: control runs past the end of the file\n"
                     "pgmdis: " + bad + " is not a well-formed object file (--raw shows its bytes as they are)\n");
    r = tool({"--raw", bad});
    EXPECT_EQ(r.status, 0);
    // Reading in turn needs no end of the path, so the same file gives its enter.1 in full and
    // status 0.
    EXPECT_NE(r.out.find("0003  70 08 00 00 00           enter.1  params 8, vars 0\n"), std::string::npos) << r.out;

    r = tool({dir.path + "/NONE.pgm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pgmdis: cannot open " + dir.path + "/NONE.pgm\n");
    // A directory gives a message of its own, "cannot read", unlike a name that leads to nothing,
    // which gives "cannot open".
    r = tool({dir.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pgmdis: cannot read " + dir.path + "\n");
    r = tool({dir.write("BIG.pgm", Bytes(dis::maxObjectSize + 10, 0))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too long for an object file"), std::string::npos);
    // The path begins with "/", so this shows that "--" itself is not taken for a file name; the
    // next call is the one where a name begins with "-".
    r = tool({"--", dir.write("-x.pgm", {3, 0, 0, 112, 8, 0, 0, 0, 0})});
    EXPECT_EQ(r.status, 0);
    // after "--" a word beginning with "-" is a name; "-" alone always is
    r = tool({"--", "--raw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pgmdis: cannot open --raw\n");
    r = tool({"-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pgmdis: cannot open -\n");
    // the largest object file is read
    Bytes largest{3, 0, 0, 112, 8, 0, 0, 0, 0};
    // Exactly at the limit, where the file above was ten bytes over it. What follows the halt at 8
    // is data, which is no error.
    largest.resize(dis::maxObjectSize, 0);
    r = tool({dir.write("LARGEST.pgm", largest)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("; " + dir.path + "/LARGEST.pgm: 65536 bytes\n", 0), 0u);
    // a name without an extension that opens is read as it is, not NAME.pgm
    dir.write("Q", {3, 0, 0, 112, 8, 0, 0, 0, 0});
    dir.write("Q.pgm", {3, 0, 0, 112, 8, 0, 2, 0, 0});
    r = tool({dir.path + "/Q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("; " + dir.path + "/Q: 9 bytes\n", 0), 0u) << r.out;
    // The vars word tells the two files apart: Q has 0 there and Q.pgm has 2.
    EXPECT_NE(r.out.find("vars 0"), std::string::npos) << r.out;
    // a dot in a directory's name is no extension; one in the last part is,
    // and nothing is added to it
    std::filesystem::create_directory(dir.path + "/d.x");
    std::string inDotted = dir.write("d.x/P.pgm", {3, 0, 0, 112, 8, 0, 0, 0, 0});
    r = tool({dir.path + "/d.x/P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("; " + inDotted + ": 9 bytes\n", 0), 0u) << r.out;
    dir.write("R.x.pgm", {3, 0, 0, 112, 8, 0, 0, 0, 0});
    // R.x.pgm does exist, so the failure shows that it was not tried: the last part of the name
    // has a dot and counts as complete.
    r = tool({dir.path + "/R.x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pgmdis: cannot open " + dir.path + "/R.x\n");
}

TEST(pgmdisTool, theBinary) {
    TempDir dir;
    std::string bad = dir.write("BAD.pgm", {3, 0, 0, 1, 9, 0});
    std::string good = dir.write("P.pgm", {3, 0, 0, 112, 8, 0, 0, 0, 0});
    // Starts the real program in the test's directory, which covers what the calls in process
    // leave out: the passing on of arguments, of the exit status and of the two output streams.
    auto run = [&](const std::string& arg) {
        BinaryOptions o;
        o.binary = PGMDIS_BINARY;
        o.dir = dir.path;
        o.args = {arg};
        return runProgram(o);
    };
    BinaryRun r = run(good);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("0008  00                       halt\n"), std::string::npos);
    r = run(bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The file has six bytes, 0 to 5, so the target 9 lies beyond its end.
    EXPECT_NE(r.err.find("0x0003: jmp target 0x0009 lies outside the file"), std::string::npos) << r.err;
    r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "pgmdis " PGMC_PROJECT_VERSION "\n");
    EXPECT_EQ(run("--nope").status, 2);
}
