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

// The numbered errors. The numbers and their messages are a contract with
// the users (and the error index): a number is never given another meaning.
enum ErrorNumber : uint8_t {
    errSimpleType = 1,
    errIdentExpected = 2,
    errProgramExpected = 3,
    errRparenExpected = 4,
    errColonExpected = 5,
    errIllegalSymbol = 6,
    errParameterList = 7,
    errOfExpected = 8,
    errLparenExpected = 9,
    errType = 10,
    errLbrackExpected = 11,
    errRbrackExpected = 12,
    errEndExpected = 13,
    errSemicolonExpected = 14,
    errIntegerExpected = 15,
    errEqualExpected = 16,
    errBeginExpected = 17,
    errDeclarationPart = 18,
    errCommaExpected = 19,
    errPeriodExpected = 20,
    errConstant = 21,
    errBecomesExpected = 22,
    errThenExpected = 23,
    errUntilExpected = 24,
    errDoExpected = 25,
    errToExpected = 26,
    errIfExpected = 27,
    errFileExpected = 28,
    errFactor = 29,
    errDeclaredTwice = 30,
    errBoundsReversed = 31,
    errWrongClass = 32,
    errUndeclared = 33,
    errSignNotAllowed = 34,
    errNumberExpected = 35,
    errSubrangeTypes = 36,
    errRealType = 37,
    errRealIndex = 38,
    errBaseType = 39,
    errResultType = 40,
    errStandardArgument = 41,
    errArgumentCount = 42,
    errParameterSubstitution = 43,
    errOperandConflict = 44,
    errOperandType = 45,
    errBooleanOperand = 46,
    errNotArray = 47,
    errIndexType = 48,
    errNotRecord = 49,
    errLoopControl = 50,
    errExpressionType = 51,
    errTypeConflict = 52,
    errLabelType = 53,
    errVariableArgument = 54,
    errStringLine = 55,
    errIntegerRange = 56,
    errEndOfInput = 57,
    errRestriction = 58,
    errIncludeNotFound = 59,
    errRelationExpected = 60,
    errExternString = 61,
};
const int maxErrorNumber = errExternString;

// Where batch mode and an observer are told a report stands (the dialogue's
// caret is placed as it always is).
enum ErrorPlace : uint8_t {
    // the symbol at hand: a symbol of the wrong kind where it stands, a
    // name, a literal that breaks a rule
    pl_symbol,
    // what came before it: a symbol missing behind the one before, or a
    // construct found wrong once the parser had read past its end; placed
    // on the character after the symbol before when that is on an earlier
    // line, else on the symbol at hand
    pl_before,
    pl_identifier,   // the identifier scanned last, which the tables look up
    pl_endOfInput,   // the source's last character
};

// One row per error: its number, its message and where its place is taken.
struct ErrorRule {
    ErrorNumber number;
    const char* message;
    ErrorPlace place;
};
// By number: row n is error n's; row 0 has no message.
extern const ErrorRule errorRules[maxErrorNumber + 1];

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
// the caret stands for, as error n's row says.
void reportError(ErrorNumber n);
// The same about the `length` characters at `at` (the name of an include
// file).
void reportErrorAt(ErrorNumber n, const SourcePosition& at, long length);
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
