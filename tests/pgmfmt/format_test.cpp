// The formatter's guarantees over every program the project has: the
// formatted text compiles to the same object file (or the same error
// numbers), reads as the same symbols and comments, keeps to the line
// length, and formats to itself. A text left as it is says why.
#include "pgmfmt/format.h"
#include "tests/pgmfmt/corpus.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace pgmc::test {
namespace {

// Lines of the new text longer than the compiler reads in one piece that
// are not kept as they were.
std::vector<std::string> overlongLines(const std::string& formatted, const std::string& original) {
    std::vector<std::string> bad;
    std::istringstream in(formatted);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > static_cast<size_t>(fmt::maxLineLength) && original.find(line) == std::string::npos)
            bad.push_back(line);
    return bad;
}

// Texts left as they were, with the reasons.
std::vector<std::string> leftAs;

void checkGuarantees(const Program& p, int& formatted, int& left) {
    SCOPED_TRACE(p.name);
    IncludeDir dir(p.includes);
    fmt::Outcome o = fmt::formatSource({p.name, "", p.source});
    Reading before = readProgram(p.source, p.includes);
    if (!o.formatted) {
        ++left;
        leftAs.push_back(o.message);
        EXPECT_EQ(o.text, p.source);
        EXPECT_NE(o.message.find("left as it is"), std::string::npos) << o.message;
        // a program that compiles is always formatted
        EXPECT_FALSE(before.clean) << o.message;
        return;
    }
    ++formatted;
    Reading after = readProgram(o.text, p.includes);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.errors, before.errors);
    EXPECT_EQ(after.fatal, before.fatal);
    EXPECT_EQ(after.pgm, before.pgm);
    if (before.clean) {
        EXPECT_FALSE(before.pgm.empty());
    }
    EXPECT_EQ(after.symbols, before.symbols);
    EXPECT_EQ(after.comments, before.comments);
    EXPECT_TRUE(overlongLines(o.text, p.source).empty());
    fmt::Outcome again = fmt::formatSource({p.name, "", o.text});
    EXPECT_TRUE(again.formatted) << again.message;
    EXPECT_FALSE(again.changed());
    EXPECT_EQ(again.text, o.text);
}

TEST(guarantees, everyProgramOfTheProject) {
    int formatted = 0, left = 0;
    std::vector<Program> all = projectPrograms();
    ASSERT_GT(all.size(), 100u);
    for (const Program& p : all) checkGuarantees(p, formatted, left);
    // most texts with errors are formatted too
    EXPECT_GT(formatted, 10 * left) << formatted << " formatted, " << left << " left as they were:\n"
                                    << ::testing::PrintToString(leftAs);
}

// The include files of a program, each formatted alone as a fragment of
// declarations or statements; the program then compiles as before.
TEST(guarantees, includeFilesAsFragments) {
    Includes includes = {{"DECL.INC", "const n=3;\nvar a,b:integer;\n{ shared }\nprocedure p(x:integer);begin a:=x end;\n"},
                         {"BODY.INC", "a:=n;p(a);if a>b then b:=a else\n  b:=0\n"}};
    std::string program = "PROGRAM I;\n{$I DECL.INC}\nBEGIN\n{$I BODY.INC}\nEND.\n";
    Reading before = readProgram(program, includes);
    ASSERT_TRUE(before.clean);
    IncludeDir dir(includes);
    Includes formatted;
    for (const auto& inc : includes) {
        fmt::Outcome o = fmt::formatSource({inc.first, inc.first, inc.second});
        ASSERT_TRUE(o.formatted) << o.message;
        formatted.push_back({inc.first, o.text});
    }
    EXPECT_EQ(formatted[0].second,
              "CONST\n  n = 3;\nVAR\n  a, b: integer;\n{ shared }\nPROCEDURE p(x: integer);\nBEGIN\n  a := x\nEND;\n");
    EXPECT_EQ(formatted[1].second, "a := n;\np(a);\nIF a > b THEN\n  b := a\nELSE\n  b := 0\n");
    Reading after = readProgram(program, formatted);
    EXPECT_EQ(after.pgm, before.pgm);
    EXPECT_EQ(after.symbols, before.symbols);
    // a directive in an include file replaces it: what follows its line is
    // never read, and kept as it is
    fmt::Outcome chained = fmt::formatSource({"C.INC", "C.INC", "x:=1;\n{$I BODY.INC}\nnever   read:=at all\n"});
    ASSERT_TRUE(chained.formatted) << chained.message;
    EXPECT_EQ(chained.text, "x := 1;\n{$I BODY.INC}\nnever   read:=at all\n");
    // the program itself: its directive lines are kept
    fmt::Outcome o = fmt::formatSource({"I.src", "", program});
    ASSERT_TRUE(o.formatted) << o.message;
    EXPECT_EQ(o.text, program);
}

// An include file formatted with the program that reads it: laid out where
// its directive stands, and checked by compiling the program with it.
TEST(guarantees, includeFilesInTheirProgramsContext) {
    Includes includes = {{"V.INC", "X,Y:INTEGER;Z:CHAR;\n"}, {"A.INC", "X:=1;if x>0 then y:=2\n"}};
    std::string program = "PROGRAM F;\nVAR\n{$I V.INC}\nBEGIN\n  IF TRUE THEN\n  BEGIN\n{$I A.INC}\n  END\nEND.\n";
    IncludeDir dir(includes);
    std::vector<std::string> companions = {fmt::canonicalPath("A.INC"), fmt::canonicalPath("V.INC")};
    std::map<std::string, fmt::Outcome> included;
    fmt::Outcome o = fmt::formatSource({"F.src", "", program}, companions, &included);
    ASSERT_TRUE(o.formatted) << o.message;
    EXPECT_EQ(o.text, program);
    ASSERT_EQ(included.size(), 2u);
    const fmt::Outcome& v = included[companions[1]];
    const fmt::Outcome& a = included[companions[0]];
    ASSERT_TRUE(v.formatted && a.formatted) << v.message << a.message;
    // the declarations in the VAR section, the statements inside BEGIN ... END
    EXPECT_EQ(v.text, "  X, Y: INTEGER;\n  Z: CHAR;\n");
    EXPECT_EQ(a.text, "    X := 1;\n    IF x > 0 THEN\n      y := 2\n");
    Reading before = readProgram(program, includes);
    ASSERT_TRUE(before.clean);
    Reading after = readProgram(program, {{"V.INC", v.text}, {"A.INC", a.text}});
    EXPECT_EQ(after.pgm, before.pgm);
    EXPECT_EQ(after.symbols, before.symbols);
}

// The formatted DEMO, checked line by line: the shipped example is it.
TEST(golden, demo) {
    fs::path root = PGMC_SOURCE_DIR;
    std::string before = readFile(root / "tests/pgmfmt/DEMO.before.src");
    std::string golden = readFile(root / "examples/DEMO.src");
    fmt::Outcome o = fmt::formatSource({"DEMO.src", "", before});
    ASSERT_TRUE(o.formatted) << o.message;
    EXPECT_EQ(o.text, golden);
    fmt::Outcome again = fmt::formatSource({"DEMO.src", "", golden});
    EXPECT_FALSE(again.changed());
    EXPECT_EQ(readProgram(before).pgm, readProgram(golden).pgm);
}

} // namespace
} // namespace pgmc::test

namespace pgmc::test {
namespace {

// Programs of the project changed at random places (a character dropped,
// a line end, a blank, a comment or a skipped character put in, a line
// doubled), with a fixed seed: the guarantees hold for each, and a text
// left as it is says why.
TEST(guarantees, changedPrograms) {
    std::vector<Program> all = projectPrograms();
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffff;
    };
    const char* const inserts[] = {"\n", " ", "{ c }", "\n{ own }\n", "#", ";", "\n\n\n", "BEGIN ", " END", "(", ")"};
    int formatted = 0, left = 0;
    for (const Program& p : all) {
        if (p.source.size() > 20000) continue;
        for (int round = 0; round < 20; ++round) {
            Program q = p;
            q.name += " changed " + std::to_string(round);
            for (int k = 0; k < 3 && !q.source.empty(); ++k) {
                size_t at = next() % q.source.size();
                switch (next() % 3) {
                case 0: q.source.erase(at, 1); break;
                case 1: q.source.insert(at, inserts[next() % (sizeof inserts / sizeof inserts[0])]); break;
                default: {
                    size_t b = q.source.rfind('\n', at);
                    b = b == std::string::npos ? 0 : b + 1;
                    size_t e = q.source.find('\n', at);
                    if (e != std::string::npos) q.source.insert(b, q.source.substr(b, e + 1 - b));
                }
                }
            }
            checkGuarantees(q, formatted, left);
        }
    }
    EXPECT_GT(formatted, 5 * left) << formatted << " formatted, " << left << " left as they were:\n"
                                   << ::testing::PrintToString(leftAs);
}

} // namespace
} // namespace pgmc::test
