// pgmfmt's speed against the compiler's: a formatting (both compilations
// under the observer, the layout, the check and the second layout) of the
// benchmark's long source of 200 000 lines, of BIGCODE and of PROCS, each
// against a plain compilation of the same text in process.
//   pgmfmt_bench [RUNS [LONGSRC|BIGCODE|PROCS|FILE]]   (11 runs, all three)
#include "bench/median.h"
#include "bench/programs.h"
#include "driver/compiler.h"
#include "pgmfmt/format.h"
#include "platform/memory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pgmc::bench::medianMs;

void compare(const char* name, const std::string& text, int runs) {
    pgmc::bench::MemFiles files;
    files.views["B.src"] = text;
    pgmc::NullConsole con;
    double compile = medianMs(runs, [&] { pgmc::runCompiler({"--batch", "B"}, con, files); });
    pgmc::fmt::Outcome o = pgmc::fmt::formatSource({"B.src", "", text});
    // the text as generated, which the layout changes (compiled twice), and
    // the formatted text, as a program kept formatted is formatted again
    double first = medianMs(runs, [&] { pgmc::fmt::formatSource({"B.src", "", text}); });
    std::string formatted = o.text;
    double format = medianMs(runs, [&] { pgmc::fmt::formatSource({"B.src", "", formatted}); });
    printf("%-8s %7d lines  compile %7.2f ms  format: changed %7.2f ms (%.2f), formatted %7.2f ms (%.2f)%s\n",
           name, pgmc::bench::countLines(text), compile, first, first / compile, format, format / compile,
           o.formatted ? "" : "  (left as it is)");
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    // a second argument that names one of the programs measures only that one
    std::string only = argc > 2 ? argv[2] : "";
    bool named = only == "LONGSRC" || only == "BIGCODE" || only == "PROCS";
    if (!named || only == "LONGSRC") compare("LONGSRC", pgmc::bench::longSourceProgram(200000), runs);
    if (!named || only == "BIGCODE") compare("BIGCODE", pgmc::bench::fittedBigCodeProgram(), runs);
    if (!named || only == "PROCS") compare("PROCS", pgmc::bench::fittedManyProceduresProgram(), runs);
    if (argc > 2 && !named) {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        compare("FILE", s.str(), runs);
    }
    return 0;
}
