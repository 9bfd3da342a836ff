/*
 * Generates Pascal-like source texts for benchmarking the compiler and runs the compiler on a text
 * held in memory. The text builders append through a small line-wrapping writer and draw their
 * random choices from a generator with a fixed seed, so a builder called twice with the same count
 * returns the same text. The fitted variants rely on that: they build a text for a trial count,
 * compile it in process, and search for the largest count whose object file stays below a limit.
 * The long source uses no random numbers, just a pattern that repeats every 40 lines.
 */
#include "bench/programs.h"

#include "driver/compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace pgmc::bench {

namespace {

// Sizes of the big program's declarations, chosen so that it declares 640
// of the 643 names a program may have, 66 blocks, 3 array ranges, 1 string.
const int globalInts = 265;   // G000 ...
// The counts add up to the 640 names: 265 integers, these 72 variables, 10 * 4 for the functions,
// 27 * 9 for the procedures, and 20 more for five constants, five types, eight colours and two
// record fields. Raising one count by more than three names passes the limit of 643.
const int longVars = 16, realVars = 16, boolVars = 8, charVars = 4, colorVars = 8;
const int vecVars = 8, gridVars = 4, nameVars = 4, pairVars = 4;
const int functions = 10;    // H00 ...: 4 names each
const int procedures = 27;   // P00 ...: 9 names each (with the nested F..)
// The CASE on an enumeration in mainStatement spells these names out itself, and two places use
// the number 8 for their count, so a change here has to be made there too.
const char* const colors[] = {"RED",  "ORANGE", "YELLOW", "GREEN",
                              "BLUE", "INDIGO", "VIOLET", "BLACK"};

// A small deterministic generator, so every run compiles the same text.
class Random {
public:
    // The product wraps modulo 2^32, which unsigned arithmetic allows, and the upper bits are
    // used. n must not be 0. From the seed, the first call yields 28264 before the remainder, so
    // next(265) gives 174 and the first statement of the big main program assigns to G174.
    unsigned next(unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    }

private:
    // Each new Random starts here. An additional draw anywhere shifts all later choices of the
    // same object, and so changes the benchmark text.
    unsigned state = 20240601u;
};

// The format must hold exactly one int conversion, and a result longer than 127 characters is cut.
std::string fmt(const char* f, int a) {
    char b[128];
    snprintf(b, sizeof b, f, a);
    return b;
}

// Zero padding keeps the names at four characters up to 999. The index must lie below the number
// of globals the program declares: 265 in the big program, 40 in the procedures program.
std::string g(int i) { return fmt("G%03d", i); }

// Appends text, starting a new indented line when the current one would
// pass 72 columns (lines stay far below the reader's 239-character piece).
class Writer {
public:
    // Keeps a reference, so the string must outlive the writer. Other code may append to the same
    // string directly, but column does not notice that until the next start, line or end.
    explicit Writer(std::string& into) : out(into) {}
    void line(const std::string& text) {
        out += text;
        out += '\n';
        column = 0;
    }
    // Words are joined by one blank or by a line break, which the scanner also takes as a blank,
    // so a break never changes the program. With column 70, the word "G123" would reach 74 and
    // goes to a new line, leaving column at 10.
    void word(const std::string& w) {
        if (column > 0 && column + w.size() > 72) {
            out += "\n      ";
            column = 6;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += w;
        column += w.size();
    }
    void start(const std::string& indent) {
        out += indent;
        // The indent may be the opening of a statement, such as "  T :=". As the column is then
        // above 0, the next word is set off by a blank.
        column = indent.size();
    }
    void end() {
        out += '\n';
        column = 0;
    }

private:
    std::string& out;
    size_t column = 0;
};

// An INTEGER expression of `operands` operands over the global integers.
void intExpression(Writer& w, Random& r, int operands) {
    static const char* const ops[] = {"+", "-", "*", "+", "DIV", "-", "MOD", "+"};
    // Parentheses opened and not yet closed, at most two at a time.
    int open = 0;
    for (int i = 0; i < operands; ++i) {
        if (i > 0) w.word(ops[r.next(8)]);
        std::string term;
        // A parenthesis opens only when at least two more operands follow this one. The random
        // draw comes last, so it is skipped when the other tests fail; reordering the tests would
        // change the generated text.
        if (open < 2 && i + 2 < operands && r.next(5) == 0) {
            term = "(";
            ++open;
        }
        // One operand in ten is, on average, a literal from 1 to 300, one is KBIG, and the rest
        // are global integers.
        unsigned pick = r.next(10);
        if (pick == 0)
            term += fmt("%d", static_cast<int>(r.next(300)) + 1);
        else if (pick == 1)
            term += "KBIG";
        else
            term += g(static_cast<int>(r.next(globalInts)));
        // This may close a parenthesis opened at the same operand, giving a term like "(G012)".
        if (open > 0 && r.next(3) == 0) {
            term += ")";
            --open;
        }
        w.word(term);
    }
    // Closes what the loop left open, so the expression is balanced however the draws fell.
    std::string close(static_cast<size_t>(open), ')');
    if (open > 0) w.word(close);
}

// Writes everything before the main program's BEGIN. The text takes no parameter and has its own
// Random, so it stays the same while fitted varies the number of main statements.
void declarations(std::string& out) {
    Writer w(out);
    w.line("PROGRAM BIGCODE;");
    w.line("{ Generated for the benchmark: as many names and as much code as");
    w.line("  the compiler's tables and its 60000-byte code buffer take. }");
    w.line("");
    w.line("CONST");
    w.line("  KBIG = 1000;");
    w.line("  KLONG = 100000;");
    w.line("  KREAL = 0.25;");
    w.line("  KCHAR = 'Z';");
    w.line("  KSMALL = 7;");
    w.line("");
    w.line("TYPE");
    std::string e = "  COLOR = (";
    for (int i = 0; i < 8; ++i) e += std::string(i ? ", " : "") + colors[i];
    w.line(e + ");");
    w.line("  VEC = ARRAY [1..20] OF INTEGER;");
    w.line("  GRID = ARRAY [0..7, 0..7] OF INTEGER;");
    w.line("  NAME = STRING[30];");
    w.line("  PAIR = RECORD");
    w.line("    LEFT, RIGHT: INTEGER");
    w.line("  END;");
    w.line("");
    w.line("VAR");
    // Ten names a line, each line being a declaration of its own. The second bound in the inner
    // loop serves the last line, which holds just G260 to G264 and puts the colon after G264.
    for (int i = 0; i < globalInts; i += 10) {
        w.start("  ");
        for (int j = i; j < i + 10 && j < globalInts; ++j)
            w.word(g(j) + (j + 1 < i + 10 && j + 1 < globalInts ? "," : ":"));
        w.word("INTEGER;");
        w.end();
    }
    struct Group {
        const char* prefix;
        int count;
        const char* type;
    };
    // mainStatement builds its variable names from the same formats and counts; if the two differ,
    // it refers to undeclared names.
    const Group groups[] = {
        {"L%02d", longVars, "LONG"}, {"R%02d", realVars, "REAL"},   {"B%02d", boolVars, "BOOLEAN"},
        {"CH%d", charVars, "CHAR"},  {"C%02d", colorVars, "COLOR"}, {"A%d", vecVars, "VEC"},
        {"M%d", gridVars, "GRID"},   {"S%d", nameVars, "NAME"},     {"PR%d", pairVars, "PAIR"}};
    for (const Group& gr : groups) {
        w.start("  ");
        for (int j = 0; j < gr.count; ++j)
            w.word(fmt(gr.prefix, j) + (j + 1 < gr.count ? "," : ":"));
        w.word(std::string(gr.type) + ";");
        w.end();
    }
    w.line("");

    Random r;
    for (int f = 0; f < functions; ++f) {
        w.line(fmt("{ H%02d: a function of two values }", f));
        w.line(fmt("FUNCTION H%02d(A, B: INTEGER): INTEGER;", f));
        w.line("VAR T: INTEGER;");
        w.line("BEGIN");
        w.start("  T :=");
        // The trailing minus sign joins the fixed part to the random expression that follows.
        w.word("A * 3 + B DIV 2 -");
        intExpression(w, r, 6);
        w.word(";");
        w.end();
        w.line("  IF T < 0 THEN T := -T;");
        w.line(fmt("  H%02d := T MOD 1000 + A", f));
        w.line("END;");
        w.line("");
    }
    for (int p = 0; p < procedures; ++p) {
        w.line(fmt("PROCEDURE P%02d(X, Y: INTEGER; VAR Z: INTEGER);", p));
        w.line("VAR T, U: INTEGER;");
        w.line("");
        // The nested function reads X and Y of the procedure around it, so the compiler also has
        // to reach variables of an outer block.
        w.line(fmt("  FUNCTION F%02d(N: INTEGER): INTEGER;", p));
        w.line("  VAR W: INTEGER;");
        w.line("  BEGIN");
        w.line("    W := N * 3 + X - Y DIV 2;");
        // The highest global used here and in the next statement is G029, for the last procedure,
        // well inside the declared range.
        w.line("    IF W > " + g(p) + " THEN W := W - " + g(p + 1) + " ELSE W := W + " + g(p + 2) +
               ";");
        w.line(fmt("    F%02d := W + ", p) + g(p + 3) + " * KSMALL");
        w.line("  END;");
        w.line("");
        w.line("BEGIN");
        w.line(fmt("  T := X + Y * F%02d(X);", p));
        w.start("  U :=");
        intExpression(w, r, 12);
        w.word(";");
        w.end();
        // Labels 0 to 7, odd ones using T and even ones U: label 3 gives "3: Z := T + 3;". The
        // last element has no semicolon before END.
        w.line("  CASE T MOD 8 OF");
        for (int l = 0; l < 8; ++l)
            w.line(fmt("    %d: Z := ", l) + (l % 2 ? "T" : "U") + fmt(" + %d", l) +
                   (l < 7 ? ";" : ""));
        w.line("  END;");
        w.line("  WHILE T < U DO T := T + 1;");
        // A procedure calls the one just before it, which is already declared at this point: P05
        // calls P04. P00 has no predecessor and gets a plain assignment instead.
        if (p > 0)
            w.line(fmt("  IF T > U THEN P%02d(T, U, Z)", p - 1));
        else
            w.line("  Z := T - U");
        w.line("END;");
        w.line("");
    }
}

// Joins its parts; the parts of a braced list are evaluated in order, so the
// random choices in them come in the same order with every compiler.
std::string cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

// One statement of the main program, of kind `i` modulo the number of kinds.
void mainStatement(Writer& w, Random& r, int i) {
    // Draws a new global at each call. Where a statement needs the same variable twice, the result
    // is stored first, as in the FOR and IF kinds.
    auto G = [&] { return g(static_cast<int>(r.next(globalInts))); };
    auto pick = [&](const char* f, int n) {
        return fmt(f, static_cast<int>(r.next(static_cast<unsigned>(n))));
    };
    // Taking the kinds in turn instead of at random gives them nearly equal shares at any length.
    // Every kind begins with start or line and leaves its last line open, without a semicolon;
    // bigCodeProgram adds that.
    switch (i % 11) {
        case 0:   // a long expression
            w.start(cat({"  ", G(), " :="}));
            intExpression(w, r, 30);
            break;
        case 1: {   // a CASE of 100 labels, some elements with several labels
            w.line(cat({"  CASE ", G(), " OF"}));
            int label = 0;
            while (label < 100) {
                w.start("    ");
                // Three labels are taken only if they fit below 100, so the labels run from 0 to
                // 99 without gap or repetition.
                int n = r.next(4) == 0 && label + 3 <= 100 ? 3 : 1;
                for (int k = 0; k < n; ++k) w.word(fmt("%d", label++) + (k + 1 < n ? "," : ":"));
                // label has already moved past this element. An element for 97, 98 and 99
                // therefore ends in "+ 100" and, being the last, has no semicolon.
                w.word(cat({G(), " := ", G(), fmt(" + %d", label), label < 100 ? ";" : ""}));
                w.end();
            }
            w.start("  END");
            break;
        }
        case 2:   // REAL arithmetic with conversions
            w.start(cat({"  ", pick("R%02d", realVars), " :="}));
            w.word(
                cat({pick("R%02d", realVars), " * 1.5 + ", G(), " / 4 - ", pick("R%02d", realVars),
                     " * KREAL + ", pick("L%02d", longVars), " - 2.5E-3 * ", G()}));
            break;
        case 3:   // BOOLEAN operators and relations
            w.start(cat({"  ", pick("B%02d", boolVars), " :="}));
            w.word(cat({"(", G(), " < ", G(), ") AND (", G(), " >= KBIG) OR NOT ",
                        pick("B%02d", boolVars), " AND (", pick("C%02d", colorVars), " = ",
                        colors[r.next(8)], ")"}));
            break;
        case 4: {   // FOR over an array
            // One variable serves as loop counter and as both indices. It runs over VEC's range
            // 1..20, and 21 - v runs over the same range backwards: 1 reads element 20.
            std::string v = G();
            w.start(cat({"  FOR ", v, " := 1 TO 20 DO"}));
            w.word(cat({pick("A%d", vecVars), "[", v, "] := ", pick("A%d", vecVars), "[21 - ", v,
                        "] + ", v, " * ", G()}));
            break;
        }
        case 5: {   // two-index arrays, both ways of writing the selector
            std::string m = pick("M%d", gridVars);
            w.start(cat({"  ", m, "[", G(), " MOD 8, ", G(), " MOD 8] :="}));
            w.word(cat(
                {pick("M%d", gridVars), "[1, 2] + ", m, "[3][4] - ", pick("A%d", vecVars), "[7]"}));
            break;
        }
        case 6:   // calls of declared procedures and functions
            // The third argument must be a plain variable, since the procedures declare Z as a VAR
            // parameter; the second may be an expression.
            w.line(
                cat({"  ", pick("P%02d", procedures), "(", G(), ", ", G(), " + 1, ", G(), ");"}));
            w.start(cat({"  ", G(), " := "}));
            w.word(cat({pick("H%02d", functions), "(", G(), ", ", G(), ") + ",
                        pick("H%02d", functions), "(", G(), ", 3) MOD 7"}));
            break;
        case 7: {   // IF, WHILE and REPEAT
            // Drawn in separate initializers, which run in order. The lines below join strings
            // with +, whose operands may be evaluated in either order, so draws made there could
            // differ between compilers.
            std::string a = G(), b = G(), c = G();
            w.line("  IF " + a + " > " + b + " THEN");
            w.line("  BEGIN");
            w.line("    " + a + " := " + a + " - " + b + ";");
            w.line("    WHILE " + c + " < " + a + " DO " + c + " := " + c + " + 2");
            w.line("  END");
            w.line("  ELSE");
            w.line("    " + b + " := " + b + " + 1;");
            w.start("  REPEAT " + c + " := " + c + " - 1 UNTIL " + c + " < 0");
            break;
        }
        case 8: {   // CASE on an enumeration
            // The labels name all eight colours once, so each value of the selector has its
            // element.
            w.line(cat({"  CASE ", pick("C%02d", colorVars), " OF"}));
            w.line(cat({"    RED: ", G(), " := 1;"}));
            w.line(cat({"    ORANGE, YELLOW: ", pick("C%02d", colorVars), " := GREEN;"}));
            w.line(cat({"    GREEN, BLUE, INDIGO: ", pick("C%02d", colorVars), " := SUCC(",
                        pick("C%02d", colorVars), ");"}));
            w.line(cat({"    VIOLET, BLACK: ", G(), " := ORD(", pick("C%02d", colorVars), ")"}));
            w.start("  END");
            break;
        }
        case 9:   // strings, records, LONG and CHAR
            w.line(cat({"  ", pick("S%d", nameVars), " := 'THE QUICK BROWN FOX';"}));
            w.line(cat({"  ", pick("S%d", nameVars), " := ", pick("S%d", nameVars), ";"}));
            w.line(cat({"  ", pick("PR%d", pairVars), " := ", pick("PR%d", pairVars), ";"}));
            w.line(cat({"  ", pick("L%02d", longVars), " := ", pick("L%02d", longVars),
                        " * 3 + KLONG - ", G(), ";"}));
            w.start(cat({"  ", pick("CH%d", charVars), " := KCHAR"}));
            break;
        default:   // output with field widths
            w.start(cat(
                {"  WRITELN('G = ', ", G(), ":6, ' R = ', ", pick("R%02d", realVars), ":8:2)"}));
            break;
    }
}

}   // namespace

std::string bigCodeProgram(int chunks) {
    std::string out;
    // An estimate that saves reallocations; the string still grows if the text turns out longer.
    out.reserve(static_cast<size_t>(chunks) * 160 + 40000);
    declarations(out);
    Writer w(out);
    w.line("BEGIN");
    Random r;
    for (int i = 0; i < chunks; ++i) {
        if (i % 25 == 0) w.line(fmt("  { part %d }", i / 25));
        mainStatement(w, r, i);
        // Written past the writer, whose column is now out of date; the next statement's start or
        // line sets it again.
        out += ";\n";
    }
    // A last statement without a semicolon closes the program, and keeps it valid when chunks is
    // 0.
    w.line("  G000 := 0");
    w.line("END.");
    return out;
}

namespace {

// The largest count n for which make(n) still compiles cleanly to an object
// file below `limit` bytes: code size grows with n.
template <typename Make>
std::string fitted(const char* name, int limit, Make make) {
    // lo is the largest count known to fit and hi the next to try, later the smallest known to
    // fail. 0 is taken to fit without a trial.
    int lo = 0, hi = 1;
    auto fits = [&](int n) {
        // Every trial gets its own files and console, so nothing carries over from the one before.
        // The text is declared first and so is destroyed after the files that were given a view of
        // it.
        std::string text = make(n);
        MemFiles files;
        ScriptConsole con;
        BenchRun run = compileInProcess(name, text, false, files, con);
        return run.clean && run.objectSize < static_cast<size_t>(limit);
    };
    // Doubles until a count fails, then halves the gap. If 13 is the largest that fits, 1, 2, 4
    // and 8 pass and 16 fails; then 12 passes, 14 fails, 13 passes, and the search ends. The
    // doubling ends only because the code grows with the count.
    while (fits(hi)) {
        lo = hi;
        hi *= 2;
    }
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    // Builds the text anew; make must return the same text for the same count, or the result is
    // not the one that was measured.
    return make(lo);
}

// One short statement of procedure `p`, over its parameters A, B and C,
// its locals I, J, K and X, and the globals.
std::string shortStatement(Random& r, int p) {
    static const char* const ints[] = {"A", "B", "C", "I", "J", "K"};
    // A and B are missing here, so the statements read them but never assign to them. X is REAL
    // and is handled in its own case.
    static const char* const targets[] = {"C", "I", "J", "K"};
    static const char* const ops[] = {"+", "-", "*", "+", "DIV", "-"};
    auto v = [&] { return std::string(ints[r.next(6)]); };
    auto t = [&] { return std::string(targets[r.next(4)]); };
    // From 1 to 100, so the division in the X statement never has a zero divisor.
    auto n = [&] { return fmt("%d", static_cast<int>(r.next(100)) + 1); };
    auto op = [&] { return std::string(ops[r.next(6)]); };
    // The default takes 7, 8 and 9, about three statements in ten.
    switch (r.next(10)) {
    case 0: return cat({"IF ", v(), " > ", v(), " THEN ", t(), " := ", v(), " - ", n()});
    case 1: return cat({"WHILE ", t(), " < ", n(), " DO ", t(), " := ", v(), " + 1"});
    case 2:
        // Calls a procedure with a lower number, which is already declared, so there is no
        // recursion. For p = 0 there is none to call, and next(0) would divide by zero. The last
        // argument comes from the targets because C is a VAR parameter.
        if (p > 0)
            return cat({fmt("Q%02d(", static_cast<int>(r.next(static_cast<unsigned>(p)))), v(),
                        ", ", v(), " + ", n(), ", ", t(), ")"});
        return cat({t(), " := ", v(), " + ", n()});
    case 3: return cat({"X := ", v(), " / ", n(), " + X"});
    // 40 is the number of globals manyProceduresProgram declares; the two must change together.
    case 4: return cat({g(static_cast<int>(r.next(40))), " := ", v(), " ", op(), " ", v()});
    case 5: return cat({t(), " := ", g(static_cast<int>(r.next(40))), " ", op(), " ", n()});
    case 6: return cat({"IF ", v(), " = ", n(), " THEN ", t(), " := 0 ELSE ", t(), " := ", v()});
    default: return cat({t(), " := ", v(), " ", op(), " ", v(), " ", op(), " ", n()});
    }
}

} // namespace

std::string fittedBigCodeProgram(int limit) {
    return fitted("BIGCODE", limit, bigCodeProgram);
}

// Adding a procedure leaves the earlier ones unchanged, as they draw from the same sequence in the
// same order.
std::string manyProceduresProgram(int count) {
    const int statements = 56;   // per procedure, two a line
    std::string out;
    out.reserve(static_cast<size_t>(count) * 1000 + 1000);
    Writer w(out);
    w.line("PROGRAM PROCS;");
    w.line("{ Generated for the benchmark: many small procedures of short");
    w.line("  statements, as much code as the 60000-byte buffer takes. }");
    w.line("");
    w.line("VAR");
    for (int i = 0; i < 40; i += 10) {
        w.start("  ");
        for (int j = i; j < i + 10; ++j) w.word(g(j) + (j + 1 < i + 10 ? "," : ":"));
        w.word("INTEGER;");
        w.end();
    }
    w.line("");
    Random r;
    for (int p = 0; p < count; ++p) {
        w.line(fmt("PROCEDURE Q%02d(A, B: INTEGER; VAR C: INTEGER);", p));
        w.line("VAR I, J, K: INTEGER;");
        w.line("    X: REAL;");
        w.line("BEGIN");
        w.line("  I := A; J := B; K := 0; X := 0;");
        for (int s = 0; s < statements; s += 2) {
            std::string text = "  " + shortStatement(r, p);
            // Adds the second statement of the line. The test against statements matters only for
            // an odd count, whose last line then holds one statement.
            for (int k = s + 1; k < s + 2 && k < statements; ++k) text += "; " + shortStatement(r, p);
            w.line(text + (s + 2 < statements ? ";" : ""));
        }
        w.line("END;");
        w.line("");
    }
    w.line("BEGIN");
    w.line("  G000 := 1;");
    // Calls the last procedure; with a count of 0 there is nothing to call, and the assignment
    // stands alone.
    if (count > 0) w.line(fmt("  Q%02d(G000, 2, G001)", count - 1));
    w.line("END.");
    return out;
}

std::string fittedManyProceduresProgram(int limit) {
    return fitted("PROCS", limit, manyProceduresProgram);
}

// The argument counts statements per procedure, so one step in fitted's search adds 24 statements
// to the program.
std::string manyNamesProgram(int statements) {
    // names must be a multiple of perLine, because the inner loop below does not check for the end
    // of the names.
    const int names = 440, routines = 24, perLine = 10;
    std::string out;
    out.reserve(static_cast<size_t>(routines) * static_cast<size_t>(statements) * 24 + 8000);
    Writer w(out);
    w.line("PROGRAM NAMES;");
    w.line("{ Generated for the benchmark: many global names, looked up from the");
    w.line("  procedures' statements past their own few names. }");
    w.line("");
    w.line("VAR");
    for (int i = 0; i < names; i += perLine) {
        w.start("  ");
        for (int j = i; j < i + perLine; ++j) w.word(fmt("N%03d", j) + (j + 1 < i + perLine ? "," : ":"));
        w.word("INTEGER;");
        w.end();
    }
    w.line("");
    Random r;
    auto global = [&] { return fmt("N%03d", static_cast<int>(r.next(names))); };
    for (int p = 0; p < routines; ++p) {
        w.line(fmt("PROCEDURE U%02d(A: INTEGER);", p));
        w.line("VAR I, J: INTEGER;");
        w.line("BEGIN");
        w.line("  I := A; J := 0;");
        for (int s = 0; s < statements; ++s) {
            std::string text;
            switch (r.next(4)) {
            case 0: text = cat({"  ", global(), " := ", global(), " + ", global(), " - I"}); break;
            case 1: text = cat({"  IF ", global(), " > ", global(), " THEN J := ", global()}); break;
            case 2: text = cat({"  I := ", global(), " * 2 + ", global()}); break;
            default: text = cat({"  ", global(), " := J + ", global()}); break;
            }
            w.line(text + ";");
        }
        // Without a semicolon, as the last statement; the lines before it can therefore all end in
        // one, and a count of 0 still gives a valid body.
        w.line("  J := I");
        w.line("END;");
        w.line("");
    }
    w.line("BEGIN");
    w.line("  N000 := 1;");
    w.line("  U00(N000)");
    w.line("END.");
    return out;
}

std::string fittedManyNamesProgram(int limit) {
    return fitted("NAMES", limit, manyNamesProgram);
}

std::string longSourceProgram(int lines) {
    static const char* const remarks[] = {
        "the reader delivers one character at a time",
        "each line is listed with its code address",
        "one progress dot per line",
        "and a line number every fifty lines",
        "nothing here becomes code",
        "a comment costs only its reading",
        "x",
        "empty statements follow",
    };
    std::string out;
    out.reserve(static_cast<size_t>(lines) * 48);
    out += "PROGRAM LONGSRC;\n";
    out += "{ Generated for the benchmark: a long source that compiles to little. }\n";
    out += "VAR I, J, K: INTEGER;\n";
    out += "BEGIN\n";
    // Lines written so far, here the four above. Each branch of the loop adds exactly one line,
    // and END. is the last, so the text has `lines` lines from 5 upward; a smaller value also
    // gives 5.
    int n = 4;
    char buf[128];
    while (n < lines - 1) {
        // Of 40 lines, one is an assignment, two are blank, six are a lone semicolon (3, 10, 17,
        // 24, 31, 38), one starts with a tab and 30 are comments.
        int k = n % 40;
        if (k == 0) {
            static const char* const statements[] = {"  I := J;", "  J := I + 1;", "  K := 7;",
                                                     "  I := K - J;"};
            // The assignments rotate every 40 lines: n = 40 picks "J := I + 1;", n = 160 picks "I
            // := J;" again.
            out += statements[(n / 40) % 4];
            out += '\n';
        } else if (k == 13 || k == 27) {
            out += '\n';
        } else if (k % 7 == 3) {
            out += "  ;\n";
        } else if (k == 20) {
            out += "\t; { an empty statement after a tab }\n";
        } else {
            // n counts the lines before this one, so n + 1 is the line's own number in the file.
            snprintf(buf, sizeof buf, "  { %6d: %s }\n", n + 1, remarks[n % 8]);
            out += buf;
        }
        ++n;
    }
    out += "END.\n";
    return out;
}

int countLines(std::string_view text) {
    int n = 0;
    // Counts line ends, so a last line without one is not included.
    for (char c : text) n += c == '\n';
    return n;
}

BenchRun compileInProcess(const std::string& name, std::string_view source, bool list,
                          MemFiles& files, ScriptConsole& con) {
    // The source is passed as a view, so its characters must stay valid until the run is over.
    files.views[name + ".src"] = source;
    con.afterScript = 27;
    // Clears what an earlier run left on the same console, since the result below is judged and
    // measured from these texts.
    con.stdoutText.clear();
    con.stderrText.clear();
    std::vector<std::string> args{name};
    if (list) args.push_back("LIST");
    BenchRun run;
    run.status = runCompiler(args, con, files);
    const std::string& out = con.stdoutText;
    // A zero status is not enough: error output, or either of these two messages on the console,
    // also makes the run unclean. fitted depends on this to reject a program that outgrew the
    // buffer.
    run.clean = run.status == 0 && con.stderrText.empty() &&
                out.find("Press ENTER") == std::string::npos &&
                out.find("Buffer full") == std::string::npos;
    run.objectSize = files.text(name + ".pgm").size();
    // The listing is looked up only when it was requested; otherwise its size is reported as 0.
    run.listingSize = list ? files.text(name + ".lst").size() : 0;
    run.consoleSize = out.size();
    return run;
}

}   // namespace pgmc::bench
