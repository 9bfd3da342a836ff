// What a compilation tells a tool that watches it in process (the language
// server): the errors, the names entered and the names looked up, each at
// its place in its file. The command-line driver sets no observer; without
// one the compiler does and prints exactly what it would otherwise.
#pragma once

#include <string>

namespace pgmc {

// A place in a source or include file: the file as the compiler names it
// (the source path, or an include file as its directive names it), the
// line counted from 1 within that file, the column counted from 1 (a tab
// is one character; the pieces of a long line count on), and the number
// of characters the place covers from there: the whole symbol or name a
// report or a name is about, 0 for a point between two characters (where
// a missing symbol belongs, where reading stood).
struct SourcePlace {
    const std::string* file = nullptr;
    long line = 1;
    long column = 1;
    long length = 0;
    int fileId = 0;     // the file's identity in the run: 0 the source, n the n-th include opened
    long offset = -1;   // the first character's byte in its file; -1: not known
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
    // The scanner's next symbol (a Symbol code), from its first character
    // at `at`, `length` characters long; comments and blanks are no symbols.
    virtual void symbolScanned(int /*symbol*/, const SourcePlace& /*at*/, long /*length*/) {}
    // A comment or directive passed over, from its "{" to the character
    // after its "}" (for an include directive: where reading stands in the
    // included file).
    virtual void commentScanned(const SourcePlace& /*begin*/, const SourcePlace& /*end*/) {}
    // The statement part of block `block` has ended: its END, when it had
    // one, was the symbol before the one now at hand.
    virtual void blockEnded(int /*block*/) {}

    // The structure the parser knows, told as it is read (those below do
    // nothing unless overridden; their bodies are out of line, so that a
    // run without an observer carries nothing of them). "At hand" is the
    // symbol scanned last; a thing "ends" with the symbol before it.
    // A block of btbl opened for the entry `owner`: a routine's, the
    // program's for the main block, or for a RECORD's fields the entry its
    // type was declared for (the type, or the last variable of the group).
    virtual void blockOpened(int block, int owner);
    // The statement part of block `block` begins at its BEGIN, at hand.
    virtual void statementsBegun(int block);
    // The program heading's name is at hand; it is entered nowhere.
    virtual void programNamed();
    // The type identifier a FUNCTION's heading declares, found at entry
    // `type`: the routine's own entry holds the type its result travels as.
    virtual void resultTypeDeclared(int routine, int type);
    // A CONST, TYPE, VAR or EXTERN section (the Symbol code of its
    // keyword, at hand) of block `block` begins; it ends after its last ";".
    virtual void sectionBegun(int symbol, int block);
    virtual void sectionEnded();
    // A declaration has ended: a constant, a type, a group of variables,
    // parameters or record fields with their type (up to, not with, the ";"
    // after it), the values of an enumeration (up to its ")"), or a
    // routine to its block's END. It declared entries
    // first + 1 .. last and began at the name of the first of them, a
    // routine at its PROCEDURE or FUNCTION, told as it is at hand.
    // Declarations nest (the fields in a variable's RECORD, a routine's
    // parameters).
    virtual void routineBegun();
    virtual void declarationEnded(int first, int last);
    // A BEGIN, CASE, REPEAT or RECORD inside a block is at hand; it is
    // closed by the END or UNTIL at hand (`closed`), or left open where
    // the parser went on without one. A block's own BEGIN ... END is told
    // by statementsBegun and blockEnded.
    virtual void bracketOpened();
    virtual void bracketClosed(bool closed);
    // A statement, perhaps the empty one, begins at the symbol at hand.
    virtual void statementBegun();
    // An include file has been opened, the last one the run's file system
    // gave: the places read from it carry `fileId` (a file refused as one
    // already being read is not told).
    virtual void includeOpened(int fileId);
};

// Null while nobody watches.
extern CompilerObserver* compilerObserver;

// Set by the scanner when the number just scanned was followed by "..":
// the look-ahead then stands one character past the number's end. The
// symbol's report reads and clears it; the scanner's reset clears it too.
extern bool numberBeforeRange;
// Forgets what the symbol reports carry from one symbol to the next (the
// scanner's reset calls it).
void resetSymbolReports();

// Where reading stands: the look-ahead character.
SourcePlace readingPlace();
// The identifier scanned last, which the tables enter and look up.
SourcePlace identifierPlace();
// Reports the symbol just scanned; notes where a comment begins and
// reports it once passed over (only while an observer watches).
void reportSymbol(int symbol);
// Tell the observer that the tables entered or looked up the identifier
// scanned last (out of line: the place they make stays out of the tables'
// own routines).
void reportNameEntered(int entry, int block);
void reportNameLookedUp(int entry, int block);
void noteCommentStart();
void commentDone();

} // namespace pgmc
