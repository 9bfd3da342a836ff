// Sizes, bounds and frame offsets are 16 bits: a type, a record or a frame
// that would pass them is error 58, reported once where the size first
// passes its limit; every size, offset and byte is kept as it is.
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pgmc::test;

namespace {

const std::string enterKeys(20, '\r');

// The columns of the error-58 reports on line 2 (where the declarations
// stand), in order, from batch mode's lines.
std::vector<int> restrictionColumns(const std::string& err) {
    std::vector<int> columns;
    const std::string head = "T.src:2:", tail = ": error 58: Implementation restriction";
    size_t from = 0;
    for (size_t end = err.find('\n'); end != std::string::npos; from = end + 1, end = err.find('\n', from)) {
        std::string line = err.substr(from, end - from);
        if (line.rfind(head, 0) == 0 && line.size() > tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            columns.push_back(std::stoi(line.substr(head.size())));
    }
    return columns;
}

struct SizeCase {
    const char* what;
    std::string decls;          // line 2
    std::vector<int> errors;    // every report
    std::vector<int> columns;   // where error 58 is reported on line 2
};

} // namespace

TEST(sizes, limitsOfTypesRecordsAndFrames) {
    const SizeCase cases[] = {
        // the frame: 8 reserved bytes + 48000 + 17527 = 65535 fits; N's
        // byte passes it, at the ";" behind N's type
        {"a frame that ends at 65535", "VAR X, Y, Z: ARRAY[1..16000] OF CHAR; W: ARRAY[1..17527] OF CHAR;", {}, {}},
        {"a frame one byte past it", "VAR X, Y, Z: ARRAY[1..16000] OF CHAR; W: ARRAY[1..17527] OF CHAR; N: CHAR;",
         {58}, {74}},
        // 8 + 4 x 15000 fits, E's passes: once, at the ";" after T, I is
        // past the limit too but not reported again
        {"a name list that passes the frame",
         "TYPE T = ARRAY[1..15000] OF CHAR; VAR A, B, C, D, E: T; I: INTEGER;", {58}, {55}},
        // types: count x element size above 32767
        {"8191 reals fit", "VAR A: ARRAY[1..8191] OF REAL;", {}, {}},
        {"8192 reals do not", "VAR A: ARRAY[1..8192] OF REAL;", {58}, {30}},
        {"20000 reals", "VAR R: ARRAY[1..20000] OF REAL;", {58}, {31}},
        {"two elements of 32767 bytes", "TYPE T = ARRAY[1..32767] OF CHAR; U = ARRAY[1..2] OF T;", {58}, {55}},
        // 20000 x 4 = 80000 (kept as 14464), then 4 x 14464 = 57856: each
        // range reports, both at the ";"; the type's size reads as negative
        // and so takes no room in the frame's count
        {"each range of a multi-dimensional array", "VAR A: ARRAY[1..4, 1..20000] OF REAL;", {58, 58},
         {37, 37}},
        // an erroneous range's negative size (-8) takes no room: read as
        // 65528 it would pass the frame with B
        {"a negative size counts nothing", "VAR A: ARRAY[10..1] OF CHAR; B: CHAR;", {31}, {}},
        // bounds: both LONG, one outside -32768..32767, at the symbol after
        // the high bound; the 16-bit bounds give 1697 elements, which fit
        {"LONG bounds", "VAR A: ARRAY[32768..100000] OF CHAR;", {58}, {27}},
        // records: 20000 + 12767 = 32767 fits, C's byte passes it (END is
        // the symbol after C and D's type); D not reported again
        {"a record that ends at 32767",
         "TYPE R = RECORD A: ARRAY[1..20000] OF CHAR; B: ARRAY[1..12767] OF CHAR END;", {}, {}},
        {"a record past it",
         "TYPE R = RECORD A: ARRAY[1..20000] OF CHAR; B: ARRAY[1..12767] OF CHAR; C, D: CHAR END;", {58}, {84}},
        // parameters: 65534 bytes, then the 8 reserved bytes at the symbol
        // after ")"; with 2 x 32763 + 8 = 65534 they fit
        {"two value parameters of 32767 bytes",
         "TYPE T = ARRAY[1..32767] OF CHAR; PROCEDURE Q(A, B: T); BEGIN END;", {58}, {55}},
        {"two value parameters of 32763 bytes",
         "TYPE T = ARRAY[1..32763] OF CHAR; PROCEDURE Q(A, B: T); BEGIN END;", {}, {}},
        // a function's frame begins with its 4-byte result: 4 + 8 + 65524
        {"a function's result counts", "FUNCTION F: INTEGER; VAR A, B: ARRAY[1..32762] OF CHAR; BEGIN END;",
         {58}, {55}},
        {"a procedure's frame has no result", "PROCEDURE F; VAR A, B: ARRAY[1..32762] OF CHAR; BEGIN END;", {},
         {}},
        // a nested frame counts apart; the main block's count goes on after
        // it: 60008 + 6000 (a VAR section after a routine is error 17, "BEGIN
        // expected", and is compiled)
        {"the main frame goes on after a procedure",
         "VAR X, Y: ARRAY[1..30000] OF CHAR; PROCEDURE Q; VAR Z: ARRAY[1..30000] OF CHAR; BEGIN END; "
         "VAR W: ARRAY[1..6000] OF CHAR;",
         {17, 58}, {121}},
        // each frame reports once: the main block, the procedure, and not
        // W, the main block having reported already
        {"each frame reports once",
         "VAR X, Y, Z: ARRAY[1..30000] OF CHAR; PROCEDURE Q; VAR A, B, C: ARRAY[1..30000] OF CHAR; BEGIN END; "
         "VAR W: CHAR;",
         {58, 58, 17}, {37, 88}},
        // the program's EXTERN section takes no room in the frame; a
        // misplaced one (error 18) is a frame section
        {"the EXTERN section", "EXTERN A, B, C: ARRAY[1..30000] OF CHAR;", {}, {}},
        {"a misplaced EXTERN section", "VAR X: CHAR; EXTERN A, B, C: ARRAY[1..30000] OF CHAR;", {18, 58}, {53}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CompileResult dialogue = compile(program(c.decls, ""), enterKeys);
        EXPECT_EQ(dialogue.status, 0);
        EXPECT_EQ(dialogue.errors, c.errors);
        CompileResult batch = compileUnchecked(program(c.decls, ""), "", {"--batch", "T"});
        EXPECT_EQ(batch.status, c.errors.empty() ? 0 : 2);
        EXPECT_EQ(restrictionColumns(batch.err), c.columns) << batch.err;
    }
}

// The report changes nothing else: the frame sizes in the main block's
// enter instruction are the 16-bit values they always were.
TEST(sizes, objectBytesStayAsTheyWere) {
    struct ObjectCase {
        std::string decls;
        uint16_t varSize;
    } cases[] = {
        // 8 + 65528 bytes: varOffset wraps to 0, and 0 - 8 is 65528
        {"VAR X, Y, Z: ARRAY[1..16000] OF CHAR; W: ARRAY[1..17527] OF CHAR; N: CHAR;", 65528},
        // bounds -32768 and -31072 as 16-bit values: 1697 bytes
        {"VAR A: ARRAY[32768..100000] OF CHAR;", 1697},
        // 4 x (80000 - 65536) = 57856
        {"VAR A: ARRAY[1..4, 1..20000] OF REAL;", 57856},
        // 5 x 15000 + 2 = 75002, less 65536
        {"TYPE T = ARRAY[1..15000] OF CHAR; VAR A, B, C, D, E: T; I: INTEGER;", 9466},
    };
    for (const ObjectCase& c : cases) {
        SCOPED_TRACE(c.decls);
        CompileResult r = compile(program(c.decls, ""), enterKeys);
        EXPECT_EQ(r.status, 0);
        // entry 3, the block's 0 byte, enter 8 and varSize, halt
        EXPECT_OBJECT(r.pgm, cat({word(3), {0, 112}, word(8), word(c.varSize), {0}}));
    }
}
