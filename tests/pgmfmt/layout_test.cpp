// The layout, case by case: what each construct becomes, and the texts the
// formatter leaves as they are.
#include "pgmfmt/format.h"

#include <gtest/gtest.h>

namespace pgmc::fmt {
namespace {

// Checks the formatter from outside, by passing source texts to formatSource and comparing the
// Outcome it returns. The first test walks a table of source and expected layout, and demands the
// exact text, success, and a changed flag that agrees with the two strings. The second gives it
// texts it must refuse, and expects them back untouched with a message that names the place. The
// tests share no state, and each row is formatted by a call of its own.
struct Case {
    const char* what;
    // A plain C string ends at its first NUL, so a text with a NUL inside cannot be a row here;
    // leftAsItIs holds such a text in a std::string.
    const char* source;
    const char* formatted;
};

// Expected texts are exact down to blanks and line ends. In the comments row, the trailing comment
// after three blanks stays in column 19: "VAR X: INTEGER;" is 15 characters and "  X: INTEGER;" is
// 13, so five blanks now stand before it. A comment after a single blank keeps one blank instead,
// even if its column moves, as in the CR LF row. In the width row the continuation stands at six
// blanks, four deeper than its statement.
const Case cases[] = {
    {"statements one a line, spaces around := and operators, after commas",
     "program p;var i,j:integer;begin i:=1;j:=i*2+(i-1) div 3;write(i,j:4) end.\n",
     "PROGRAM p;\nVAR\n  i, j: integer;\nBEGIN\n  i := 1;\n  j := i * 2 + (i - 1) DIV 3;\n  write(i, j:4)\nEND.\n"},
    {"IF, ELSE IF and a compound branch",
     "PROGRAM P;VAR X:INTEGER;BEGIN IF X=1 THEN X:=2 ELSE IF X=2 THEN BEGIN X:=3;X:=-X END ELSE X:=4 END.\n",
     "PROGRAM P;\nVAR\n  X: INTEGER;\nBEGIN\n  IF X = 1 THEN\n    X := 2\n  ELSE IF X = 2 THEN\n  BEGIN\n"
     "    X := 3;\n    X := -X\n  END\n  ELSE\n    X := 4\nEND.\n"},
    {"CASE arms, loops, REPEAT",
     "PROGRAM P;VAR I:INTEGER;BEGIN CASE I OF 1,2:I:=0;3:BEGIN I:=1 END END;"
     "WHILE I<9 DO FOR I:=1 TO 3 DO I:=I;REPEAT I:=I+1;I:=I UNTIL I>5 END.\n",
     "PROGRAM P;\nVAR\n  I: INTEGER;\nBEGIN\n  CASE I OF\n    1, 2: I := 0;\n    3: BEGIN\n      I := 1\n    END\n  END;\n"
     "  WHILE I < 9 DO\n    FOR I := 1 TO 3 DO\n      I := I;\n  REPEAT\n    I := I + 1;\n    I := I\n  UNTIL I > 5\nEND.\n"},
    {"records, arrays, ranges, nested routines",
     "PROGRAM P;TYPE R=RECORD A,B:INTEGER;C:ARRAY[1..3]OF CHAR END;S=STRING[9];\n"
     "PROCEDURE Q(VAR X:R;N:INTEGER);VAR K:INTEGER;PROCEDURE Z;BEGIN END;BEGIN Z END;BEGIN END.\n",
     "PROGRAM P;\nTYPE\n  R = RECORD\n    A, B: INTEGER;\n    C: ARRAY [1..3] OF CHAR\n  END;\n  S = STRING[9];\n"
     "PROCEDURE Q(VAR X: R; N: INTEGER);\nVAR\n  K: INTEGER;\n  PROCEDURE Z;\n  BEGIN\n  END;\nBEGIN\n  Z\nEND;\n"
     "BEGIN\nEND.\n"},
    {"a name instead of a routine's block (as FORWARD in other dialects) ends the routine at its ;",
     "PROGRAM T;PROCEDURE P;Forward;PROCEDURE Q;BEGIN END;BEGIN END.\n",
     "PROGRAM T;\nPROCEDURE P; Forward;\nPROCEDURE Q;\nBEGIN\nEND;\nBEGIN\nEND.\n"},
    {"reserved words in capitals, names as written",
     "Program Mixed;Var myName:Integer;Begin myName:=myName mod 2 End.\n",
     "PROGRAM Mixed;\nVAR\n  myName: Integer;\nBEGIN\n  myName := myName MOD 2\nEND.\n"},
    {"comments where they stand; a run of blank lines becomes one",
     "{ head }\nPROGRAM P; { the name }\n\n\n\nVAR X: INTEGER;   { a trailing one }\n  { own line }\nBEGIN\n"
     "  X := { inside } 1\n  { before END }\nEND.\n",
     "{ head }\nPROGRAM P; { the name }\n\nVAR\n  X: INTEGER;     { a trailing one }\n  { own line }\nBEGIN\n"
     "  X := { inside } 1\n  { before END }\nEND.\n"},
    {"a comment between ELSE and IF keeps the IF off the ELSE's line; one blank before a comment stays one",
     "PROGRAM P;BEGIN IF TRUE THEN ELSE { c } IF FALSE THEN END.\n",
     "PROGRAM P;\nBEGIN\n  IF TRUE THEN\n  ELSE { c }\n    IF FALSE THEN\nEND.\n"},
    {"a comment over several lines keeps its text",
     "PROGRAM P;\nBEGIN\n      { one\n   two }\nEND.\n", "PROGRAM P;\nBEGIN\n  { one\n   two }\nEND.\n"},
    {"an include directive's line, and the text after END., kept byte for byte",
     "PROGRAM P;\n  VAR X:INTEGER; {$I NONE.INC} X:=1\nBEGIN   X:=2 END. notes  \n after\n",
     "PROGRAM P;\n  VAR X:INTEGER; {$I NONE.INC} X:=1\nBEGIN\n  X := 2\nEND. notes  \n after\n"},
    {"characters the compiler skips are kept",
     "PROGRAM P;VAR X:INTEGER;BEGIN X:=#1 END.\n", "PROGRAM P;\nVAR\n  X: INTEGER;\nBEGIN\n  X := #1\nEND.\n"},
    {"a line wider than the width breaks after a comma",
     "PROGRAM P;BEGIN WRITELN('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa','bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb','cccccccccccccccccccccccccccccc',"
     "'dddddddddddddddddddd') END.\n",
     "PROGRAM P;\nBEGIN\n  WRITELN('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb',\n"
     "      'cccccccccccccccccccccccccccccc', 'dddddddddddddddddddd')\nEND.\n"},
    {"symbols never run together", "PROGRAM P;VAR A:ARRAY[1..2]OF CHAR;BEGIN A[1]:='x';A[2]:=A[1]END.\n",
     "PROGRAM P;\nVAR\n  A: ARRAY [1..2] OF CHAR;\nBEGIN\n  A[1] := 'x';\n  A[2] := A[1]\nEND.\n"},
    {"a program with errors: its error numbers stay", "PROGRAM P;BEGIN X:=1 Y:=2 END.\n",
     "PROGRAM P;\nBEGIN\n  X := 1 Y := 2\nEND.\n"},
    {"an empty text", "", ""},
    {"CR LF line ends stay CR LF", "PROGRAM P;\r\nBEGIN X:=1; { two\r\nlines }\r\nEND.\r\n",
     "PROGRAM P;\r\nBEGIN\r\n  X := 1; { two\r\nlines }\r\nEND.\r\n"},
    {"a text without a final line end", "PROGRAM P;BEGIN END.", "PROGRAM P;\nBEGIN\nEND.\n"},
    {"an include file's last line runs on into the program's next line: it keeps having no line end",
     "x:=1;y:=x", "x := 1;\ny := x"},
};

TEST(layout, cases) {
    for (const Case& c : cases) {
        // Adds the row's description to any failure reported in this pass of the loop, since all
        // rows share the same assertions.
        SCOPED_TRACE(c.what);
        Outcome o = formatSource({"T.src", "", c.source});
        // A refused text ends the whole test here, with the formatter's reason printed; the two
        // checks below let the loop go on to the next row.
        ASSERT_TRUE(o.formatted) << o.message;
        EXPECT_EQ(o.text, c.formatted);
        // The std::string makes this compare characters; two const char* would compare addresses.
        // The empty text is the one row that expects false.
        EXPECT_EQ(o.changed(), std::string(c.source) != c.formatted);
    }
}

// Texts that cannot be laid out exactly are left as they are, with the
// place and the reason.
TEST(layout, leftAsItIs) {
    struct Left {
        // The NUL row passes its length, 26, because construction from the bare literal would stop
        // at the NUL and lose the closing brace and line end.
        std::string source;
        std::string message;
    } left[] = {
        {"PROGRAM P;\nBEGIN\n  WRITE('open\n  ')\nEND.\n", "T.src:3:9: a string runs past its line; left as it is"},
        {std::string("PROGRAM P;\nBEGIN END.\n{\0}\n", 26), "T.src:3:2: a NUL character ends what the compiler reads of its line; left as it is"},
    };
    for (const Left& l : left) {
        Outcome o = formatSource({"T.src", "", l.source});
        EXPECT_FALSE(o.formatted);
        // Both sides are std::string, so the comparison runs past the NUL and covers the whole
        // text.
        EXPECT_EQ(o.text, l.source);
        EXPECT_EQ(o.message, l.message);
    }
}

} // namespace
} // namespace pgmc::fmt
