/*
 * Compiles source text in process and turns wrong outcomes into GoogleTest failures. Statement
 * checks go through compileStatement, compileProgram and compile in turn, so they get the
 * disassembly check as well. expectFatal judges a result its caller already holds, while the
 * runBinary pair starts a separate process.
 */
#include "tests/harness.h"

#include "pgmdis/disasm.h"

#include <gtest/gtest.h>

namespace pgmc::test {

CompileResult compile(const std::string& source, const std::string& keys,
                      std::vector<std::string> args,
                      std::initializer_list<std::pair<const std::string, std::string>> extra, int afterKeys) {
    CompileResult r = compileUnchecked(source, keys, std::move(args), extra, afterKeys);
    // An empty object, as a fatal stop leaves, has nothing to disassemble. ADD_FAILURE does not
    // return, so the caller still gets the result.
    if (r.clean && !r.pgm.empty()) {
        std::vector<std::string> problems = dis::objectProblems(r.pgm);
        if (!problems.empty())
            ADD_FAILURE() << "object file does not disassemble cleanly: " << problems[0];
    }
    return r;
}

StatementRun compileProgram(const std::string& source) {
    CompileResult r = compile(source, "", {"T"}, {}, '\r');   // ENTER at every pause
    return {r.status, r.pgm, statementPart(r.pgm), r.errors, r.out};
}

StatementRun compileStatement(const std::string& declarations, const std::string& statement) {
    return compileProgram(program(declarations, statement));
}

void expectStatement(const std::string& declarations, const StatementCase& c, int entry) {
    SCOPED_TRACE(c.statement);
    StatementRun r = compileStatement(declarations, c.statement);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, c.errors);
    if (entry >= 0) {
        // Guards the two reads below; on failure ASSERT_GE leaves this function, skipping the code
        // comparison.
        ASSERT_GE(r.pgm.size(), 2u);
        // Low byte first: bytes 191 and 7 give 191 + 7 * 256 = 1983.
        EXPECT_EQ(r.pgm[0] | r.pgm[1] << 8, entry);
    }
    EXPECT_EQ(hex(r.code), hex(c.code));
}

void expectStatements(const std::string& declarations, const std::vector<StatementCase>& cases,
                      int entry) {
    for (const StatementCase& c : cases) expectStatement(declarations, c, entry);
}

void expectFatal(const CompileResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    // A mismatch prints at most the last 300 characters; the size test keeps the unsigned
    // subtraction from wrapping on shorter output.
    EXPECT_TRUE(r.out.ends_with(message))
        << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
    EXPECT_TRUE(r.pgmExists);
    EXPECT_TRUE(r.pgm.empty());
}

BinaryRun runBinary(const std::string& dir, const std::vector<std::string>& args,
                  const std::string& input) {
    BinaryOptions o;
    o.dir = dir;
    o.args = args;
    o.input = input;
    return runBinary(o);
}

BinaryRun runBinary(BinaryOptions options) {
    // A binary set by the caller takes precedence over this build's.
    if (options.binary.empty()) options.binary = PGMC_BINARY;
    return runProgram(options);
}

} // namespace pgmc::test
