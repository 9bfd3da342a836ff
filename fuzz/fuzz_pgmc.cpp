// libFuzzer target: one input compiled in process, then a fixed program
// whose run must equal a fresh one (see fuzz_input.h for the layout of an
// input and the checks made).
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>

// The fixed program's fresh run, before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pgmc::fuzz::freshCheckRun();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        pgmc::fuzz::runInput(data, size);
    } catch (const pgmc::fuzz::Violation& v) {
        fprintf(stderr, "pgmc_fuzz: %s\n", v.what.c_str());
        abort();
    }
    return 0;
}
