// pgmc-lsp: the language server, on standard input and output.
#include "driver/compiler.h"
#include "lsp/framing.h"
#include "lsp/server.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <unistd.h>

namespace {

const char* const usageText =
    "usage: pgmc-lsp [--stdio]\n"
    "A language server for the dialect of pgmc: it speaks the Language Server\n"
    "Protocol on standard input and output. Start it from an editor.\n"
    "\n"
    "  --stdio        talk on standard input and output, the only way it talks\n"
    "                 (for the clients that pass it)\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n";

// The version is the compiler's: the server compiles with it.
std::string versionText() {
    std::string v = pgmc::pgmcVersion;
    return "pgmc-lsp " + v.substr(v.rfind(' ') + 1) + "\n";
}

// Whether a message has begun to come: read already, or waiting in the pipe.
bool inputWaiting() {
    if (std::cin.rdbuf()->in_avail() > 0) return true;
    pollfd in{0, POLLIN, 0};
    return poll(&in, 1, 0) > 0;
}

bool writeAll(const std::string& s) {
    const char* p = s.data();
    size_t n = s.size();
    while (n > 0) {
        ssize_t w = ::write(1, p, n);
        if (w <= 0) return false;   // an error; 0 bytes of n > 0: nothing more goes
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << usageText;
            return std::cout.flush() ? 0 : 1;
        }
        if (a == "--version") {
            std::cout << versionText();
            return std::cout.flush() ? 0 : 1;
        }
        if (a != "--stdio") {
            std::cerr << "pgmc-lsp: " << (a[0] == '-' ? "unknown option " : "unexpected argument ") << a
                      << "\nTry pgmc-lsp --help\n";
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);   // a client gone shows as a failed write
    std::ios::sync_with_stdio(false);
    bool outputFailed = false;
    pgmc::lsp::Server server([&](const std::string& body) {
        if (!outputFailed && !writeAll(pgmc::lsp::frame(body))) outputFailed = true;
    });
    pgmc::lsp::MessageReader reader(std::cin);
    std::string body, problem;
    while (!server.finished() && !outputFailed) {
        // of a burst of changes only the newest text is analysed
        if (!inputWaiting()) server.idle();
        auto r = reader.next(body, problem);
        if (r == pgmc::lsp::MessageReader::end) return server.exitStatus();
        if (r == pgmc::lsp::MessageReader::malformed)
            server.malformed(problem);
        else
            server.receive(body);
    }
    return server.finished() ? server.exitStatus() : 1;
}
