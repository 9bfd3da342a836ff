// Compiles the generated benchmark programs in process, with the console
// captured and all files in memory, and reports source bytes and lines per
// second.
#include "bench/programs.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace pgmc::bench;

// Fitting compiles many trial programs, so the text is built once, on the first call, and kept in
// a static. The call is an argument of compileLoop and is therefore finished before the timed loop
// starts.
const std::string& bigCode() {
    static const std::string text = fittedBigCodeProgram();
    return text;
}

const std::string& manyProcedures() {
    static const std::string text = fittedManyProceduresProgram();
    return text;
}

const std::string& longSource() {
    static const std::string text = longSourceProgram();
    return text;
}

void compileLoop(benchmark::State& state, const std::string& name, const std::string& text,
                 bool list) {
    // Shared by all iterations, so the loop measures repeated compilations with the same file and
    // console objects.
    MemFiles files;
    ScriptConsole con;
    BenchRun run;
    for (auto _ : state) {
        run = compileInProcess(name, text, list, files, con);
        benchmark::DoNotOptimize(run);
    }
    // Only the result of the last iteration is checked, which is enough because each iteration
    // compiles the same text with the same options.
    if (!run.clean) {
        state.SkipWithError("the benchmark program did not compile cleanly");
        return;
    }
    auto iterations = static_cast<int64_t>(state.iterations());
    double lines = countLines(text);
    state.SetBytesProcessed(iterations * static_cast<int64_t>(text.size()));
    // kIsRate divides by the elapsed time, so the value given is the total over all iterations;
    // the counters below are plain sizes of a single run.
    state.counters["lines/s"] =
        benchmark::Counter(lines * static_cast<double>(iterations), benchmark::Counter::kIsRate);
    state.counters["src_bytes"] = static_cast<double>(text.size());
    state.counters["src_lines"] = lines;
    state.counters["pgm_bytes"] = static_cast<double>(run.objectSize);
    state.counters["lst_bytes"] = static_cast<double>(run.listingSize);
    state.counters["con_bytes"] = static_cast<double>(run.consoleSize);
}

void BM_bigCode(benchmark::State& state) { compileLoop(state, "BIGCODE", bigCode(), false); }
void BM_longSource(benchmark::State& state) { compileLoop(state, "LONGSRC", longSource(), false); }
// Same source as BM_longSource, so the difference between the two times is the cost of LIST.
void BM_longSourceList(benchmark::State& state) {
    compileLoop(state, "LONGSRC", longSource(), true);
}
void BM_manyProcedures(benchmark::State& state) {
    compileLoop(state, "PROCS", manyProcedures(), false);
}

BENCHMARK(BM_bigCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_longSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_longSourceList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_manyProcedures)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
