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

constexpr ErrorRule errorRules[maxErrorNumber + 1] = {
    {ErrorNumber{0}, nullptr, pl_symbol},
    {errSimpleType, "Error in simple type", pl_symbol},
    {errIdentExpected, "Identifier expected", pl_symbol},
    {errProgramExpected, "PROGRAM expected", pl_symbol},
    {errRparenExpected, ") expected", pl_before},
    {errColonExpected, ": expected", pl_before},
    {errIllegalSymbol, "Illegal symbol (may be missing ; in previous line)", pl_before},
    {errParameterList, "Error in parameter list", pl_symbol},
    {errOfExpected, "OF expected", pl_before},
    {errLparenExpected, "( expected", pl_before},
    {errType, "Error in type", pl_symbol},
    {errLbrackExpected, "[ expected", pl_before},
    {errRbrackExpected, "] expected", pl_before},
    {errEndExpected, "END expected", pl_before},
    {errSemicolonExpected, "; expected", pl_before},
    {errIntegerExpected, "Integer expected", pl_symbol},
    {errEqualExpected, "= expected", pl_before},
    {errBeginExpected, "BEGIN expected", pl_before},
    {errDeclarationPart, "Error in declaration part", pl_symbol},
    {errCommaExpected, ", expected", pl_before},
    {errPeriodExpected, ". expected", pl_before},
    {errConstant, "Error in constant", pl_symbol},
    {errBecomesExpected, ":= expected", pl_before},
    {errThenExpected, "THEN expected", pl_before},
    {errUntilExpected, "UNTIL expected", pl_before},
    {errDoExpected, "DO expected", pl_before},
    {errToExpected, "TO or DOWNTO expected", pl_before},
    {errIfExpected, "IF expected", pl_before},
    {errFileExpected, "FILE expected", pl_before},
    {errFactor, "Error in factor (bad expression)", pl_symbol},
    {errDeclaredTwice, "Identifier declared twice", pl_symbol},
    {errBoundsReversed, "Low bound exceeds high bound", pl_before},
    {errWrongClass, "Identifier is not of appropriate class", pl_symbol},
    {errUndeclared, "Undeclared identifier", pl_identifier},
    {errSignNotAllowed, "Sign not allowed", pl_symbol},
    {errNumberExpected, "Number expected", pl_symbol},
    {errSubrangeTypes, "Incompatible subrange types", pl_before},
    {errRealType, "Type must not be real", pl_before},
    {errRealIndex, "Index type must not be real", pl_before},
    {errBaseType, "Base type must be scalar or subrange", pl_before},
    {errResultType, "Function result must be scalar or subrange", pl_before},
    {errStandardArgument, "Error in type of standard procedure parameter", pl_before},
    {errArgumentCount, "Number of parameters does not agree with declaration", pl_before},
    {errParameterSubstitution, "Illegal parameter substitution", pl_before},
    {errOperandConflict, "Type conflict of operands", pl_before},
    {errOperandType, "Illegal operand type", pl_before},
    {errBooleanOperand, "Type of operand must be Boolean", pl_before},
    {errNotArray, "Type of variable is not array", pl_before},
    {errIndexType, "Index type is not compatible with declaration", pl_before},
    {errNotRecord, "Type of variable is not record", pl_before},
    {errLoopControl, "Illegal type of loop control", pl_before},
    {errExpressionType, "Illegal type of expression", pl_before},
    {errTypeConflict, "Type conflict", pl_before},
    {errLabelType, "Label type incompatible with selecting expression", pl_before},
    {errVariableArgument, "Actual parameter must be a variable", pl_before},
    {errStringLine, "String constant must not exceed source line", pl_symbol},
    {errIntegerRange, "Integer constant exceeds range [-32767..32767]", pl_symbol},
    {errEndOfInput, "Unexpected end of input", pl_endOfInput},
    {errRestriction, "Implementation restriction", pl_symbol},
    {errIncludeNotFound, "Include file not found", pl_symbol},
    {errRelationExpected, "Relational operator expected", pl_before},
    {errExternString, "External strings should have a length less than 64", pl_before},
};

namespace {

// Row n is error n's.
constexpr bool rowsInOrder(const ErrorRule (&rules)[maxErrorNumber + 1]) {
    for (int n = 0; n <= maxErrorNumber; ++n)
        if (rules[n].number != n) return false;
    return true;
}
static_assert(rowsInOrder(errorRules));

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

SourcePlace placeOf(const SourcePosition& at, long length) {
    return SourcePlace{at.file, at.line, at.column(), length, at.fileId, at.offset()};
}

// The place the dialogue's caret stands for. The caret of a first error
// is symStart, taken before the scanner passed over blanks, comments and
// line ends: with one blank before the symbol it stands under it, and for
// the first symbol of a line it was measured at the end of the line
// before. So an error about the symbol at hand is placed on that symbol,
// one that concerns what came before on the character after the symbol
// before it, on that symbol's own line, when the two lines differ.
SourcePlace reportPlace(ErrorNumber n) {
    // a number without a row (none is reported) as one about what came before
    ErrorPlace place = n <= maxErrorNumber ? errorRules[n].place : pl_before;
    if (place == pl_endOfInput) return placeOf(endOfInputPosition(), 1);
    if (place == pl_identifier) return placeOf(identifierBegin(), identifierLength());
    SourcePosition lead = symbolLead(), begin = symbolBegin();
    if (place == pl_before && lead.file && !lead.sameLine(begin)) return placeOf(lead, 0);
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
    return n >= 1 && n <= maxErrorNumber ? errorRules[n].message : nullptr;
}

void reportError(ErrorNumber n) { report(n, reportPlace(n)); }

void reportErrorAt(ErrorNumber n, const SourcePosition& at, long length) {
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
