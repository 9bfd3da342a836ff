// What a compilation tells a tool that watches it in process (the language
// server): the errors, the names entered and the names looked up, each at
// its place in its file. The command-line driver sets no observer; without
// one the compiler does and prints exactly what it would otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace pgmc {

// A place in a source or include file: the file as the compiler names it
// (the source path, or an include file as its directive names it), the
// line counted from 1 within that file, the column counted from 1 (a tab
// is one character; the pieces of a long line count on).
struct SourcePlace {
    const std::string* file = nullptr;
    long line = 1;
    long column = 1;
};

class CompilerObserver {
public:
    virtual ~CompilerObserver() = default;
    // An error report, at the caret's place.
    virtual void errorReported(int number, const SourcePlace& at) = 0;
    // A fatal stop (a full table, "Buffer full", a file that cannot be
    // opened): its message without the line end, where reading stood.
    virtual void fatalStopped(const std::string& message, const SourcePlace& at) = 0;
    // A report without a number that does not stop the run ("Buffer full"
    // when the last byte of the code fills the buffer), where reading stood.
    virtual void warningReported(const std::string& message, const SourcePlace& at) = 0;
    // A new idtbl entry for the name at `at`, in block `block` of btbl.
    virtual void nameEntered(int entry, int block, const SourcePlace& at) = 0;
    // A lookup from block `block` of the name at `at`; entry 0: undeclared.
    virtual void nameLookedUp(int entry, int block, const SourcePlace& at) = 0;
    // The run is over; the tables and the code buffer are still as it left them.
    virtual void runEnded() = 0;
    // A symbol the scanner read (a Symbol code; not the end of input), from
    // its first character to the character after it. A symbol that ends its
    // file's last line ends where the next reading stands.
    virtual void symbolScanned(int /*symbol*/, const SourcePlace& /*begin*/, const SourcePlace& /*end*/) {}
    // A comment or directive passed over, from its "{" to the character
    // after its "}" (for an include directive: where reading stands in the
    // included file).
    virtual void commentScanned(const SourcePlace& /*begin*/, const SourcePlace& /*end*/) {}
};

// Null while nobody watches.
extern CompilerObserver* compilerObserver;

// The place of lineBuf[index] of the line being read, and of the look-ahead.
SourcePlace placeInLine(int index);
SourcePlace readingPlace();
// Notes where the identifier being scanned begins (only while an observer
// watches); identifierPlace() gives it while the identifier is the current
// symbol.
void noteIdentifierStart();
const SourcePlace& identifierPlace();
// The scanner's reports of symbols and comments to the observer (only while
// one watches): each start is noted where its first character is the
// character at hand (for a symbol, its index in lineBuf and the line
// counter then), its end where scanning it is done. A symbol whose
// reading went on to another line (one cut by the end of a piece, or the
// last of a file without a line end) is not reported.
void symbolDone(int symbol, int startIndex, int32_t startLine);
void noteCommentStart();
void commentDone();

} // namespace pgmc
