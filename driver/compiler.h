// One compilation: from the command line to the object file and the listing.
#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

namespace pgmc {

// the version, from project() in CMakeLists.txt (generated version.cpp):
// "pgmc N.N.N" and "N.N.N"
extern const char pgmcVersion[];
extern const char pgmcVersionNumber[];

const int programNameSize = 80;   // the name typed at the prompt: at most 79 characters
// A name on the command line may be as long as the longest path the system
// opens (4095 characters), ".src" included.
const int pathSize = 4096;
extern char programName[pathSize];   // the name as given, then the source path
extern char objectPath[pathSize];

// The start of every run: leaves every subsystem as a fresh process has it,
// each through its own reset, with the standard identifiers entered. Tests
// that drive a part of the compiler by itself begin with it too (after
// bindPlatform), and end with closeCompiler.
void initCompiler();
// Closes every file of the run and releases the code buffer.
void closeCompiler();

// args are the command-line words after the program's own name. Returns the
// exit status: 0 after a complete run, 1 after a fatal stop, 2 in batch mode
// when errors were reported.
int runCompiler(const std::vector<std::string>& args, Console& con, FileSystem& fs);

} // namespace pgmc
