// The symbol tables: the standard identifiers, enter and lookup through the
// display. (Their limits are in limits_test.cpp, with the other tables'.)
#include "tests/contract.h"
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
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace pgmc;
using namespace pgmc::test;

namespace {

// The tables with only the standard identifiers, and a console for the
// reports of enterId and lookupId.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        bindPlatform(&con, &fs);
        initCompiler();
    }
    void TearDown() override {
        closeCompiler();
    }
    // the main program's block at level 1, as the block compiler makes it
    int openBlock(int level) {
        enterBlock();
        display[level] = static_cast<int16_t>(blockCount - 1);
        return blockCount - 1;
    }
    MemFiles fs;
    ScriptConsole con{std::string(50, '\r')};
    ErrorLog errors;
};

std::string source(const std::string& declarations, const std::string& body = "") {
    return "PROGRAM P;\n" + declarations + "\nBEGIN\n" + body + "\nEND.\n";
}

} // namespace

TEST_F(Tables, standardIdentifiers) {
    EXPECT_EQ(idTop, 107);
    for (int i = 0; i < 108; ++i) {
        const IdEntry& e = idtbl[i];
        // entry 107 is the main program's, nameless until its block is made
        const StandardName s = i < standardEntryCount ? standardNames[i]
                                                   : StandardName{"", ik_procedure, ty_none, 0, {}};
        EXPECT_STREQ(e.name, s.name) << i;
        EXPECT_EQ(e.kind, s.kind) << i;
        EXPECT_EQ(e.type, s.type) << i;
        EXPECT_EQ(e.address, s.address) << i;
        EXPECT_EQ(e.typeRef, 0) << i;
        EXPECT_EQ(e.storage, st_direct) << i;
        EXPECT_EQ(e.level, 0) << i;
        EXPECT_EQ(e.prev, i - 1) << i;
    }
    EXPECT_EQ(btbl[0].lastId, 107);
    EXPECT_EQ(btbl[0].lastParam, 1);
    EXPECT_EQ(btbl[0].paramSize, 0);
    EXPECT_EQ(btbl[0].varSize, 0);
    EXPECT_EQ(blockCount, 1);
    EXPECT_EQ(display[0], 0);
    const uint16_t sizes[12] = {0, 2, 4, 1, 1, 0, 0, 0, 0, 1, 4, 4};
    for (int t = 0; t < 12; ++t) EXPECT_EQ(typeSize[t], sizes[t]) << t;
}

// Every standard name is found from any level through the display.
TEST_F(Tables, lookupOfStandardNames) {
    for (int i = 1; i < standardEntryCount; ++i)
        for (int level = 0; level <= 7; ++level)
            EXPECT_EQ(lookupId(standardNames[i].name, level), i) << standardNames[i].name;
    EXPECT_EQ(lookupId("LN", 3), 22);
    EXPECT_TRUE(errors.numbers.empty());
}

TEST_F(Tables, enterAndLookup) {
    openBlock(1);
    int x = enterId("X", ik_variable, 1);
    EXPECT_EQ(x, 108);   // the first name of a program
    EXPECT_EQ(idTop, 108);
    EXPECT_STREQ(idtbl[x].name, "X");
    EXPECT_EQ(idtbl[x].prev, 0);
    EXPECT_EQ(idtbl[x].kind, ik_variable);
    EXPECT_EQ(idtbl[x].type, ty_none);
    EXPECT_EQ(idtbl[x].level, 1);
    EXPECT_EQ(idtbl[x].address, 0);
    EXPECT_EQ(btbl[1].lastId, 108);
    int y = enterId("Y", ik_type, 1);
    EXPECT_EQ(idtbl[y].prev, x);
    EXPECT_EQ(codePos, 0);   // nothing emitted outside an EXTERN section

    // a duplicate in the same block: error 30, no entry
    EXPECT_EQ(enterId("X", ik_constant, 1), 0);
    EXPECT_EQ(idTop, 109);
    EXPECT_EQ(btbl[1].lastId, 109);
    EXPECT_EQ(errors.numbers, (std::vector<int>{30}));

    // a name of the standard block may be hidden
    int w = enterId("WRITE", ik_variable, 1);
    EXPECT_NE(w, 0);
    EXPECT_EQ(lookupId("WRITE", 1), w);
    EXPECT_EQ(lookupId("WRITE", 0), 29);

    // a nested block: the inner X hides the outer one from level 2 up
    openBlock(2);
    int inner = enterId("X", ik_variable, 2);
    EXPECT_NE(inner, 0);
    EXPECT_EQ(idtbl[inner].prev, 0);
    EXPECT_EQ(lookupId("X", 2), inner);
    EXPECT_EQ(lookupId("X", 1), x);
    EXPECT_EQ(lookupId("Y", 2), y);
    EXPECT_EQ(lookupId("WRITE", 2), w);

    // undeclared: error 33 once per lookup, and the sentinel holds the name
    errors.numbers.clear();
    EXPECT_EQ(lookupId("NOPE", 2), 0);
    EXPECT_EQ(errors.numbers, (std::vector<int>{33}));
    EXPECT_STREQ(idtbl[0].name, "NOPE");
    EXPECT_EQ(lookupId("X", 0), 0);   // not visible at level 0
}

// Two blocks whose entries alternate: a walk follows the links, never the
// entry just below when the link leads elsewhere, and names that agree in
// their first 8 characters differ by the 9th; stored names are NUL to the
// end of their 16 bytes.
TEST_F(Tables, interleavedChains) {
    openBlock(1);
    int alpha = enterId("ALPHA", ik_variable, 1);
    openBlock(2);
    int beta = enterId("BETA", ik_variable, 2);
    int nine = enterId("ABCDEFGHI", ik_variable, 1);
    int other = enterId("ABCDEFGHJ", ik_variable, 2);
    int gamma = enterId("GAMMA", ik_variable, 1);
    EXPECT_EQ(idtbl[gamma].prev, nine);
    EXPECT_EQ(idtbl[nine].prev, alpha);
    EXPECT_EQ(idtbl[other].prev, beta);

    EXPECT_EQ(lookupId("ABCDEFGHJ", 2), other);
    EXPECT_EQ(lookupId("ABCDEFGHI", 2), nine);
    EXPECT_EQ(lookupId("ALPHA", 2), alpha);
    EXPECT_EQ(lookupId("GAMMA", 1), gamma);
    EXPECT_TRUE(errors.numbers.empty());
    // entry other lies just below gamma but is not on block 1's chain
    EXPECT_EQ(lookupId("ABCDEFGHJ", 1), 0);
    EXPECT_EQ(lookupId("BETA", 1), 0);
    EXPECT_EQ(errors.numbers, (std::vector<int>{33, 33}));

    // 9 significant characters: a longer name is the 9-character one
    errors.numbers.clear();
    EXPECT_EQ(enterId("ABCDEFGHIZZ", ik_variable, 1), 0);
    EXPECT_EQ(errors.numbers, (std::vector<int>{30}));
    EXPECT_EQ(lookupId("ABCDEFGHIQ", 1), nine);
    int again = enterId("ABCDEFGHJ", ik_variable, 1);   // only block 2 had it
    EXPECT_EQ(idtbl[again].prev, gamma);
    EXPECT_EQ(lookupId("ABCDEFGHJ", 2), other);
    EXPECT_EQ(lookupId("ABCDEFGHJ", 1), again);

    for (int e : {alpha, beta, nine, other, gamma, 0}) {
        const char* name = idtbl[e].name;
        for (size_t k = strlen(name); k < sizeof idtbl[e].name; ++k)
            EXPECT_EQ(name[k], '\0') << e << " byte " << k;
    }
}

// Hundreds of names in blocks on several levels, names hidden and hidden
// again, a block that leaves the display when another takes its level:
// each lookup finds what the rule gives, worked out here over each
// block's own list of names (levels from the one asked down to 0, in each
// the block's newest entry of the name), and each duplicate is refused
// only within its block.
TEST_F(Tables, manyNamesOverTheDisplay) {
    con.afterScript = 13;   // ENTER at every report's pause
    std::map<int, std::vector<std::pair<std::string, int>>> entered;   // block: names in entry order
    auto enter = [&](const std::string& name, int level) {
        int e = enterId(name.c_str(), ik_variable, level);
        if (e != 0) entered[display[level]].push_back({name, e});
        return e;
    };
    auto expected = [&](const std::string& name, int level) {
        for (int l = level; l >= 0; --l) {
            const auto& names = entered[display[l]];
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                if (it->first == name) return it->second;
        }
        return 0;
    };
    auto n = [](const char* prefix, int i) { return prefix + std::to_string(i); };
    openBlock(1);
    for (int i = 0; i < 300; ++i) ASSERT_NE(enter(n("N", i), 1), 0);
    openBlock(2);   // a routine's block
    for (int i = 0; i < 100; i += 3) ASSERT_NE(enter(n("N", i), 2), 0);
    openBlock(3);
    for (int i = 0; i < 100; i += 5) ASSERT_NE(enter(n("N", i), 3), 0);
    for (int i = 0; i < 40; ++i) ASSERT_NE(enter(n("M", i), 3), 0);
    openBlock(2);   // the next routine at level 2: the two blocks before leave the display
    for (int i = 50; i < 61; ++i) ASSERT_NE(enter(n("N", i), 2), 0);
    openBlock(3);
    for (int i = 55; i < 65; ++i) ASSERT_NE(enter(n("N", i), 3), 0);
    for (int i = 0; i < 20; ++i) ASSERT_NE(enter(n("M", i), 3), 0);
    EXPECT_TRUE(errors.numbers.empty());

    // duplicates within a block, not across blocks
    EXPECT_EQ(enter("N57", 3), 0);
    EXPECT_EQ(enter("N299", 1), 0);
    EXPECT_EQ(errors.numbers, (std::vector<int>{30, 30}));
    EXPECT_NE(enter("N299", 3), 0);

    int undeclared = 0;
    for (const char* prefix : {"N", "M", "K"}) {
        for (int i = 0; i < 310; ++i) {
            for (int level = 0; level <= 3; ++level) {
                int want = expected(n(prefix, i), level);
                undeclared += want == 0;
                ASSERT_EQ(lookupId(n(prefix, i).c_str(), level), want) << prefix << i << " at " << level;
            }
        }
    }
    EXPECT_EQ(std::count(errors.numbers.begin(), errors.numbers.end(), 33), undeclared);
    // the standard names are found beneath them all
    EXPECT_EQ(lookupId("LN", 3), 22);
}

TEST_F(Tables, arrayAndStringEntries) {
    EXPECT_EQ(enterArray(ty_integer, 1, 10), 0);
    EXPECT_EQ(arrayTable[0].indexType, ty_integer);
    EXPECT_EQ(arrayTable[0].low, 1);
    EXPECT_EQ(arrayTable[0].high, 10);
    EXPECT_EQ(enterArray(ty_char, 5, 4), 1);   // error 31, made as given
    EXPECT_EQ(arrayTable[1].low, 5);
    EXPECT_EQ(arrayTable[1].high, 4);
    EXPECT_EQ(enterArray(ty_integer, -3, -3), 2);
    EXPECT_EQ(arrayCount, 3);
    EXPECT_EQ(enterString(ty_integer, 80), 0);
    EXPECT_EQ(stringTable[0].size, 81);
    EXPECT_EQ(enterString(ty_enum, 255), 1);
    EXPECT_EQ(stringTable[1].size, 256);
    EXPECT_EQ(stringTable[1].indexType, ty_enum);
    EXPECT_EQ(enterString(ty_integer, 0), 2);     // error 31
    EXPECT_EQ(enterString(ty_integer, 256), 3);   // error 31
    EXPECT_EQ(enterString(ty_integer, 1), 4);
    EXPECT_EQ(stringCount, 5);
    EXPECT_EQ(errors.numbers, (std::vector<int>{31, 31, 31}));

    int b = blockCount;
    enterBlock();
    EXPECT_EQ(blockCount, b + 1);
    EXPECT_EQ(btbl[b].lastId, 0);
    EXPECT_EQ(btbl[b].lastParam, 0);
}

// After the smallest program: the main block and its nameless entry 107.
TEST(tables, mainBlockAfterCompilation) {
    auto r = compile("PROGRAM P; BEGIN END.\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(idTop, 107);
    EXPECT_EQ(blockCount, 2);
    EXPECT_EQ(idtbl[107].kind, ik_procedure);
    EXPECT_EQ(idtbl[107].type, ty_none);
    EXPECT_EQ(idtbl[107].typeRef, 1);
    EXPECT_EQ(idtbl[107].address, 3);
    EXPECT_EQ(btbl[1].lastId, 0);
    EXPECT_EQ(btbl[1].lastParam, 107);
    EXPECT_EQ(btbl[1].paramSize, 8);
    EXPECT_EQ(btbl[1].varSize, 0);
    EXPECT_EQ(display[1], 1);
}

TEST(tables, namesInPrograms) {
    struct Case {
        std::string declarations, body;
        std::vector<int> errors;
    } cases[] = {
        // nine characters are significant
        {"VAR ABCDEFGHIX, ABCDEFGHIY: INTEGER;", "", {30}},
        {"VAR ABCDEFGH, ABCDEFGHI: INTEGER;", "", {}},
        {"VAR X: INTEGER; X: CHAR;", "", {30}},
        // a variable hides the standard name of the same spelling
        {"VAR TRUE: INTEGER;", "TRUE := 5", {}},
        {"VAR WRITE: INTEGER;", "WRITE := 1", {}},
        // nothing more of the statement is compiled: its end test reports 14
        {"", "NOPE := 1", {33, 14}},
        // a name in a procedure hides the main program's
        {"VAR X: BOOLEAN; PROCEDURE Q; VAR X: INTEGER; BEGIN X := 1 END;", "X := TRUE", {}},
    };
    for (const Case& c : cases) {
        auto r = compile(source(c.declarations, c.body), std::string(5, '\r'));
        EXPECT_EQ(r.status, 0) << c.declarations << " / " << c.body;
        EXPECT_EQ(r.errors, c.errors) << c.declarations << " / " << c.body;
    }
    // the first declared name is entry 108, in the main program's block
    auto r = compile(source("VAR X: INTEGER;"));
    EXPECT_STREQ(idtbl[108].name, "X");
    EXPECT_EQ(idtbl[108].prev, 0);
    EXPECT_EQ(idtbl[108].level, 1);
    EXPECT_EQ(btbl[1].lastId, 108);
}
