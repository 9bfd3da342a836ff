// The console of one run, as the compiler writes to it.
#pragma once

#include "platform/platform.h"

#include <cstring>

namespace pgmc {

extern bool batchMode;   // no pauses, no screen control, errors as FILE:LINE:COL lines

void bindPlatform(Console* con, FileSystem* files);
Console& console();
FileSystem& fileSystem();

void conWrite(const char* text, size_t n);
// inline, so that the length of a literal is known where it is written
inline void conWrite(const char* text) { conWrite(text, strlen(text)); }
void conPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void conError(const char* text);     // standard error
void conFatal(const char* text);     // a fatal message: standard error in batch mode
int readConsoleKey();                // -1 when no key can come

} // namespace pgmc
