/*
 * Counts and prints compile errors, and ends the run on fatal ones. reportError works out a column
 * from the scanner's position and errPos, then either writes one line in batch mode or shows the
 * source line with a caret and waits for a key. The fatal functions, and ESC at that prompt, leave
 * by throwing FatalStop, so control does not return to their caller.
 */
#include "driver/errors.h"

#include "driver/console.h"
#include "driver/observer.h"
#include "driver/reader.h"
#include "lexer/scanner.h"

#include <cstdio>
#include <string>

namespace pgmc {

// The value of linePos at the last caret, or 0. While it is 0, an interactive report prints the
// source line first and the caret goes to the start of the symbol.
int16_t errPos;
// Counts calls of reportError; fatal stops and the buffer warning leave it unchanged.
long errorCount;

namespace {

// Indexed by error number, hence the null at 0. errorText checks the range before it reads an
// entry.
const char* const errorMessages[maxErrorNumber + 1] = {
    nullptr,
    "Error in simple type",
    "Identifier expected",
    "PROGRAM expected",
    ") expected",
    ": expected",
    "Illegal symbol (may be missing ; in previous line)",
    "Error in parameter list",
    "OF expected",
    "( expected",
    "Error in type",
    "[ expected",
    "] expected",
    "END expected",
    "; expected",
    "Integer expected",
    "= expected",
    "BEGIN expected",
    "Error in declaration part",
    ", expected",
    ". expected",
    "Error in constant",
    ":= expected",
    "THEN expected",
    "UNTIL expected",
    "DO expected",
    "TO or DOWNTO expected",
    "IF expected",
    "FILE expected",
    "Error in factor (bad expression)",
    "Identifier declared twice",
    "Low bound exceeds high bound",
    "Identifier is not of appropriate class",
    "Undeclared identifier",
    "Sign not allowed",
    "Number expected",
    "Incompatible subrange types",
    "Type must not be real",
    "Index type must not be real",
    "Base type must be scalar or subrange",
    "Function result must be scalar or subrange",
    "Error in type of standard procedure parameter",
    "Number of parameters does not agree with declaration",
    "Illegal parameter substitution",
    "Type conflict of operands",
    "Illegal operand type",
    "Type of operand must be Boolean",
    "Type of variable is not array",
    "Index type is not compatible with declaration",
    "Type of variable is not record",
    "Illegal type of loop control",
    "Illegal type of expression",
    "Type conflict",
    "Label type incompatible with selecting expression",
    "Actual parameter must be a variable",
    "String constant must not exceed source line",
    "Integer constant exceeds range [-32767..32767]",
    "Unexpected end of input",
    "Implementation restriction",
    "Include file not found",
    "Relational operator expected",
    "External strings should have a length less than 64",
};

// Indexed by the argument of fatalTableFull, which has to be 1 to 6.
const char* const tableNames[] = {
    nullptr, "Identifier", "Procedures", "Reals", "Arrays", "Levels", "Case label",
};

void errorMessage(int n) {
    if (const char* text = errorText(n))
        conPrintf("%s\n", text);
    else
        conPrintf("Unknown error %d\n", n);
}

// FILE:LINE:COL: error N: MESSAGE on standard error, for build tools.
void reportBatchError(int n, long column) {
    std::string line = lineFileName() + ":" + std::to_string(fileLineNo()) + ":" +
                       std::to_string(column + 1) + ": error " + std::to_string(n) + ": ";
    if (const char* text = errorText(n))
        line += text;
    else
        line += "Unknown error " + std::to_string(n);
    line += "\n";
    conError(line.c_str());
}

} // namespace

void resetErrors() {
    errPos = 0;
    errorCount = 0;
}

const char* errorText(int n) {
    return n >= 1 && n <= maxErrorNumber ? errorMessages[n] : nullptr;
}

void reportError(int n) {
    ++errorCount;
    bool caret = linePos > errPos;
    // With errPos 0 and symStart 4, a first error at linePos 9 gets column 4 and sets errPos to 9.
    // A second at linePos 15 gets column 9 and sets 15. A third at the same linePos gets column 15
    // and no new caret.
    int column = caret ? (errPos == 0 ? symStart : errPos) : errPos;
    // the file's own column: a symbol that began in the piece before of a
    // long line counts from that piece
    bool samePieces = caret && errPos == 0 && symStartPiece >= linePieceStart();
    long fileColumn = (samePieces ? symStartBase : fileColumnBase()) + column;
    if (compilerObserver)
        compilerObserver->errorReported(n, SourcePlace{&lineFileName(), fileLineNo(), fileColumn + 1});
    if (batchMode) {
        if (caret) errPos = linePos;
        reportBatchError(n, fileColumn);
        return;
    }
    if (errPos == 0)
        conPrintf("\n %4d : %s******* ", static_cast<int>(lineNo), lineBuf);
    else
        conWrite("\n\t");
    if (caret) {
        std::string pad;
        // Tabs of the source line are copied into the pad, so the caret stays under its character
        // at any tab width.
        for (int i = 0; i < column; ++i) pad += i < lineLen && lineBuf[i] == '\t' ? '\t' : ' ';
        pad += '^';
        conWrite(pad.c_str());
        errPos = linePos;
    }
    errorMessage(n);
    conWrite("Press ENTER to continue, ESC to quit");
    // Keys other than ENTER and ESC are ignored and the wait goes on.
    for (;;) {
        int key = readConsoleKey();
        if (key == 13) return;
        if (key == 27 || key < 0) throw FatalStop{1};   // end of input acts as ESC
    }
}

void fatalTableFull(int table) {
    char text[64];
    snprintf(text, sizeof text, "%s table is too small.\n", tableNames[table]);
    fatalStop(text);
}

// Returns to the caller after the report; outside batch mode any key ends the pause.
void reportBufferFull() {
    if (compilerObserver) compilerObserver->warningReported("Buffer full", readingPlace());
    conFatal("Buffer full\n");
    if (!batchMode) readConsoleKey();
}

// Uses standard error in both modes, whereas fatalStop does so only in batch mode.
void fatalWriteError(const char* extension) {
    std::string text = std::string("Error writing .") + extension + " file\n";
    conError(text.c_str());
    throw FatalStop{1};
}

// The message brings its own line end, since conFatal prints it as it stands; only the observer's
// copy loses it. The observer is told before the throw, which ends the function.
void fatalStop(const char* message) {
    if (compilerObserver) {
        std::string text = message;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        compilerObserver->fatalStopped(text, readingPlace());
    }
    conFatal(message);
    throw FatalStop{1};
}

} // namespace pgmc
