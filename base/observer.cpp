#include "base/observer.h"

#include "base/reader.h"

namespace pgmc {

CompilerObserver* compilerObserver;
bool numberBeforeRange;

void CompilerObserver::blockOpened(int, int) {}
void CompilerObserver::statementsBegun(int) {}
void CompilerObserver::programNamed() {}
void CompilerObserver::resultTypeDeclared(int, int) {}
void CompilerObserver::sectionBegun(int, int) {}
void CompilerObserver::sectionEnded() {}
void CompilerObserver::routineBegun() {}
void CompilerObserver::declarationEnded(int, int) {}
void CompilerObserver::bracketOpened() {}
void CompilerObserver::bracketClosed(bool) {}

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
    // a number before "..": read with the range's first period
    if (numberBeforeRange) {
        numberBeforeRange = false;
        if (length > 0) --length;
    }
    compilerObserver->symbolScanned(
        symbol, SourcePlace{begin.file, begin.line, begin.column(), length, begin.fileId, begin.offset()}, length);
}

void reportNameEntered(int entry, int block) { compilerObserver->nameEntered(entry, block, identifierPlace()); }

void reportNameLookedUp(int entry, int block) { compilerObserver->nameLookedUp(entry, block, identifierPlace()); }

void noteCommentStart() { commentStart = readingPlace(); }

void commentDone() { compilerObserver->commentScanned(commentStart, readingPlace()); }

} // namespace pgmc
