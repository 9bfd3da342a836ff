#include "driver/reader.h"

#include "codegen/code.h"
#include "driver/console.h"
#include "driver/errors.h"
#include "lexer/symsets.h"

#include <cstring>
#include <utility>
#include <vector>

namespace pgmc {

char lineBuf[lineBufSize];
int16_t lineLen;
int16_t linePos;
char curChar;
int32_t lineNo;
bool inInclude;
long pieceColumnBase;
long endOfInputReports;

std::unique_ptr<TextIn> sourceFile;
std::unique_ptr<TextIn> includeFile;
std::unique_ptr<TextOut> listFile;

namespace {

// Where each file's reading stands, for batch error lines. A line of more
// than 239 characters arrives in several pieces, which are one line of
// the file: the pieces after the first continue its columns.
struct FilePlace {
    std::string name;
    long line = 0;          // the line of the file that holds the current piece
    long column = 0;        // characters of that line before the current piece
    bool lineDone = true;   // the last piece read ended its line
    int16_t lastLen = 0;
    // lineNo of the first piece of this line read without a piece of
    // another file in between
    int32_t firstPiece = 0;

    void reset(const std::string& fileName) { *this = FilePlace{fileName}; }
    // len counts every character read, a NUL among them, so that only the
    // file's own line ends end its lines.
    void piece(const char* text, size_t len, int32_t number, bool switched) {
        if (lineDone) {
            ++line;
            column = 0;
        } else {
            column += lastLen;
        }
        if (lineDone || switched) firstPiece = number;
        lastLen = static_cast<int16_t>(len);
        lineDone = len > 0 && text[len - 1] == '\n';
    }
};

FilePlace sourcePlace, includePlace, *place;   // set by resetReader

// Files opened by include directives since reading last came from the main
// source: opening one of them again would read for ever.
std::vector<std::pair<uint64_t, uint64_t>> includeChain;
// The files the run writes: reading one of them would read what is being
// written, without end.
std::vector<std::pair<uint64_t, uint64_t>> outputFiles;

void closeInclude() {
    inInclude = false;
    includeFile.reset();
    includeChain.clear();
}

// Right-aligns v in the `width` characters that end at `end`, as "%*d"
// would, and returns where the number begins (before end - width if it
// needs more room).
char* formatNumber(char* end, long v, int width) {
    char* p = end;
    unsigned long u = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    while (end - p < width) *--p = ' ';
    return p;
}

// "%6u  " with codePos and the line, in one write; codePos has at most
// five digits, so the number always fills its six columns. The columns are
// formed again only when codePos has moved since the last line.
void listLine() {
    static unsigned listedPos = ~0u;
    static char text[8 + lineBufSize];
    if (codePos != listedPos) {
        listedPos = codePos;
        formatNumber(text + 6, codePos, 6);
        text[6] = text[7] = ' ';
    }
    size_t n = static_cast<size_t>(lineLen);
    memcpy(text + 8, lineBuf, n);
    listFile->write(text, 8 + n);
}

// "\n%6d  " with lineNo before every 50th dot, formatted here.
void showProgress() {
    if (batchMode) return;
    if (lineNo % 50 == 1) {
        char text[32];
        char* end = text + sizeof text - 2;
        char* start = formatNumber(end, lineNo, 6) - 1;
        *start = '\n';
        end[0] = end[1] = ' ';
        conWrite(start, static_cast<size_t>(end + 2 - start));
    }
    conProgressDot();
}

} // namespace

void resetReader() {
    lineBuf[0] = '\0';
    lineLen = 0;
    linePos = 0;
    curChar = ' ';
    lineNo = 0;
    pieceColumnBase = 0;
    endOfInputReports = 0;
    closeInclude();
    outputFiles.clear();
    sourceFile.reset();
    listFile.reset();
    sourcePlace.reset("");
    includePlace.reset("");
    place = &sourcePlace;
}

void setSourceName(const std::string& name) { sourcePlace.reset(name); }

void nextChar() {
    if (linePos >= lineLen) {
        if (errPos != 0) {
            if (skipping) markSkipped();
            if (!batchMode) conWrite("\n");
            errPos = 0;
        }
        linePos = 0;
        size_t got = 0;   // characters read, NULs included
        TextIn* from = nullptr;
        const FilePlace* before = place;
        if (inInclude) {
            got = includeFile->readLine(lineBuf, lineBufSize);
            if (got) {
                place = &includePlace;
                from = includeFile.get();
            } else {
                closeInclude();
            }
        }
        if (!inInclude) {
            got = sourceFile->readLine(lineBuf, lineBufSize);
            place = &sourcePlace;
            from = sourceFile.get();
            if (!got) {
                if (lineLen == 0) {
                    ++endOfInputReports;
                    reportError(57);
                }
                lineBuf[0] = '\0';
            }
        }
        // up to the first NUL, as strlen(lineBuf) counts
        lineLen = static_cast<int16_t>(got ? from->textLength() : 0);
        ++lineNo;
        place->piece(lineBuf, got, lineNo, place != before);
        pieceColumnBase = place->column;
        if (listFile) listLine();
        showProgress();
    }
    curChar = lineBuf[linePos];
    ++linePos;
}

void markSkipped() {
    if (errPos < linePos) {
        if (!batchMode) {
            std::string dashes(static_cast<size_t>(linePos - errPos), '-');
            conWrite(dashes.c_str());
        }
        errPos = linePos;
    }
    skipping = false;
}

IncludeResult openInclude(const std::string& name) {
    std::unique_ptr<TextIn> file = fileSystem().openText(name);
    if (!file) return inc_missing;
    std::pair<uint64_t, uint64_t> id;
    file->identity(id.first, id.second);
    for (const auto& seen : includeChain)
        if (seen == id) return inc_cycle;
    for (const auto& written : outputFiles)
        if (written == id) return inc_cycle;
    includeChain.push_back(id);
    includeFile = std::move(file);
    inInclude = true;
    includePlace.reset(name);
    linePos = lineLen;
    return inc_opened;
}

void noteOutputFile(uint64_t dev, uint64_t ino) { outputFiles.emplace_back(dev, ino); }

const std::string& lineFileName() { return place->name; }

long fileLineNo() { return place->line > 0 ? place->line : 1; }

long fileColumnBase() { return place->column; }

int32_t linePieceStart() { return place->firstPiece; }

} // namespace pgmc
