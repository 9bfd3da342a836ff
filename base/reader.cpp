#include "base/reader.h"

#include "base/console.h"
#include "base/errors.h"
#include "base/observer.h"

#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pgmc {

char lineBuf[lineBufSize + lineBufSlack];
int16_t lineLen;
int16_t linePos;
char curChar;
int32_t lineNo;
bool inInclude;

KeptPositions kept;
int16_t symStart;

std::unique_ptr<TextIn> sourceFile;
std::unique_ptr<TextIn> includeFile;
std::unique_ptr<TextOut> listFile;

namespace {

// Set while a recovery routine passes over symbols after an error; the
// reader then marks what it passes over, up to the end of the line.
bool skipping;

bool endReported;   // error 57 was reported: the text is used up

// Where each file's reading stands. A line of more than 239 characters
// arrives in several pieces, which are one line of the file: the pieces
// after the first continue its columns.
struct FilePlace {
    const std::string* name = nullptr;
    int id = 0;             // the file's identity in the run
    long line = 0;          // the line of the file that holds the current piece
    long column = 0;        // characters of that line before the current piece
    bool lineDone = true;   // the last piece read ended its line
    int16_t lastLen = 0;

    void reset(const std::string* fileName, int fileId) { *this = FilePlace{fileName, fileId}; }
    // len counts every character read, a NUL among them, so that only the
    // file's own line ends end its lines.
    void piece(const char* text, size_t len) {
        if (lineDone) {
            ++line;
            column = 0;
        } else {
            column += lastLen;
        }
        lastLen = static_cast<int16_t>(len);
        lineDone = len > 0 && text[len - 1] == '\n';
    }
};

FilePlace sourcePlace, includePlace, *place;   // set by resetReader

SourcePosition lastSourceCharacter;   // set at the end of input
bool pastEnd;                         // the source is used up

// The names of the source and of the include files opened last. A position
// kept by the scanner names its file through one of them, so an include
// file's name stays in place while three others are opened after it.
std::string sourceName;
std::string includeNames[4];
int includeSlot;
int includesOpened;   // the identity of the include file opened last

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

const uint16_t noAddress = 0;
const uint16_t* listedAddress = &noAddress;   // set by listAddressesOf

// "%6u  " with the code address and the line, in one write; the address
// has at most five digits, so the number always fills its six columns. The
// columns are formed again only when the address has moved since the last
// line.
void listLine() {
    static unsigned listedPos = ~0u;
    static char text[8 + lineBufSize];
    uint16_t address = *listedAddress;
    if (address != listedPos) {
        listedPos = address;
        formatNumber(text + 6, address, 6);
        text[6] = text[7] = ' ';
    }
    size_t n = static_cast<size_t>(lineLen);
    memcpy(text + 8, lineBuf, n);
    listFile->write(text, 8 + n);
}

// "\n%6d  " with lineNo before every 50th dot, formatted here (apart from
// the reading of pieces, whose frame then needs no room for the text).
[[gnu::noinline]] void showProgress() {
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

// A new line: a console line that holds a caret: a console line that holds a caret is ended, with
// the dashes of a skip that is still going on.
void endErrorLine() {
    if (errPos == 0) return;
    if (skipping) markSkipped();
    if (!batchMode) conWrite("\n");
    errPos = 0;
}

// Reads the next piece into lineBuf: from the include file while it gives
// lines, else from the source; past the end of the source an empty one, and
// error 57 when the piece before was empty too. Returns the characters read
// (NULs among them) and the file's place.
size_t readPiece(FilePlace*& from) {
    if (inInclude) {
        if (size_t got = includeFile->readLine(lineBuf, lineBufSize)) {
            from = &includePlace;
            lineLen = static_cast<int16_t>(includeFile->textLength());
            return got;
        }
        closeInclude();
    }
    from = &sourcePlace;
    if (size_t got = sourceFile->readLine(lineBuf, lineBufSize)) {
        lineLen = static_cast<int16_t>(sourceFile->textLength());   // up to the first NUL
        return got;
    }
    if (lineLen == 0) {
        endReported = true;
        reportError(errEndOfInput);
    }
    lineBuf[0] = '\0';
    lineLen = 0;
    return 0;
}

// Counts the piece into its file's lines and columns. Past the end of the
// source, the NUL delivered stands at the source's last character.
void placePiece(FilePlace* from, size_t got) {
    place = from;
    if (got == 0 && sourcePlace.lastLen > 0) {
        // the first read past the end: the last piece of the source is still
        // counted, and its last character is the file's last byte
        lastSourceCharacter = SourcePosition{sourcePlace.name, sourcePlace.line, sourcePlace.column,
                                             sourcePlace.lastLen - 1};
        lastSourceCharacter.fileId = sourcePlace.id;
        lastSourceCharacter.pieceOffset = static_cast<long>(sourceFile->lineOffset()) - sourcePlace.lastLen;
    }
    place->piece(lineBuf, got);
    if (got == 0) pastEnd = true;
}

SourcePosition piecePosition();

// The bytes of the positions kept in the piece being left, for the observer.
[[gnu::noinline]] void completeKeptBytes(unsigned inPiece) {
    SourcePosition p = piecePosition();
    for (int k = 0; k < keptPlaces; ++k)
        if (inPiece >> k & 1) kept.bytes[k] = {p.pieceOffset, p.crIndex, p.fileId};
}

// One bit for each place kept in the piece being read (bit k for place k).
unsigned keptInPiece() {
#if defined(__SSE2__)
    __m128i pieces = _mm_load_si128(reinterpret_cast<const __m128i*>(kept.piece));
    __m128i same = _mm_cmpeq_epi32(pieces, _mm_set1_epi32(lineNo));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(same)));
#else
    unsigned bits = 0;
    for (int k = 0; k < keptPlaces; ++k) bits |= static_cast<unsigned>(kept.piece[k] == lineNo) << k;
    return bits;
#endif
}

// The position of the piece in lineBuf (index 0).
SourcePosition piecePosition() {
    if (lineNo == 0) return SourcePosition{};   // nothing read yet
    if (pastEnd) {
        const SourcePosition& last = lastSourceCharacter;
        SourcePosition p{last.file, last.line, last.column() - 1, 0};
        p.fileId = last.fileId;
        p.pieceOffset = last.offset();
        return p;
    }
    SourcePosition p{place->name, place->line, place->column, 0};
    if (!compilerObserver) return p;
    p.fileId = place->id;
    // the file's reader still stands behind this piece (the next is read
    // once the positions kept in this one are whole)
    if (const TextIn* in = place == &includePlace ? includeFile.get() : sourceFile.get()) {
        p.pieceOffset = static_cast<long>(in->lineOffset());
        if (in->lineBytes() > static_cast<size_t>(place->lastLen)) p.crIndex = place->lastLen - 1;
    }
    return p;
}

// The positions kept in the piece being left (bit k for place k) made
// whole, before the next piece is read: the piece's place as piecePosition
// gives it, field by field, and its bytes while an observer watches.
void completeKept(unsigned inPiece) {
    // (before the first piece every place matches lineNo 0 and is filled in
    // here; none of them is taken then, and keptPosition never reads them)
    KeptPositions::Left left;
    if (pastEnd) {
        const SourcePosition& last = lastSourceCharacter;
        left = {last.file, last.line, last.column() - 1};
    } else {
        left = {place->name, place->line, place->column};
    }
    for (int k = 0; k < keptPlaces; ++k)
        if (inPiece >> k & 1) kept.left[k] = left;
    if (compilerObserver) [[unlikely]] completeKeptBytes(inPiece);
}

} // namespace

void resetReader() {
    lineBuf[0] = '\0';
    lineLen = 0;
    linePos = 0;
    curChar = ' ';
    lineNo = 0;
    skipping = false;
    endReported = false;
    closeInclude();
    outputFiles.clear();
    sourceFile.reset();
    listFile.reset();
    setSourceName("");
    pastEnd = false;
    kept = KeptPositions{};
    symStart = 0;
    includePlace.reset(&includeNames[0], 0);
    includeSlot = 0;
    includesOpened = 0;
    place = &sourcePlace;
}

void setSourceName(const std::string& name) {
    sourceName = name;
    sourcePlace.reset(&sourceName, 0);
    lastSourceCharacter = SourcePosition{&sourceName, 1, 0, 0};
    lastSourceCharacter.pieceOffset = 0;
}

void listAddressesOf(const uint16_t* counter) { listedAddress = counter ? counter : &noAddress; }

long lengthBetween(const SourcePosition& begin, const SourcePosition& end) {
    return end.sameLine(begin) && end.column() > begin.column() ? end.column() - begin.column() : 1;
}

long identifierLength() { return lengthBetween(identifierBegin(), keptPosition(kp_identifierEnd)); }

void readNextPiece() {
    endErrorLine();
    linePos = 0;
    if (unsigned inPiece = keptInPiece()) completeKept(inPiece);
    FilePlace* from = nullptr;
    size_t got = readPiece(from);
    ++lineNo;
    placePiece(from, got);
    if (listFile) listLine();
    if (!batchMode) showProgress();
}

void startSkipping() { skipping = true; }

void endSkipping() {
    if (skipping) markSkipped();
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
    std::pair<uint64_t, uint64_t> main;
    sourceFile->identity(main.first, main.second);
    if (id == main) return inc_cycle;   // the main source, read from its start again
    for (const auto& seen : includeChain)
        if (seen == id) return inc_cycle;
    for (const auto& written : outputFiles)
        if (written == id) return inc_cycle;
    includeChain.push_back(id);
    includeFile = std::move(file);
    inInclude = true;
    includeSlot = (includeSlot + 1) % 4;
    includeNames[includeSlot] = name;
    includePlace.reset(&includeNames[includeSlot], ++includesOpened);
    if (compilerObserver) compilerObserver->includeOpened(includesOpened);
    linePos = lineLen;
    return inc_opened;
}

void noteOutputFile(uint64_t dev, uint64_t ino) { outputFiles.emplace_back(dev, ino); }

SourcePosition positionInPiece(int index) {
    SourcePosition p = piecePosition();
    p.index = index;
    return p;
}

SourcePosition keptPosition(KeptPlace k) {
    int32_t piece = kept.piece[k], delivered = kept.delivered[k];
    if (piece == 0) return SourcePosition{};
    SourcePosition at;
    if (piece == lineNo) {
        at = piecePosition();
    } else {
        const KeptPositions::Left& l = kept.left[k];
        at = SourcePosition{l.file, l.line, l.pieceColumn, 0};
        if (compilerObserver) {
            const KeptPositions::Bytes& b = kept.bytes[k];
            at.fileId = b.fileId;
            at.pieceOffset = b.pieceOffset;
            at.crIndex = b.crIndex;
        }
    }
    at.index = delivered > 0 ? delivered - 1 : 0;
    return at;
}

SourcePosition endOfInputPosition() { return lastSourceCharacter; }

bool endOfInputReported() { return endReported; }

} // namespace pgmc
