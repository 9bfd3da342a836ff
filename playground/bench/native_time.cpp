// The native side of the playground's benchmark: each program compiled
// through the page's own entry, in process, as the page's worker compiles
// it.
//   pgmc_playground_time TIMES FILE.src...   prints "NAME.src MILLISECONDS" per file
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

extern "C" {
void pgClearFiles();
void pgSetFile(const char* name, const char* text, int length);
double pgTimeCompile(const char* program, int times);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: pgmc_playground_time TIMES FILE.src...\n");
        return 2;
    }
    int times = atoi(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string path = argv[i], data = text.str();
        std::string name = path.substr(path.rfind('/') + 1);
        pgClearFiles();
        pgSetFile(name.c_str(), data.data(), static_cast<int>(data.size()));
        pgTimeCompile(name.c_str(), 1);   // warm caches, as the page's first compile does
        printf("%s %.4f\n", name.c_str(), pgTimeCompile(name.c_str(), times) / times);
    }
    return 0;
}
