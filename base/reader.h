// Source reader: characters for the scanner, listing lines, progress dots.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pgmc {

const int lineBufSize = 240;            // one read takes at most 239 characters
const int lineBufSlack = 16;            // bytes behind, which sixteen-byte loads may read

// The current piece of a line, with its line end; lineBuf[lineLen] is
// always NUL (the end of the text read, or the NUL that cut it short), so
// that loops over the piece may stop there without counting.
extern char lineBuf[lineBufSize + lineBufSlack];
extern int16_t lineLen;
extern int16_t linePos;                 // characters of lineBuf delivered
extern char curChar;                    // the look-ahead; NUL at the end of input
extern int32_t lineNo;                  // pieces read, main source and includes in one count
extern bool inInclude;

extern std::unique_ptr<TextIn> sourceFile;
extern std::unique_ptr<TextIn> includeFile;
extern std::unique_ptr<TextOut> listFile;

// Where one character of the source stands: the file as the compiler names
// it (the source path, or an include file as its directive names it), the
// file's own line from 1, and the character's index in the piece of that
// line that lineBuf held, after pieceColumn characters of earlier pieces.
// The reader makes them; the scanner keeps the ones a report needs, and
// the dialogue's caret and the place of a report in batch mode or to an
// observer are both taken from those.
//
// While an observer watches, it also names the file by its identity in the
// run (0 the source, n the n-th include file opened), which no later
// include shares, and holds the byte of that file where the piece begins,
// so that a tool reads the character's byte offset as it is. These are
// taken from the reader's files only when a position is made: reading
// costs nothing for them.
struct SourcePosition {
    const std::string* file = nullptr;   // null: no position (before the first symbol)
    long line = 1;
    long pieceColumn = 0;
    long index = 0;
    int fileId = 0;
    long pieceOffset = -1;   // -1: not known
    long crIndex = -1;       // the piece's line end, when a CR before it was dropped; -1: none

    long column() const { return pieceColumn + index + 1; }   // from 1; a tab is one character
    // The character's byte in its file, from 0 (-1: not known); the line
    // end behind a dropped CR is the byte after it.
    long offset() const {
        if (pieceOffset < 0) return -1;
        return pieceOffset + index + (crIndex >= 0 && index >= crIndex ? 1 : 0);
    }
    bool sameLine(const SourcePosition& o) const { return file == o.file && line == o.line; }
};

// A place's byte in a text as a tool holds it: the offset, at most the
// text's size; the line end of a line whose CR the reader dropped is told
// as the LF's byte, and a place there stands before the CR.
inline size_t lineEndBeforeCr(std::string_view text, size_t offset) {
    if (offset >= text.size()) return text.size();
    return offset > 0 && text[offset] == '\n' && text[offset - 1] == '\r' ? offset - 1 : offset;
}

// lineBuf[index] of the piece being read, and the look-ahead curChar.
SourcePosition positionInPiece(int index);
inline SourcePosition lookAheadPosition() { return positionInPiece(linePos > 0 ? linePos - 1 : 0); }

// The positions the scanner keeps while reading goes on: where the scan of
// the current symbol began, where that symbol begins, and where the last
// identifier begins and ends. Each is taken in two stores while its piece
// is in lineBuf; when the reader moves to another piece it completes the
// ones taken in the piece it leaves (it looks at each place's piece: no
// mark is written per symbol for it), so they stay whole however far
// reading has gone since.
// Held as rows, so that the reader compares the four places' pieces with
// lineNo at once when it leaves a piece.
struct KeptPositions {
    alignas(16) int32_t piece[4];   // lineNo when it was taken; 0: not taken
    int32_t delivered[4];           // linePos then: the look-ahead is lineBuf[delivered - 1]
    // once the reader left that piece: its place, and while an observer
    // watches, its file's identity and bytes
    struct Left {
        const std::string* file;
        long line, pieceColumn;
    } left[4];
    struct Bytes {
        long pieceOffset = -1, crIndex = -1;
        int fileId = 0;
    } bytes[4];
};
enum KeptPlace { kp_symbolLead, kp_symbolBegin, kp_identifierBegin, kp_identifierEnd, keptPlaces };
static_assert(keptPlaces == 4);
extern KeptPositions kept;
// linePos when the scanner began the current symbol, before it passed
// over blanks and comments: the dialogue's caret of a first error.
extern int16_t symStart;

inline void keepLookAhead(KeptPlace k) {
    kept.piece[k] = lineNo;
    kept.delivered[k] = linePos;
}
// The whole position; its file is null when it was not taken.
SourcePosition keptPosition(KeptPlace k);
// Where the scan of the current symbol began: the character after the
// symbol before it (no file before the first symbol).
inline SourcePosition symbolLead() { return keptPosition(kp_symbolLead); }
// The current symbol's first character.
inline SourcePosition symbolBegin() { return keptPosition(kp_symbolBegin); }
// The identifier scanned last, which is the name the tables enter and look
// up: its first character, and its length.
inline SourcePosition identifierBegin() { return keptPosition(kp_identifierBegin); }
long identifierLength();

// Characters from `begin` up to `end`, when both are on one line of one
// file; else 1.
long lengthBetween(const SourcePosition& begin, const SourcePosition& end);
// The last character the source file gave (line 1, column 1 while it gave
// none): where the end of input is reported.
SourcePosition endOfInputPosition();

// The end of input, as the reader tells it. Once the text is used up the
// reader delivers NUL for ever (a NUL inside a line ends that line's text,
// so none is delivered before). The first read past the text does so
// silently; every later one reports error 57, so a loop inside a comment
// or a string reads on until the end has been reported.
inline bool atEndOfInput() { return curChar == '\0'; }
bool endOfInputReported();

void resetReader();
void setSourceName(const std::string& name);
// The listing gives each line the value of this counter (the code address
// the line's code begins at); it counts nothing until the run names one.
void listAddressesOf(const uint16_t* counter);
// Reads the next piece into lineBuf (linePos 0): nextChar's work at the end
// of a piece.
void readNextPiece();
// Delivers the next character; a used-up piece is followed by the next,
// which is listed and counted on the console.
inline void nextChar() {
    if (linePos >= lineLen) readNextPiece();
    curChar = lineBuf[linePos];
    ++linePos;
}

// The scanner's one way to move. advance() delivers the next character as
// nextChar does, without the call while the piece lasts. moveWithinPiece(p)
// is its fast path for loops that look at the piece's characters in place:
// it delivers lineBuf[p - 1] at once, as p - linePos calls of advance()
// would (linePos < p <= lineLen). Both keep curChar the character at
// linePos - 1, and nothing else writes curChar or linePos but the reader
// (and openInclude, which drops the rest of the directive's line).
inline void advance() {
    if (linePos < lineLen) {
        curChar = lineBuf[linePos];
        ++linePos;
    } else {
        nextChar();
    }
}
inline void moveWithinPiece(int delivered) {
    linePos = static_cast<int16_t>(delivered);
    curChar = lineBuf[delivered - 1];
}

// The blanks between symbols (space, tab, line end, vertical tab, form feed,
// carriage return), written once: as case labels, so that the scanner's
// symbol switch can branch on them with the rest.
#define PGMC_BLANK_CASES case ' ': case '\t': case '\n': case '\v': case '\f': case '\r'
inline bool isBlank(char c) {
    switch (c) {
    PGMC_BLANK_CASES: return true;
    default: return false;
    }
}

// Skipped text is marked with one "-" per character passed over since the
// last caret of the line. A recovery routine starts a skip; the dashes are
// written when it ends, or when the line ends first (the rest of the skip
// then marks nothing: the console line with the caret is over).
void startSkipping();
void endSkipping();
void markSkipped();

// Opens an include file named by a directive; the scanner reports error 59
// for a file that cannot be opened and error 58 for one that is already
// being read (opening it again would read for ever).
enum IncludeResult { inc_opened, inc_missing, inc_cycle };
// A file the run writes (the object file, the listing) is refused as an
// include file like one already being read.
IncludeResult openInclude(const std::string& name);
void noteOutputFile(uint64_t dev, uint64_t ino);

} // namespace pgmc
