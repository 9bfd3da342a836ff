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
}

void bindPlatform(Console* con, FileSystem* fs) {
    current = con;
    files = fs;
}

FileSystem& fileSystem() { return *files; }

Console& console() { return *current; }

void conWrite(const char* text, size_t n) { current->out(text, n); }

void conPrintf(const char* fmt, ...) {
    char small[512];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        current->out(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(args, fmt);
    vsnprintf(big.data(), big.size(), fmt, args);
    va_end(args);
    current->out(big.data(), static_cast<size_t>(n));
}

void conError(const char* text) { current->err(text, strlen(text)); }

void conFatal(const char* text) {
    if (batchMode)
        conError(text);
    else
        conWrite(text);
}

int readConsoleKey() { return current->readKey(); }

} // namespace pgmc
