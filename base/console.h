// The console of one run, as the compiler writes to it.
#pragma once

#include "platform/platform.h"

#include <cstdarg>
#include <cstring>

namespace pgmc {

extern bool batchMode;   // no pauses, no screen control, errors as FILE:LINE:COL lines

void bindPlatform(Console* con, FileSystem* files);
// The console, with all standard output written so far handed to it.
Console& console();
FileSystem& fileSystem();
// Hands the standard output held back to the console.
void conFlush();

// Binds the platform for one run and hands the console its last output
// when the run ends, by whatever way.
struct PlatformBinding {
    PlatformBinding(Console* con, FileSystem* files) { bindPlatform(con, files); }
    ~PlatformBinding() { conFlush(); }
    PlatformBinding(const PlatformBinding&) = delete;
    PlatformBinding& operator=(const PlatformBinding&) = delete;
};

void conWrite(const char* text, size_t n);
// inline, so that the length of a literal is known where it is written
inline void conWrite(const char* text) { conWrite(text, strlen(text)); }
void conProgressDot();              // one "." of the progress line
void conPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats as vprintf would and hands the text to `write`. Every text the
// compiler formats (a source line with its number, a file name, a table
// entry) fits the 512 bytes it is formatted in; a longer one would be cut.
void formatTo(void (*write)(const char* text, size_t n), const char* fmt, va_list args)
    __attribute__((format(printf, 2, 0)));
void conError(const char* text);     // standard error
void conFatal(const char* text);     // a fatal message: standard error in batch mode
void conEndLine();                   // ends the line standard output left open, if any
int readConsoleKey();                // -1 when no key can come

} // namespace pgmc
