/*
 * Hands the command-line words to runPgmdis, writes out the two texts it gathered, and turns a
 * failed flush into status 1.
 */
#include "pgmdis/tool.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    int status = pgmc::dis::runPgmdis(args, out, err);
    fwrite(out.data(), 1, out.size(), stdout);
    fwrite(err.data(), 1, err.size(), stderr);
    if (fflush(stdout) != 0 && status == 0) status = 1;
    return status;
}
