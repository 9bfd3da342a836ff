// Error reports: the numbered messages, the ENTER/ESC pause, fatal stops.
#pragma once

#include "base/reader.h"

#include <cstdint>
#include <string>

namespace pgmc {

// A fatal stop unwinds to runCompiler, which returns the status.
struct FatalStop {
    int status;
};

const int maxErrorNumber = 61;

// Table numbers of fatalTableFull.
enum TableName {
    tb_identifier = 1,
    tb_procedures = 2,
    tb_reals = 3,
    tb_arrays = 4,
    tb_levels = 5,
    tb_caselabels = 6
};

extern int16_t errPos;      // linePos at the last caret of this line; 0: none yet
extern long errorCount;     // errors reported in this run

void resetErrors();
const char* errorText(int n);            // null for a number without a message
// Reports error n and returns only after ENTER. The dialogue's caret is
// placed as it always is; batch mode and an observer are given the place
// the caret stands for: the symbol at hand, or the end of the symbol before
// it when that is on an earlier line and the error concerns what came
// before (a symbol missing, a construct found wrong once it was complete).
void reportError(int n);
// The same about the `length` characters at `at` (the name of an include
// file).
void reportErrorAt(int n, const SourcePosition& at, long length);
[[noreturn]] void fatalTableFull(int table);
// message, then status 1; in batch mode as "FILE:LINE:COL: error: MESSAGE"
// at the place reading had reached.
[[noreturn]] void fatalStop(const char* message);
// A stop for a file as a whole (it cannot be opened, or is the source):
// message in the dialogue, "FILE:1: error: BATCHMESSAGE" in batch mode
// (the line number lets every editor's error format take the line).
[[noreturn]] void fatalFileStop(const std::string& file, const char* message,
                                const std::string& batchMessage);
// The code buffer's last byte is written: "Buffer full", and in the
// dialogue a key read; the byte after it stops the run.
void reportBufferFull();
// The last byte of the code is emitted: a "Buffer full" that batch mode
// held back is written now.
void endOfCode();
// "Error writing .EXT file" on standard error (in batch mode as
// "FILE:1: error: ...", with the system's reason when known), then status 1.
[[noreturn]] void fatalWriteError(const char* extension, const std::string& file, const char* reason);

} // namespace pgmc
