#include "driver/observer.h"

#include "driver/reader.h"
#include "lexer/scanner.h"

namespace pgmc {

CompilerObserver* compilerObserver;

SourcePlace readingPlace() {
    SourcePosition at = lookAheadPosition();
    return SourcePlace{at.file, at.line, at.column(), 0};
}

SourcePlace identifierPlace() {
    return SourcePlace{identifierBegin.file, identifierBegin.line, identifierBegin.column(), identifierLength};
}

} // namespace pgmc
