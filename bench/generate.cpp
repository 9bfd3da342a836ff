// Writes the benchmark sources into a directory:
//   BIGCODE.src  code close to the 60000-byte buffer, 640 names
//   LONGSRC.src  200000 lines, mostly comments and empty statements
//   PROCS.src    many procedures of short statements, code close to the buffer
#include "bench/programs.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    struct Item {
        const char* name;
        std::string text;
    } items[] = {{"BIGCODE.src", pgmc::bench::fittedBigCodeProgram()},
                 {"LONGSRC.src", pgmc::bench::longSourceProgram()},
                 {"PROCS.src", pgmc::bench::fittedManyProceduresProgram()}};
    for (const Item& item : items) {
        std::string path = dir + "/" + item.name;
        std::ofstream out(path, std::ios::binary);
        out << item.text;
        if (!out.flush()) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        printf("%s: %zu bytes, %d lines\n", path.c_str(), item.text.size(),
               pgmc::bench::countLines(item.text));
    }
    return 0;
}
