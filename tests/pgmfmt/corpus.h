// The programs of the project that the formatter is tried on, and how the
// tests read a program: compiled in process, with the symbols and comments
// its scanner passed, as text.
#pragma once

#include "tests/support/memory_files.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pgmc::test {

using Includes = std::vector<std::pair<std::string, std::string>>;

struct Program {
    std::string name;
    std::string source;
    Includes includes;
};

// The examples, the golden and foreign programs, the fuzz corpus, the
// benchmark's programs and the examples of docs/errors.md and
// docs/language.md.
std::vector<Program> projectPrograms();

struct Reading {
    int status = -1;
    std::vector<int> errors;
    std::string fatal;
    Bytes pgm;
    bool clean = false;
    // each symbol as "file|text", reserved words in capitals; each comment
    // as "file|text"
    std::vector<std::string> symbols, comments;
};

// `pgmc --batch T` over the source, with the include files in memory.
Reading readProgram(const std::string& source, const Includes& includes = {});

// A fresh directory holding the include files, the current directory while
// it lives (the formatter reads include files as the compiler does,
// relative to it).
class IncludeDir {
public:
    explicit IncludeDir(const Includes& includes);
    ~IncludeDir();
    IncludeDir(const IncludeDir&) = delete;
    IncludeDir& operator=(const IncludeDir&) = delete;
    std::filesystem::path path;

private:
    std::filesystem::path before;
};

std::string readFile(const std::filesystem::path& p);

} // namespace pgmc::test
