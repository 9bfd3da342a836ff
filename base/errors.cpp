#include "base/errors.h"

#include "base/console.h"
#include "base/observer.h"
#include "base/reader.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace pgmc {

int16_t errPos;
long errorCount;

namespace {

// In batch mode "Buffer full" at the last byte of the buffer waits for what
// comes next: the stop at the byte after it says it once, in its own form;
// otherwise it is written as it stands before anything else is.
bool bufferFullPending;

void writePendingBufferFull() {
    if (!bufferFullPending) return;
    bufferFullPending = false;
    conFatal("Buffer full\n");
}

// A fatal stop in batch mode as one line that build tools and editors
// read: "WHERE: error: MESSAGE", the message without its line end and
// closing period.
void batchFatal(const std::string& where, const char* message) {
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
    conError((where + ": error: " + text + "\n").c_str());
    conFlush();
}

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
void reportBatchError(int n, const SourcePlace& at) {
    writePendingBufferFull();
    std::string line = (at.file ? *at.file : std::string()) + ":" + std::to_string(at.line) + ":" +
                       std::to_string(at.column) + ": error " + std::to_string(n) + ": ";
    if (const char* text = errorText(n))
        line += text;
    else
        line += "Unknown error " + std::to_string(n);
    line += "\n";
    conError(line.c_str());
}

// Errors about the symbol at hand: a symbol of the wrong kind where it
// stands, a name, a literal that breaks a rule. The others concern what
// came before it: a symbol missing behind the one before, or a construct
// found wrong once the parser had read past its end.
bool concernsSymbolAtHand(int n) {
    switch (n) {
    case 1: case 2: case 3: case 7: case 10: case 15: case 18: case 21: case 29: case 30:
    case 32: case 33: case 34: case 35: case 55: case 56: case 58: case 59:
        return true;
    default:
        return false;
    }
}

SourcePlace placeOf(const SourcePosition& at, long length) {
    return SourcePlace{at.file, at.line, at.column(), length};
}

// The place the dialogue's caret stands for. The caret of a first error
// is symStart, taken before the scanner passed over blanks, comments and
// line ends: with one blank before the symbol it stands under it, and for
// the first symbol of a line it was measured at the end of the line
// before. So an error about the symbol at hand is placed on that symbol,
// one that concerns what came before on the character after the symbol
// before it, on that symbol's own line, when the two lines differ.
SourcePlace reportPlace(int n) {
    if (n == 57) return placeOf(endOfInputPosition(), 1);
    // the tables report an undeclared name when they look up idName, the
    // identifier scanned last
    if (n == 33) return placeOf(identifierBegin(), identifierLength());
    SourcePosition lead = symbolLead(), begin = symbolBegin();
    if (!concernsSymbolAtHand(n) && lead.file && !lead.sameLine(begin)) return placeOf(lead, 0);
    return placeOf(begin, lengthBetween(begin, lookAheadPosition()));
}

// The report itself: to the observer, then as a batch line or as the
// dialogue with its caret and pause.
void report(int n, const SourcePlace& at) {
    ++errorCount;
    bool caret = linePos > errPos;
    if (compilerObserver) compilerObserver->errorReported(n, at);
    if (batchMode) {
        if (caret) errPos = linePos;
        reportBatchError(n, at);
        return;
    }
    if (errPos == 0)
        conPrintf("\n %4d : %s******* ", static_cast<int>(lineNo), lineBuf);
    else
        conWrite("\n\t");
    if (caret) {
        int column = errPos == 0 ? symStart : errPos;
        std::string pad;
        for (int i = 0; i < column; ++i) pad += i < lineLen && lineBuf[i] == '\t' ? '\t' : ' ';
        pad += '^';
        conWrite(pad.c_str());
        errPos = linePos;
    }
    errorMessage(n);
    conWrite("Press ENTER to continue, ESC to quit");
    for (;;) {
        int key = readConsoleKey();
        if (key == 13) return;
        if (key == 27 || key < 0) throw FatalStop{1};   // end of input acts as ESC
    }
}

} // namespace

void resetErrors() {
    errPos = 0;
    errorCount = 0;
    bufferFullPending = false;
}

const char* errorText(int n) {
    return n >= 1 && n <= maxErrorNumber ? errorMessages[n] : nullptr;
}

void reportError(int n) { report(n, reportPlace(n)); }


void reportErrorAt(int n, const SourcePosition& at, long length) {
    report(n, at.file ? placeOf(at, length) : reportPlace(n));
}

void fatalTableFull(int table) {
    char text[64];
    snprintf(text, sizeof text, "%s table is too small.\n", tableNames[table]);
    fatalStop(text);
}

void reportBufferFull() {
    if (compilerObserver) compilerObserver->warningReported("Buffer full", readingPlace());
    if (batchMode) {
        bufferFullPending = true;
        return;
    }
    conFatal("Buffer full\n");
    readConsoleKey();
}

void endOfCode() { writePendingBufferFull(); }

void fatalWriteError(const char* extension, const std::string& file, const char* reason) {
    std::string text = std::string("Error writing .") + extension + " file\n";
    if (batchMode)
        batchFatal(file + ":1", reason ? (text.substr(0, text.size() - 1) + ": " + reason).c_str() : text.c_str());
    else
        conError(text.c_str());
    throw FatalStop{1};
}

namespace {
void tellObserver(const char* message) {
    if (!compilerObserver) return;
    std::string text = message;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    compilerObserver->fatalStopped(text, readingPlace());
}
} // namespace

void fatalStop(const char* message) {
    tellObserver(message);
    if (!batchMode) {
        conFatal(message);
        throw FatalStop{1};
    }
    // "Buffer full" at the byte after the last one says what was pending
    if (strcmp(message, "Buffer full\n") == 0)
        bufferFullPending = false;
    else
        writePendingBufferFull();
    SourcePlace at = readingPlace();
    std::string where = at.file->empty() ? std::string("pgmc")
                                         : *at.file + ":" + std::to_string(at.line) + ":" +
                                               std::to_string(at.column);
    batchFatal(where, message);
    throw FatalStop{1};
}

void fatalFileStop(const std::string& file, const char* message, const std::string& batchMessage) {
    tellObserver(message);
    if (batchMode)
        batchFatal(file + ":1", batchMessage.c_str());
    else
        conFatal(message);
    throw FatalStop{1};
}

} // namespace pgmc
