// Argument patterns of the standard procedures 5 to 81: files and strings,
// graphics, video, sound, touch, screen and system access.
#include "parser/parser.h"

namespace pgmc {

namespace {

const int firstPatterned = 5, lastPatterned = 81;

const char* const argumentPatterns[lastPatterned - firstPatterned + 1] = {
    "FSI",       // 5 OPEN
    "F",         // 6 CLOSE
    "",          // 7 CLEAR
    "i",         // 8 FILL
    "i",         // 9 CIRCLE
    "ii",        // 10 SETCLR
    "i",         // 11 SETFNT
    "i",         // 12 WAIT
    "i",         // 13 CURSOR
    "ii",        // 14 PLAY
    "i",         // 15 FIND
    "i",         // 16 VIDEO
    "i",         // 17 VCMND
    "ii",        // 18 MOVGABS
    "ii",        // 19 MOVGREL
    "ii",        // 20 MOVTABS
    "ii",        // 21 MOVTREL
    "ii",        // 22 LNABS
    "ii",        // 23 LNREL
    "ii",        // 24 SETPAL
    "iii",       // 25 SETSP
    "ii",        // 26 NOTE
    "ii",        // 27 AUDIO
    "iiii",      // 28 BOX
    "iiii",      // 29 SETTXT
    "iiii",      // 30 SHAPE
    "iiii",      // 31 PUTIMAGE
    "iiiii",     // 32 BAR
    "iiiii",     // 33 GETIMAGE
    "ir",        // 34 ELLIPSE
    "irr",       // 35 ARC
    "III",       // 36 DATE
    "IIII",      // 37 TIME
    "L",         // 38 GETFRM
    "III",       // 39 TOUCH
    "SS",        // 40 CONCAT
    "SSi",       // 41 INSERT
    "Sii",       // 42 DELETE
    "iiI",       // 43 PORTIO
    "SSI",       // 44 FORK
    "SI",        // 45 SYSTEM
    "Fii",       // 46 SEEK
    "iiC",       // 47 PEEK
    "iic",       // 48 POKE
    "IIi",       // 49 ALLOC
    "ii",        // 50 FREE
    "III",       // 51 XYDEV
    "S",         // 52 UNLINK
    "II*",       // 53 ADDRESS
    "iAA",       // 54 INT86
    "FL",        // 55 TELL
    "ii",        // 56 LOADIMAGE
    "ii",        // 57 SAVEIMAGE
    "iiiiiii",   // 58 PUTIMAGEX
    "IIS",       // 59 DSPKLIP
    "",          // 60 PUSHSCR
    "",          // 61 POPSCR
    "iiiiii",    // 62 DISSOLVE
    "iiiiiii",   // 63 SHAPEX
    "iiii",      // 64 FILLRGB
    "i",         // 65 SWITCHSCR
    "ii",        // 66 SETMODE
    "SIIIIII",   // 67 UDATA
    "iiii",      // 68 SETRGB
    "iii",       // 69 FILLPAT
    "i",         // 70 SETADPTR
    "S",         // 71 VEXTRA
    "iAAA",      // 72 INT86X
    "iiA",       // 73 DEFMCURS
    "i",         // 74 MCURSOR
    "ii",        // 75 POSMCURS
    "",          // 76 (no procedure)
    "",          // 77 (no procedure)
    "ii",        // 78 PUTPIX
    "iiI",       // 79 GETPIX
    "II",        // 80 INQGCUR
    "c",         // 81 CHGFLT
};

} // namespace

const char* argumentPattern(int number) {
    if (number < firstPatterned || number > lastPatterned) return nullptr;
    return argumentPatterns[number - firstPatterned];
}

} // namespace pgmc
