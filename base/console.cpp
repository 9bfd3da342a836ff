#include "base/console.h"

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

// Standard output is gathered here and handed to the console in large
// blocks: when the block is full, before anything else reaches the console
// (standard error, screen control, a key or line read), when the console
// asks for the progress dots gathered (a terminal, every few tens of
// milliseconds) and when the run ends.
char outBlock[65536];
size_t outUsed;

void out(const char* text, size_t n) {
    if (n == 0) return;
    outLineOpen = text[n - 1] != '\n';
    if (n > sizeof outBlock - outUsed) {
        conFlush();
        if (n >= sizeof outBlock) {
            current->out(text, n);
            return;
        }
    }
    memcpy(outBlock + outUsed, text, n);
    outUsed += n;
}
} // namespace

void bindPlatform(Console* con, FileSystem* fs) {
    current = con;
    files = fs;
    outLineOpen = false;
    outUsed = 0;
}

void conFlush() {
    if (outUsed == 0) return;
    size_t n = outUsed;
    outUsed = 0;
    current->out(outBlock, n);
}

FileSystem& fileSystem() { return *files; }

Console& console() {
    conFlush();
    return *current;
}

void conWrite(const char* text, size_t n) { out(text, n); }

void conProgressDot() {
    if (outUsed == sizeof outBlock) conFlush();
    outBlock[outUsed++] = '.';
    outLineOpen = true;
    if (current->progressDue()) conFlush();
}

void formatTo(void (*write)(const char* text, size_t n), const char* fmt, va_list args) {
    char text[512];
    int n = vsnprintf(text, sizeof text, fmt, args);
    if (n > 0) write(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

void conPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    formatTo(out, fmt, args);
    va_end(args);
}

// When both streams reach one place (a terminal, an editor's build window,
// 2>&1), a message on standard error must not continue a line that standard
// output left open: that line is ended first.
void conError(const char* text) {
    if (outLineOpen) out("\n", 1);
    console().err(text, strlen(text));
}

// The run ends after it: the message and all before it go out at once.
void conFatal(const char* text) {
    if (batchMode)
        conError(text);
    else
        conWrite(text);
    conFlush();
}

void conEndLine() {
    if (outLineOpen) out("\n", 1);
}

int readConsoleKey() { return console().readKey(); }

} // namespace pgmc
