// The code buffer: emitters, patching, reading back, the 60000-byte limit.
#include "tests/harness.h"

#include "base/console.h"
#include "base/errors.h"
#include "codegen/code.h"

#include <gtest/gtest.h>

#include <string>

using namespace pgmc;
using namespace pgmc::test;

namespace {

class CodeBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        bindPlatform(&con, &fs);
        resetCode();
    }
    void TearDown() override { releaseCode(); }
    Bytes emitted() const { return Bytes(codeBuffer, codeBuffer + codePos); }
    MemFiles fs;
    ScriptConsole con;
};

} // namespace

TEST_F(CodeBuffer, emitters) {
    struct Case {
        const char* what;
        void (*emit)();
        Bytes bytes;
    } cases[] = {
        {"byte", [] { emitByte(0xAB); }, {0xAB}},
        {"word 0x1234", [] { emitWord(0x1234); }, {0x34, 0x12}},
        {"word -1", [] { emitWord(static_cast<uint16_t>(-1)); }, {0xFF, 0xFF}},
        {"long 70000", [] { emitLong(70000); }, {0x70, 0x11, 0x01, 0x00}},
        {"long -2", [] { emitLong(static_cast<uint32_t>(-2)); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"real 1.0", [] { emitReal(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"real -2.5", [] { emitReal(-2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
        {"name ABC", [] { emitName("ABC"); }, {0x41, 0x42, 0x43, 0x00}},
        {"empty name", [] { emitName(""); }, {0x00}},
        {"op", [] { emitOp(112); }, {112}},
        {"op word", [] { emitOpWord(70, 0x0302); }, {70, 0x02, 0x03}},
        {"jump", [] { EXPECT_EQ(emitJump(1), 1); }, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        resetCode();
        c.emit();
        EXPECT_EQ(emitted(), c.bytes) << c.what;
        EXPECT_EQ(codePos, c.bytes.size()) << c.what;
    }
    // one after the other, without gaps
    resetCode();
    emitOp(3);
    emitWord(0x0102);
    emitLong(0x03040506);
    emitName("Z");
    EXPECT_EQ(emitted(), (Bytes{3, 2, 1, 6, 5, 4, 3, 'Z', 0}));
}

TEST_F(CodeBuffer, patchAndReadBack) {
    emitWord(0);
    emitLong(123456789);
    emitReal(0.5f);
    emitWord(0xBEEF);
    patchWord(0, 0x1234);
    EXPECT_EQ(codeBuffer[0], 0x34);
    EXPECT_EQ(codeBuffer[1], 0x12);
    EXPECT_EQ(codeWord(0), 0x1234);
    EXPECT_EQ(codeLong(2), 123456789u);
    EXPECT_EQ(codeReal(6), 0.5f);
    EXPECT_EQ(codeWord(10), 0xBEEF);
    EXPECT_EQ(codePos, 12);   // patching does not move codePos
}

TEST_F(CodeBuffer, startsCleared) {
    for (int i = 0; i < 100; ++i) emitByte(0xFF);
    resetCode();
    EXPECT_EQ(codePos, 0);
    for (int i = 0; i < codeBufferSize; i += 997) ASSERT_EQ(codeBuffer[i], 0) << i;
    EXPECT_EQ(codeBuffer[codeBufferSize - 1], 0);
}

// The 60000th byte fills the buffer: "Buffer full" and a wait for one key.
// A byte beyond it is not stored and ends the run.
TEST_F(CodeBuffer, bufferFull) {
    con.input = "k";
    for (int i = 0; i < codeBufferSize - 1; ++i) emitByte(static_cast<uint8_t>(i));
    EXPECT_EQ(con.stdoutText, "");
    EXPECT_EQ(con.keyReads, 0);
    emitByte(7);
    EXPECT_EQ(codePos, codeBufferSize);
    EXPECT_EQ(codeBuffer[codeBufferSize - 1], 7);
    EXPECT_EQ(con.stdoutText, "Buffer full\n");
    EXPECT_EQ(con.keyReads, 1);

    con.stdoutText.clear();
    int status = -1;
    try {
        emitWord(0x4242);
    } catch (const FatalStop& stop) {
        status = stop.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(con.stdoutText, "Buffer full\n");
    EXPECT_EQ(codePos, codeBufferSize);
}

namespace {

// A program of n assignments X := X + 1 (10 bytes each) and m assignments
// X := 1000 (7 bytes each): 9 + 10 n + 7 m bytes of object code.
std::string assignments(int n, int m) {
    std::string s = "PROGRAM P;\nVAR X: INTEGER;\nBEGIN\n";
    for (int i = 0; i < n; ++i) s += "X := X + 1;\n";
    for (int i = 0; i < m; ++i) s += "X := 1000;\n";
    return s + "END.\n";
}

} // namespace

TEST(codeBuffer, programsAtTheLimit) {
    // exactly 60000 bytes: the message once, the key read, a complete object
    auto r = compile(assignments(5997, 3), "x");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.keyReads, 1);
    size_t at = r.out.find("Buffer full\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.find("Buffer full\n", at + 1), std::string::npos);
    ASSERT_EQ(r.pgm.size(), 60000u);
    EXPECT_EQ(r.pgm.back(), 0);
    EXPECT_EQ((Bytes(r.pgm.begin(), r.pgm.begin() + 8)), (Bytes{3, 0, 0, 112, 8, 0, 2, 0}));
    EXPECT_EQ((Bytes(r.pgm.end() - 8, r.pgm.end())), (Bytes{79, 8, 0, 53, 0xE8, 0x03, 76, 0}));

    // one byte less: no message
    r = compile(assignments(5999, 0), "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.pgm.size(), 59999u);
    EXPECT_EQ(r.out.find("Buffer full"), std::string::npos);

    // more: the message at the 60000th byte (no key left: no wait), then
    // the stop at the next one with an empty object file
    r = compile(assignments(5997, 4), "", {"T", "LIST"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(r.out.size() - 24), "Buffer full\nBuffer full\n");
    EXPECT_TRUE(r.pgmExists);
    EXPECT_TRUE(r.pgm.empty());
    EXPECT_EQ(r.lst.find("idtbl"), std::string::npos);
}

// The smallest program and its object layout.
TEST(codeBuffer, smallestObjectFile) {
    auto r = compile("PROGRAM P; BEGIN END.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.pgm, (Bytes{3, 0, 0, 112, 8, 0, 0, 0, 0}));
    // a procedure's code lies before the main prologue, which the entry word names
    r = compile("PROGRAM P; PROCEDURE Q; BEGIN END; BEGIN END.\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.pgm.size(), 10u);
    EXPECT_EQ(r.pgm[2], 0);   // the main block's 0 byte
    EXPECT_EQ(r.pgm[3], 0);   // the procedure's 0 byte
    EXPECT_EQ((Bytes(r.pgm.begin() + 4, r.pgm.begin() + 9)), (Bytes{113, 8, 0, 0, 0}));
    size_t entry = r.pgm[0] | r.pgm[1] << 8;
    ASSERT_EQ(entry + 6, r.pgm.size());
    EXPECT_EQ((Bytes(r.pgm.begin() + static_cast<long>(entry), r.pgm.end())),
              (Bytes{112, 8, 0, 0, 0, 0}));
}
