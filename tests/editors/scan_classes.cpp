// The compiler's own scanner over one source file: the class and place of
// each symbol it delivers, and of each {$I directive, one a line:
//   LINE<TAB>FIRST<TAB>LAST<TAB>CLASS
// with the columns of the first and last character in the file's line
// (from 1). CLASS is Keyword, Name, Number, String or Operator; a name that
// denotes a standard identifier is Type, Constant, Function or Procedure
// instead. The characters of the file that no line covers, blanks aside,
// are those the scanner passed over: comments and directives. The editor
// tests hold the highlighters to these classes.
//
// usage: pgmc_scan_classes FILE.src   (include files are read as the
// compiler reads them, from the working directory; their symbols belong
// to other files and are left out)
#include "base/console.h"
#include "base/errors.h"
#include "base/observer.h"
#include "base/reader.h"
#include "driver/compiler.h"
#include "lexer/scanner.h"
#include "platform/memory.h"
#include "platform/posix.h"
#include "symtab/tables.h"
#include "symtab/types.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace pgmc;

namespace {

// Watches only where identifiers begin, which the scanner notes for an
// observer.
struct QuietObserver : CompilerObserver {
    void errorReported(int, const SourcePlace&) override {}
    void fatalStopped(const std::string&, const SourcePlace&) override {}
    void warningReported(const std::string&, const SourcePlace&) override {}
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int, int, const SourcePlace&) override {}
    void runEnded() override {}
};

// The files from the disk; when an include file is asked for, its
// directive's place is printed (the scanner opens it when it has read the
// closing brace).
struct NotingIncludes : PosixFileSystem {
    const std::string* source = nullptr;
    std::unique_ptr<TextIn> openText(const std::string& name) override {
        if (!source) return PosixFileSystem::openText(name);
        int close = linePos - 1;
        int open = close;
        while (open > 0 && lineBuf[open] != '{') --open;
        SourcePosition here = positionInPiece(open);
        if (here.file == source || *here.file == *source)
            printf("%ld\t%ld\t%ld\tDirective\n", here.line, here.column(),
                   positionInPiece(close).column());
        return PosixFileSystem::openText(name);
    }
};

const char* standardClass(const char* name) {
    for (int i = 1; i <= idTop; ++i) {
        if (idtbl[i].level != 0 || memcmp(idtbl[i].name, name, nameWidth) != 0) continue;
        switch (idtbl[i].kind) {
        case ik_type: return "Type";
        case ik_constant: return "Constant";
        case ik_function: return "Function";
        case ik_procedure: return "Procedure";
        default: return nullptr;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pgmc_scan_classes FILE.src\n");
        return 2;
    }
    NullConsole con;   // error reports go nowhere: the classes are wanted
    NotingIncludes fs;
    QuietObserver watcher;
    PlatformBinding bound(&con, &fs);
    initCompiler();
    batchMode = true;
    std::string path = argv[1];
    sourceFile = fs.openText(path);
    if (!sourceFile) {
        fprintf(stderr, "pgmc_scan_classes: cannot read %s\n", argv[1]);
        return 2;
    }
    setSourceName(path);
    compilerObserver = &watcher;
    // the source file as the reader names it (its end stands in it before any read)
    const std::string* source = endOfInputPosition().file;
    fs.source = source;
    try {
        // one past the previous symbol's last character
        SourcePlace after = readingPlace();
        for (;;) {
            SourcePlace nameBefore = identifierPlace();
            nextSymbol();
            if (sym == invalid) break;
            // The symbol's last character stands before the look-ahead,
            // or before the pair the look-ahead stands for when the
            // scanner put another character in its place ("1..").
            int last = linePos - 2;
            if (linePos > 0 && curChar != lineBuf[linePos - 1]) --last;
            SourcePosition endAt = positionInPiece(last);
            SourcePlace end{endAt.file, endAt.line, endAt.column()};
            SourcePlace name = identifierPlace();
            bool scannedAsName = name.line != nameBefore.line || name.column != nameBefore.column ||
                                 name.file != nameBefore.file;
            long first;
            const char* cls;
            if (scannedAsName) {
                first = name.column;
                const char* standard = sym == ident ? standardClass(idName) : nullptr;
                cls = sym == ident ? (standard ? standard : "Name") : "Keyword";
            } else if (sym == charcon || sym == stringcon) {
                // the quotes, and each quote of the text written twice
                long quotes = 0;
                for (int k = 0; k < strLength; ++k) quotes += strText[k] == '\'';
                first = end.column - (strLength + quotes + 2) + 1;
                cls = "String";
            } else {
                // no other symbol holds a blank or a brace: it begins after
                // the last of them, or where the previous symbol ended
                int k = last;
                while (k > 0 && lineBuf[k - 1] != ' ' && lineBuf[k - 1] != '\t' &&
                       lineBuf[k - 1] != '}' && lineBuf[k - 1] != '\n')
                    --k;
                first = positionInPiece(k).column();
                if (after.file == end.file && after.line == end.line && first < after.column)
                    first = after.column;
                // "%" is MOD's symbol, but an operator as written
                cls = sym == intcon || sym == longcon || sym == realcon ? "Number" : "Operator";
            }
            if (end.file == source || *end.file == *source)
                printf("%ld\t%ld\t%ld\t%s\n", end.line, first, end.column, cls);
            SourcePosition afterAt = positionInPiece(last + 1);
            after = SourcePlace{afterAt.file, afterAt.line, afterAt.column()};
        }
    } catch (const FatalStop&) {
        fprintf(stderr, "pgmc_scan_classes: the scanner stopped\n");
        closeCompiler();
        return 1;
    }
    compilerObserver = nullptr;
    closeCompiler();
    return 0;
}
