// pgmc-lsp's speed and memory: an analysis of the largest program pgmc
// accepts (BIGCODE), in process, and of the requests on it; the heap and
// the resident set across thousands of changes.
#include "bench/median.h"
#include "bench/programs.h"
#include "lsp/analysis.h"
#include "lsp/server.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using namespace pgmc::lsp;
using Clock = std::chrono::steady_clock;

using pgmc::bench::medianMs;

// Returns the number on the first line of /proc/self/status that starts with field, or -1 when no
// line does. Callers pass the colon too, so that "VmRSS:" leaves "   1234 kB" to convert: stol
// skips the blanks, stops at the unit and gives 1234.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(strlen(field)));
    return -1;
}

// An id of 0 leaves the member out, which makes the message a JSON-RPC notification, to which no
// reply is due; the requests below pass a nonzero id.
json message(const std::string& method, json params, int id = 0) {
    json m{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
    if (id) m["id"] = id;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, so the lower bound turns "x" into one run. The
    // reply sizes below are divided by runs, which must therefore not be 0.
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    int changes = argc > 2 ? std::max(1, atoi(argv[2])) : 5000;
    const std::string big = pgmc::bench::fittedBigCodeProgram();
    const std::string uri = "file:///bench/BIGCODE.src";
    Text text = std::make_shared<const std::string>(big);

    // This analysis stays outside the timing and supplies the counts printed; files[0] is the
    // document itself. The empty path and the null openTexts give it neither a directory nor open
    // documents to read from.
    auto a = analyse(uri, "", text, nullptr);
    printf("BIGCODE: %zu bytes, %d lines; %zu names entered, %zu looked up, %zu symbols and comments read, "
           "%zu errors, status %d\n",
           big.size(), pgmc::bench::countLines(big), a->entered.size(), a->lookups.size(),
           a->files[0].tokens.size() + a->files[0].comments.size(),
           a->problems.size(), a->status);
    // Each run drops its result at once, so releasing the tables is part of the time measured.
    double analysis = medianMs(runs, [&] { analyse(uri, "", text, nullptr); });
    printf("analysis in process (compile and record):  %.2f ms (median of %d)\n", analysis, runs);

    // Counts the bytes of every message this server sends, diagnostics as well as replies; the
    // request loop below takes differences of it.
    size_t replies = 0;
    Server server([&](const std::string& body) { replies += body.size(); });
    server.receive(message("initialize", {{"capabilities", json::object()}}, 1).dump());
    server.receive(message("textDocument/didOpen",
                           {{"textDocument", {{"uri", uri}, {"languageId", "pgm"}, {"version", 1}, {"text", big}}}})
                       .dump());
    server.idle();
    // a change as the editor sends it: the whole text in one JSON message
    std::string edited = big + "\n";
    // Both change messages are built before the clock runs, so that writing the JSON is not
    // measured, while parsing it is.
    std::string changeA = message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                             {"contentChanges", json::array({{{"text", edited}}})}})
                              .dump();
    std::string changeB = message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                                             {"contentChanges", json::array({{{"text", big}}})}})
                              .dump();
    // The server was opened with big, so the first run must send changeA, the text with one more
    // newline. Alternating from there makes each change differ from the text the server holds.
    bool flip = false;
    double change = medianMs(runs, [&] {
        server.receive((flip = !flip) ? changeA : changeB);
        server.idle();
    });
    printf("didChange through the server (JSON in, analysis, diagnostics out):  %.2f ms\n", change);

    // requests at a name in the main statement part: the last "G0" of the text
    size_t at = big.rfind("G0");
    // Protocol positions count from 0, so the number of newlines before the name is its line. The
    // character is the distance from the line's start: with the last newline at 99 and the name at
    // 105 it is 105 - 100 = 5. The added newline at the end of changeA moves neither, so the
    // position holds whichever text was sent last.
    size_t line = static_cast<size_t>(std::count(big.begin(), big.begin() + static_cast<long>(at), '\n'));
    size_t character = at - (big.rfind('\n', at) + 1);
    json position{{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
    for (const char* method : {"textDocument/hover", "textDocument/definition", "textDocument/references",
                               "textDocument/completion", "textDocument/documentSymbol",
                               "textDocument/signatureHelp", "textDocument/documentHighlight",
                               "textDocument/semanticTokens/full", "textDocument/foldingRange"}) {
        // All the methods get the same parameters, position included; only references needs a
        // context as well.
        json params = position;
        if (std::string(method) == "textDocument/references") params["context"] = {{"includeDeclaration", true}};
        std::string body = message(method, params, 7).dump();
        // The bytes sent during the runs, divided by their number, give the size of one reply. The
        // server has been idle since the last change, so the requests work on a text already
        // handled.
        size_t before = replies;
        double ms = medianMs(runs, [&] { server.receive(body); });
        printf("%-28s %.3f ms (reply %zu bytes)\n", method, ms, (replies - before) / static_cast<size_t>(runs));
    }

    // long sources: an edit to its diagnostics at 20 000 and 40 000 lines,
    // and a burst of 50 changes on the longer one followed by a hover
    for (int lines : {20000, 40000}) {
        const std::string program = pgmc::bench::longSourceProgram(lines);
        const std::string longUri = "file:///bench/LONG" + std::to_string(lines) + ".src";
        // Each length gets a server of its own whose output is thrown away, as only the time
        // matters here.
        Server longServer([](const std::string&) {});
        longServer.receive(message("initialize", {{"capabilities", json::object()}}, 1).dump());
        longServer.receive(message("textDocument/didOpen", {{"textDocument", {{"uri", longUri}, {"text", program}}}}).dump());
        longServer.idle();
        std::string longA = message("textDocument/didChange",
                                    {{"textDocument", {{"uri", longUri}}},
                                     {"contentChanges", json::array({{{"text", program + "\n"}}})}})
                                .dump();
        std::string longB = message("textDocument/didChange",
                                    {{"textDocument", {{"uri", longUri}}}, {"contentChanges", json::array({{{"text", program}}})}})
                                .dump();
        // Starts false for the same reason as flip above: the first change must be longA, since
        // program is already open.
        bool other = false;
        double ms = medianMs(runs, [&] {
            longServer.receive((other = !other) ? longA : longB);
            longServer.idle();
        });
        printf("didChange at %d lines (%zu bytes), to diagnostics:  %.2f ms\n", lines, program.size(), ms);
        if (lines != 40000) continue;
        std::string hover = message("textDocument/hover", {{"textDocument", {{"uri", longUri}}},
                                                          {"position", {{"line", 1}, {"character", 0}}}},
                                    9)
                                .dump();
        // A burst costs far more than a single change, so it is repeated a fifth as often but at
        // least once: 50 runs give 10 bursts, 3 give 1.
        double burst = medianMs(std::max(1, runs / 5), [&] {
            // No idle between the changes: they are all received before the hover, as when an
            // editor sends faster than the server works. The burst begins with longB and ends, at
            // i = 49, with longA, so the next one begins with a different text again.
            for (int i = 0; i < 50; ++i) longServer.receive(i % 2 ? longA : longB);
            longServer.receive(hover);
        });
        printf("50 changes at once at %d lines, then a hover answered:  %.2f ms\n", lines, burst);
    }

    // memory across many changes, alternating two texts
    auto edit = [&](int i) {
        // Even numbers send changeB and odd ones changeA. The warm-up ends on 99 and the measured
        // loop begins again at 0, so the alternation goes on across the two.
        server.receive(i % 2 ? changeA : changeB);
        server.idle();
    };
    // These changes come before the first readings so that memory the server takes once and keeps
    // does not look like growth per change.
    for (int i = 0; i < 100; ++i) edit(i);
    size_t heapWarm = mallinfo2().uordblks;
    long rssWarm = statusKb("VmRSS:");
    auto start = Clock::now();
    for (int i = 0; i < changes; ++i) edit(i);
    double total = std::chrono::duration<double>(Clock::now() - start).count();
    size_t heapEnd = mallinfo2().uordblks;
    long rssEnd = statusKb("VmRSS:");
    // The heap figures are bytes and are divided by 1024 to match the kilobytes of /proc. The peak
    // is that of the whole process, so the long sources measured earlier count in it too.
    printf("%d changes of BIGCODE in %.1f s: heap in use %zu KB -> %zu KB, resident %ld KB -> %ld KB "
           "(peak %ld KB)\n",
           changes, total, heapWarm / 1024, heapEnd / 1024, rssWarm, rssEnd, statusKb("VmHWM:"));
    return 0;
}
