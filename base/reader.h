// Source reader: characters for the scanner, listing lines, progress dots.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pgmc {

const int lineBufSize = 240;            // one read takes at most 239 characters

extern char lineBuf[lineBufSize];       // the current piece of a line, with its line end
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
struct SourcePosition {
    const std::string* file = nullptr;   // null: no position (before the first symbol)
    long line = 1;
    long pieceColumn = 0;
    long index = 0;

    long column() const { return pieceColumn + index + 1; }   // from 1; a tab is one character
    bool sameLine(const SourcePosition& o) const { return file == o.file && line == o.line; }
};

// lineBuf[index] of the piece being read, and the look-ahead curChar.
SourcePosition positionInPiece(int index);
inline SourcePosition lookAheadPosition() { return positionInPiece(linePos > 0 ? linePos - 1 : 0); }

// The positions the scanner keeps while reading goes on: where the scan of
// the current symbol began, where that symbol begins, and where the last
// identifier begins and ends. Each is taken in two stores while its piece
// is in lineBuf; when the reader moves to another piece it completes the
// ones taken in the piece it leaves, so they stay whole however far
// reading has gone since.
struct KeptPosition {
    int32_t piece = 0;       // lineNo when it was taken; 0: not taken
    int32_t delivered = 0;   // linePos then: the look-ahead is lineBuf[delivered - 1]
    SourcePosition left;     // its piece's position, once the reader left that piece
};
enum KeptPlace { kp_symbolLead, kp_symbolBegin, kp_identifierBegin, kp_identifierEnd, keptPlaces };
extern KeptPosition keptPositions[keptPlaces];
// linePos when the scanner began the current symbol, before it passed
// over blanks and comments: the dialogue's caret of a first error.
extern int16_t symStart;
extern bool keptInPiece;   // a position was taken in the piece being read

inline void keepLookAhead(KeptPlace k) {
    keptPositions[k].piece = lineNo;
    keptPositions[k].delivered = linePos;
    keptInPiece = true;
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
void nextChar();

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
