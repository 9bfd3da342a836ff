#include "driver/compiler.h"
#include "driver/explain.h"
#include "platform/pager.h"
#include "platform/posix.h"

int main(int argc, char** argv) {
    pgmc::openClosedStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    // an entry of the error index is read in a pager on a terminal; the
    // pager outlives the console, which lets go of its output first
    pgmc::Pager pager;
    if (!args.empty() && pgmc::isExplainRequest(args[0]) && pgmc::pagerWanted()) pager.start();
    pgmc::PosixConsole con;
    pgmc::PosixFileSystem fs;
    return pgmc::runCompiler(args, con, fs);
}
