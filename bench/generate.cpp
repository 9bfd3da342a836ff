// Writes the benchmark sources into a directory:
//   BIGCODE.src  code close to the 60000-byte buffer, 640 names
//   LONGSRC.src  200000 lines, mostly comments and empty statements
//   PROCS.src    many procedures of short statements, code close to the buffer
//   NAMES.src    440 global names used from 24 procedures, code close to the buffer
// or, given line counts, the long source at each of these lengths, for the
// plot of time against source size:
//   pgmc_bench_gen DIR [LINES...]      (writes DIR/L<LINES>.src)
#include "bench/programs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    struct Item {
        std::string name;
        std::string text;
    };
    std::vector<Item> items;
    for (int i = 2; i < argc; ++i) {
        int lines = atoi(argv[i]);
        if (lines < 5 || lines > 1000000) {
            fprintf(stderr, "pgmc_bench_gen: %s: a line count from 5 to 1000000\n", argv[i]);
            return 2;
        }
        char name[32];
        snprintf(name, sizeof name, "L%d.src", lines);
        items.push_back({name, pgmc::bench::longSourceProgram(lines)});
    }
    if (items.empty())
        items = {{"BIGCODE.src", pgmc::bench::fittedBigCodeProgram()},
                 {"LONGSRC.src", pgmc::bench::longSourceProgram()},
                 {"PROCS.src", pgmc::bench::fittedManyProceduresProgram()},
                 {"NAMES.src", pgmc::bench::fittedManyNamesProgram()}};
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
