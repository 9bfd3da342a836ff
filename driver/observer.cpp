#include "driver/observer.h"

#include "driver/reader.h"

namespace pgmc {

CompilerObserver* compilerObserver;

namespace {
SourcePlace identStart;
SourcePlace commentStart;
}

SourcePlace placeInLine(int index) {
    return SourcePlace{&lineFileName(), fileLineNo(), fileColumnBase() + index + 1};
}

SourcePlace readingPlace() { return placeInLine(linePos > 0 ? linePos - 1 : 0); }

void noteIdentifierStart() { identStart = placeInLine(linePos - 1); }

const SourcePlace& identifierPlace() { return identStart; }

void symbolDone(int symbol, int startIndex, int32_t startLine) {
    if (startLine != lineNo) return;
    compilerObserver->symbolScanned(symbol, placeInLine(startIndex), readingPlace());
}

void noteCommentStart() { commentStart = readingPlace(); }

void commentDone() { compilerObserver->commentScanned(commentStart, readingPlace()); }

} // namespace pgmc
