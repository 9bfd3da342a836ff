#include "base/observer.h"

#include "base/reader.h"

namespace pgmc {

CompilerObserver* compilerObserver;

namespace {
SourcePlace commentStart;   // where the comment being passed over began
}

SourcePlace readingPlace() {
    SourcePosition at = lookAheadPosition();
    return SourcePlace{at.file, at.line, at.column(), 0, at.fileId, at.offset()};
}

SourcePlace identifierPlace() {
    SourcePosition at = identifierBegin();
    return SourcePlace{at.file, at.line, at.column(), identifierLength(), at.fileId, at.offset()};
}

// A symbol runs from where its scan found its first character to the
// look-ahead, the character after it (the pieces of a long line count on).
void reportSymbol(int symbol) {
    SourcePosition begin = symbolBegin(), end = lookAheadPosition();
    long length = end.sameLine(begin) && end.column() > begin.column() ? end.column() - begin.column() : 0;
    compilerObserver->symbolScanned(
        symbol, SourcePlace{begin.file, begin.line, begin.column(), length, begin.fileId, begin.offset()}, length);
}

void reportNameEntered(int entry, int block) { compilerObserver->nameEntered(entry, block, identifierPlace()); }

void reportNameLookedUp(int entry, int block) { compilerObserver->nameLookedUp(entry, block, identifierPlace()); }

void noteCommentStart() { commentStart = readingPlace(); }

void commentDone() { compilerObserver->commentScanned(commentStart, readingPlace()); }

} // namespace pgmc
