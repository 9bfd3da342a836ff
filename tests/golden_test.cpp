// Whole programs against their expected object file, listing and console
// text, checked byte for byte: tests/data/golden/NAME.src with NAME.pgm,
// NAME.lst and NAME.console beside it. A differing object file is shown as
// the difference of the two disassemblies.
#include "tests/harness.h"

#include "driver/compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace pgmc::test;
namespace fs = std::filesystem;

namespace {

const fs::path goldenDir = fs::path(PGMC_SOURCE_DIR) / "tests/data/golden";

struct Golden {
    std::string source, object, listing, console;
};

Golden load(const std::string& name) {
    return {readFile(goldenDir / (name + ".src")), readFile(goldenDir / (name + ".pgm")),
            readFile(goldenDir / (name + ".lst")), readFile(goldenDir / (name + ".console"))};
}

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// In process and as a real process in a directory of its own, `pgmc NAME
// LIST` with no key to read.
void expectGolden(const std::string& name) {
    SCOPED_TRACE(name);
    const Golden g = load(name);
    ASSERT_FALSE(g.source.empty());
    ASSERT_FALSE(g.object.empty());

    MemFiles files{{name + ".src", g.source}};
    ScriptConsole con;
    EXPECT_EQ(pgmc::runCompiler({name, "LIST"}, con, files), 0);
    EXPECT_OBJECT(files.bytes(name + ".pgm"), bytesOf(g.object));
    EXPECT_EQ(files.text(name + ".lst"), g.listing);
    EXPECT_EQ(con.stdoutText, g.console);
    EXPECT_EQ(con.stderrText, "");
    EXPECT_EQ(con.keyReads, 0);

    char work[] = "/tmp/pgmc-golden-XXXXXX";
    ASSERT_NE(mkdtemp(work), nullptr);
    const fs::path dir = work;
    writeFile(dir / (name + ".src"), g.source);
    BinaryRun run = runBinary(dir, {name, "LIST"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, g.console);
    EXPECT_EQ(run.err, "");
    EXPECT_OBJECT(bytesOf(readFile(dir / (name + ".pgm"))), bytesOf(g.object));
    EXPECT_EQ(readFile(dir / (name + ".lst")), g.listing);
    fs::remove_all(dir);
}

} // namespace

// The shipped example: 778 bytes of object, 10055 of listing.
TEST(golden, demo) {
    expectGolden("DEMO");
    const Golden g = load("DEMO");
    EXPECT_EQ(g.object.size(), 778u);
    EXPECT_EQ(g.listing.size(), 10055u);
    // the golden's source is the example installed with pgmc
    EXPECT_EQ(readFile(fs::path(PGMC_SOURCE_DIR) / "examples/DEMO.src"), g.source);
}
