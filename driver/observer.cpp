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
    SourcePosition at = identifierBegin();
    return SourcePlace{at.file, at.line, at.column(), identifierLength()};
}

} // namespace pgmc
