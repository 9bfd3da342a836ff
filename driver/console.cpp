#include "driver/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

// Every text formatted here (a source line with its number, a file name)
// fits the buffer; a longer one would be cut.
void conPrintf(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n > 0) out(text, std::min(static_cast<size_t>(n), sizeof text - 1));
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
