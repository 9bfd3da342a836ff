// Source reader: characters for the scanner, listing lines, progress dots.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pgmc {

const int lineBufSize = 240;            // one read takes at most 239 characters

extern char lineBuf[lineBufSize];       // the current line with its line end
extern int16_t lineLen;
extern int16_t linePos;                 // characters of lineBuf delivered
extern char curChar;                    // the look-ahead; NUL at the end of input
extern int32_t lineNo;                  // lines read, main source and includes in one count
extern bool inInclude;
extern long pieceColumnBase;   // the characters of the file's line before the current piece
extern long endOfInputReports;          // times error 57 was reported

extern std::unique_ptr<TextIn> sourceFile;
extern std::unique_ptr<TextIn> includeFile;
extern std::unique_ptr<TextOut> listFile;

void resetReader();
void setSourceName(const std::string& name);
void nextChar();
void markSkipped();

// Opens an include file named by a directive; false when it cannot be opened.
// Reports error 58 and refuses a file that is already being read.
enum IncludeResult { inc_opened, inc_missing, inc_cycle };
// A file the run writes (the object file, the listing) is refused as an
// include file like one already being read.
IncludeResult openInclude(const std::string& name);
void noteOutputFile(uint64_t dev, uint64_t ino);

// Where the line in lineBuf comes from, for batch error lines: the file,
// its line (from 1), and the characters of that line before lineBuf when
// it is a later piece of a long line.
const std::string& lineFileName();
long fileLineNo();
long fileColumnBase();
// lineNo of the first piece of the file's line being read, counted since
// the line began or reading came back to its file.
int32_t linePieceStart();

} // namespace pgmc
