// libFuzzer target: one input compiled in process (see fuzz_input.h for the
// layout of an input and the checks made).
#include "fuzz/fuzz_input.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        pgmc::fuzz::runInput(data, size);
    } catch (const pgmc::fuzz::Violation& v) {
        fprintf(stderr, "pgmc_fuzz: %s\n", v.what.c_str());
        abort();
    }
    return 0;
}
