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
void CompilerObserver::statementBegun() {}
void CompilerObserver::includeOpened(int) {}

namespace {
SourcePlace commentStart;   // where the comment being passed over began
SourcePlace rangeFrom;      // the first period of a ".." read with a number; no file: none

// The place of the piece being read, made once for all the places reported
// in it (a new piece, or an include file opened within it, makes it anew).
struct PieceCache {
    int32_t piece = 0;   // lineNo when it was made; 0: none
    const TextIn* include = nullptr;
    SourcePosition at;
} pieceCache;

SourcePosition inPiece(long index) {
    if (pieceCache.piece != lineNo || pieceCache.include != includeFile.get()) {
        pieceCache.at = positionInPiece(0);
        pieceCache.piece = lineNo;
        pieceCache.include = includeFile.get();
    }
    SourcePosition p = pieceCache.at;
    p.index = index;
    return p;
}

SourcePosition lookAhead() { return lineNo == 0 ? lookAheadPosition() : inPiece(linePos > 0 ? linePos - 1 : 0); }

// A kept position: from the piece's place while its piece is being read.
SourcePosition keptAt(KeptPlace k) {
    if (lineNo != 0 && kept.piece[k] == lineNo) return inPiece(kept.delivered[k] > 0 ? kept.delivered[k] - 1 : 0);
    return keptPosition(k);
}
} // namespace

void resetSymbolReports() {
    numberBeforeRange = false;
    rangeFrom.file = nullptr;
    pieceCache.piece = 0;
}

SourcePlace readingPlace() {
    SourcePosition at = lookAhead();
    return SourcePlace{at.file, at.line, at.column(), 0, at.fileId, at.offset()};
}

SourcePlace identifierPlace() {
    SourcePosition at = keptAt(kp_identifierBegin);
    return SourcePlace{at.file, at.line, at.column(), identifierLength(), at.fileId, at.offset()};
}

// A symbol runs from where its scan found its first character to the
// look-ahead, the character after it (the pieces of a long line count on).
void reportSymbol(int symbol) {
    SourcePosition begin = keptAt(kp_symbolBegin), end = lookAhead();
    long length = end.sameLine(begin) && end.column() > begin.column() ? end.column() - begin.column() : 0;
    SourcePlace at{begin.file, begin.line, begin.column(), length, begin.fileId, begin.offset()};
    if (rangeFrom.file) {
        // the ".." after a number begins at the period the number's scan read
        at = rangeFrom;
        at.length = length = 2;
        rangeFrom = SourcePlace{};
    }
    // a number before "..": read with the range's first period
    if (numberBeforeRange) {
        numberBeforeRange = false;
        if (length > 0) {
            --length;
            at.length = length;
            rangeFrom = SourcePlace{at.file, at.line, at.column + length, 0, at.fileId,
                                    at.offset < 0 ? -1 : at.offset + length};
        }
    }
    compilerObserver->symbolScanned(symbol, at, length);
}

void reportNameEntered(int entry, int block) { compilerObserver->nameEntered(entry, block, identifierPlace()); }

void reportNameLookedUp(int entry, int block) { compilerObserver->nameLookedUp(entry, block, identifierPlace()); }

void noteCommentStart() { commentStart = readingPlace(); }

void commentDone() { compilerObserver->commentScanned(commentStart, readingPlace()); }

} // namespace pgmc
