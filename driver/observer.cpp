#include "driver/observer.h"

#include "driver/reader.h"

namespace pgmc {

CompilerObserver* compilerObserver;

namespace {
SourcePlace identStart;
SourcePlace symbolStart;
int symbolFirst;       // its index in lineBuf
int32_t symbolPiece;   // and lineNo then
SourcePlace commentStart;
}

SourcePlace placeInLine(int index) {
    return SourcePlace{&lineFileName(), fileLineNo(), fileColumnBase() + index + 1};
}

SourcePlace readingPlace() { return placeInLine(linePos > 0 ? linePos - 1 : 0); }

void noteIdentifierStart() { identStart = placeInLine(linePos - 1); }

const SourcePlace& identifierPlace() { return identStart; }

void noteSymbolStart() {
    symbolFirst = linePos - 1;
    symbolPiece = lineNo;
    symbolStart = placeInLine(symbolFirst);
}

void reportSymbol(int symbol) {
    // the look-ahead, lineBuf[linePos - 1], is the character after it, unless
    // the symbol ran to the end of its piece
    long length = lineNo == symbolPiece ? linePos - 1 - symbolFirst : lineLen - symbolFirst;
    compilerObserver->symbolScanned(symbol, symbolStart, length < 0 ? 0 : length);
}

void noteCommentStart() { commentStart = readingPlace(); }

void commentDone() { compilerObserver->commentScanned(commentStart, readingPlace()); }

} // namespace pgmc
