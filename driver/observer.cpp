#include "driver/observer.h"

#include "driver/reader.h"

namespace pgmc {

CompilerObserver* compilerObserver;

namespace {
SourcePlace identStart;
SourcePlace symbolStart;
SourcePlace commentStart;
}

SourcePlace placeInLine(int index) {
    return SourcePlace{&lineFileName(), fileLineNo(), fileColumnBase() + index + 1};
}

SourcePlace readingPlace() { return placeInLine(linePos > 0 ? linePos - 1 : 0); }

void noteIdentifierStart() { identStart = placeInLine(linePos - 1); }

const SourcePlace& identifierPlace() { return identStart; }

void noteSymbolStart() { symbolStart = readingPlace(); }

void symbolDone(int symbol) { compilerObserver->symbolScanned(symbol, symbolStart, readingPlace()); }

void noteCommentStart() { commentStart = readingPlace(); }

void commentDone() { compilerObserver->commentScanned(commentStart, readingPlace()); }

} // namespace pgmc
