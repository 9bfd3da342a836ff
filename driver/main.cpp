/*
 * Hands runCompiler the words after argv[0]; its result is the exit status.
 */
#include "driver/compiler.h"
#include "platform/posix.h"

int main(int argc, char** argv) {
    pgmc::openClosedStandardDescriptors();
    pgmc::PosixConsole con;
    pgmc::PosixFileSystem fs;
    std::vector<std::string> args(argv + 1, argv + argc);
    return pgmc::runCompiler(args, con, fs);
}
