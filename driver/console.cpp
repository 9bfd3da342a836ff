#include "driver/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace pgmc {

bool batchMode;

namespace {
Console* current;
FileSystem* files;
bool outLineOpen;   // standard output stands behind text without its line end

void out(const char* text, size_t n) {
    if (n == 0) return;
    current->out(text, n);
    outLineOpen = text[n - 1] != '\n';
}
} // namespace

void bindPlatform(Console* con, FileSystem* fs) {
    current = con;
    files = fs;
    outLineOpen = false;
}

FileSystem& fileSystem() { return *files; }

Console& console() { return *current; }

void conWrite(const char* text, size_t n) { out(text, n); }

void conPrintf(const char* fmt, ...) {
    char small[512];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, fmt);
    vsnprintf(big.data(), big.size(), fmt, args);
    va_end(args);
    out(big.data(), static_cast<size_t>(n));
}

// When both streams reach one place (a terminal, an editor's build window,
// 2>&1), a message on standard error must not continue a line that standard
// output left open: that line is ended first.
void conError(const char* text) {
    if (outLineOpen) out("\n", 1);
    current->err(text, strlen(text));
}

void conFatal(const char* text) {
    if (batchMode)
        conError(text);
    else
        conWrite(text);
}

int readConsoleKey() { return current->readKey(); }

} // namespace pgmc
