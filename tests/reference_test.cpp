// The language reference (docs/language.md) against the compiler: the
// standard routines with their numbers, argument patterns and results, the
// sizes of the types, the limits of the tables and buffers, the keywords,
// and the example programs, which compile without a report.
#include "tests/docs.h"
#include "tests/harness.h"

#include "base/reader.h"
#include "codegen/code.h"
#include "driver/compiler.h"
#include "lexer/scanner.h"
#include "symtab/tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <unistd.h>

using namespace pgmc;
using namespace pgmc::test;

namespace {

// The rows of the tables whose heading row begins with `first`, the
// heading row left out.
std::vector<std::vector<std::string>> tableRows(const std::string& first) {
    // Rows from several tables under the same heading are joined in document order. When no
    // heading matches, the result is empty and a caller's loop checks nothing, so the tests also
    // check the other way, from the compiler's names or a count back to the rows seen.
    std::vector<std::vector<std::string>> rows;
    for (const DocSection& s : docSections(readDoc("language.md")))
        for (const auto& table : s.tables)
            if (!table.empty() && table[0][0] == first) rows.insert(rows.end(), table.begin() + 1, table.end());
    return rows;
}

// Takes off one pair of backticks. The size test keeps a lone backtick, which is both first and
// last character, from being taken as a pair.
std::string unquoted(std::string s) {
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
    return s;
}

// Reads the first run of digits, without a sign: "2 bytes" gives 2. A cell without digits gives
// -1.
int firstNumber(const std::string& s) {
    std::smatch m;
    static const std::regex number(R"(\d+)");
    return std::regex_search(s, m, number) ? std::stoi(m[0]) : -1;
}

// "value INTEGER, variable STRING" as the compiler's pattern letters.
std::string patternOf(const std::string& arguments) {
    // An empty pattern means a procedure without arguments; it is not the null pattern that stands
    // for a syntax of its own.
    if (arguments == "none") return "";
    static const std::map<std::string, char> letters = {
        {"value INTEGER", 'i'},    {"value REAL", 'r'},      {"value CHAR", 'c'},
        {"variable INTEGER", 'I'}, {"variable LONG", 'L'},   {"variable CHAR", 'C'},
        {"variable STRING", 'S'},  {"variable ARRAY", 'A'},  {"variable FILE", 'F'},
        {"variable of any type", '*'},
    };
    std::string pattern;
    size_t from = 0;
    // For "value INTEGER, variable STRING" the comma is at 13: the first word gives 'i', the
    // search goes on from 15, and the last word gives 'S', so "iS". The "<=" lets an empty cell or
    // a trailing ", " count as an empty word, which becomes '?'.
    while (from <= arguments.size()) {
        size_t comma = arguments.find(", ", from);
        std::string word = arguments.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        auto it = letters.find(word);
        // An unknown word becomes '?' rather than ending the walk, so a failed comparison shows
        // which argument was not understood.
        pattern += it == letters.end() ? '?' : it->second;
        if (comma == std::string::npos) break;
        from = comma + 2;
    }
    return pattern;
}

// The standard entries of idtbl by name, as the compiler enters them.
std::map<std::string, IdEntry> standardEntries() {
    // Fills idtbl afresh before it is read. The map holds copies of the entries, so later changes
    // to the table do not reach a test that is still comparing.
    initCompiler();
    std::map<std::string, IdEntry> entries;
    for (int i = 1; i <= idTop; ++i)
        if (idtbl[i].name[0] != '\0') entries[idtbl[i].name] = idtbl[i];
    return entries;
}

// The spelling the reference uses for a function's result type. Any other type gives "?", which
// makes the comparison with the result cell fail.
const char* typeName(uint8_t t) {
    switch (t) {
    case ty_integer: return "INTEGER";
    case ty_real: return "REAL";
    case ty_boolean: return "BOOLEAN";
    case ty_char: return "CHAR";
    case ty_long: return "LONG";
    default: return "?";
    }
}

// Compiles in batch mode and returns the numbers of the ": error N: " reports in order, repeats
// kept. A message without a number, such as "error: Case label table is too small", is not
// matched; a caller that expects one must look at the status and the error text itself.
std::vector<int> batchErrors(const std::string& source) {
    CompileResult r = compileUnchecked(source, "", {"--batch", "T"});
    std::vector<int> numbers;
    static const std::regex report(R"(: error (\d+): )");
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), report); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

std::string collapsedText(const std::string& s) { return std::regex_replace(s, std::regex(R"(\s+)"), " "); }

} // namespace

// Every standard procedure of the compiler's table is in the reference
// once, with its number and argument pattern, and the reference names no
// other.
TEST(reference, standardProcedures) {
    std::map<std::string, IdEntry> standard = standardEntries();
    std::set<std::string> documented;
    for (const auto& row : tableRows("Procedure")) {
        ASSERT_EQ(row.size(), 3u);
        std::string name = unquoted(row[0]);
        SCOPED_TRACE(name);
        EXPECT_TRUE(documented.insert(name).second) << "twice in the reference";
        auto e = standard.find(name);
        ASSERT_NE(e, standard.end()) << "not a standard name";
        EXPECT_EQ(e->second.kind, ik_procedure);
        int number = std::stoi(row[1]);
        EXPECT_EQ(e->second.address, number);
        const StandardRoutine* p = standardProcedure(number);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, name);
        if (row[2] == "own syntax") {
            EXPECT_EQ(p->pattern, nullptr);
        } else {
            EXPECT_EQ(patternOf(row[2]), p->pattern ? p->pattern : "(none)");
        }
    }
    for (const auto& [name, e] : standard)
        if (e.kind == ik_procedure) {
            EXPECT_EQ(documented.count(name), 1u) << name << " is not in the reference";
        }
    // the numbers said to belong to no procedure
    EXPECT_EQ(standardProcedure(76), nullptr);
    EXPECT_EQ(standardProcedure(77), nullptr);
}

// Every standard function: its number (and the variant's), its result, and
// the argument types it takes, tried on each type in a call.
TEST(reference, standardFunctions) {
    std::map<std::string, IdEntry> standard = standardEntries();
    // Each type a function may be tried on, with the variable of that type declared in the program
    // compiled below. The two must be changed together.
    const std::map<std::string, std::string> argumentOfType = {
        {"INTEGER", "I"}, {"LONG", "L"}, {"REAL", "R"}, {"BOOLEAN", "B"}, {"CHAR", "C"},
        {"enumeration", "N"}, {"STRING", "S"}, {"FILE", "F"},
    };
    std::set<std::string> documented;
    for (const auto& row : tableRows("Function")) {
        ASSERT_EQ(row.size(), 4u);
        std::string name = unquoted(row[0]);
        SCOPED_TRACE(name);
        documented.insert(name);
        auto e = standard.find(name);
        ASSERT_NE(e, standard.end());
        EXPECT_EQ(e->second.kind, ik_function);
        EXPECT_EQ(e->second.address, firstNumber(row[1]));
        size_t variant = row[1].find("; ");
        // A second number, after "; ", belongs to the variant and must be the one directly after
        // the function's own number.
        if (variant != std::string::npos) {
            EXPECT_EQ(firstNumber(row[1].substr(variant)), e->second.address + 1);
        }
        // Where the result follows the argument there is no single type to compare, so the entry's
        // type is left unchecked.
        if (!row[3].starts_with("the argument's type")) {
            EXPECT_TRUE(row[3].starts_with(typeName(e->second.type))) << row[3];
        }
        // accepted exactly where the reference says
        std::set<std::string> accepted;
        // A type counts when it is the whole cell, its first item or an item after ", ". In
        // "INTEGER, LONG" the first is found by its comma and the second by the ", " before it.
        for (const auto& [type, var] : argumentOfType)
            if (row[2] == type || row[2].starts_with(type + ",") || row[2].find(", " + type) != std::string::npos)
                accepted.insert(type);
        EXPECT_FALSE(accepted.empty()) << row[2];
        for (const auto& [type, var] : argumentOfType) {
            std::string call = name + "(" + var + ")";
            // Comparing the call with itself gives a valid condition without a variable of the
            // result type, which differs from function to function.
            std::vector<int> errors = batchErrors(
                "PROGRAM P;\nTYPE E = (E0, E1);\nVAR I: INTEGER; L: LONG; R: REAL; B: BOOLEAN; C: CHAR;\n"
                "N: E; S: STRING[5]; F: FILE;\nBEGIN IF " + call + " = " + call + " THEN END.\n");
            std::vector<int> expected;
            // The call stands twice in the program, so a refused argument is reported twice, and
            // nothing else may be reported.
            if (!accepted.count(type)) expected = {41, 41};
            EXPECT_EQ(errors, expected) << call;
        }
    }
    for (const auto& [name, e] : standard)
        if (e.kind == ik_function) {
            EXPECT_EQ(documented.count(name), 1u) << name << " is not in the reference";
        }
}

// The standard constants and types, none missing.
TEST(reference, standardConstantsAndTypes) {
    std::map<std::string, IdEntry> standard = standardEntries();
    std::set<std::string> documented;
    for (const auto& row : tableRows("Standard name")) {
        std::string name = unquoted(row[0]);
        documented.insert(name);
        auto e = standard.find(name);
        ASSERT_NE(e, standard.end()) << name;
        // A constant's entry keeps its value in address, which must end the reference's text
        // exactly; for a type only the kind is compared.
        if (e->second.kind == ik_constant) {
            EXPECT_EQ(row[1], std::string("the BOOLEAN constant ") + std::to_string(e->second.address));
        } else {
            EXPECT_EQ(e->second.kind, ik_type) << name;
        }
    }
    for (const auto& [name, e] : standard)
        if (e.kind == ik_constant || e.kind == ik_type) {
            EXPECT_EQ(documented.count(name), 1u) << name << " is not in the reference";
        }
}

// The sizes of the types with a fixed size.
TEST(reference, typeSizes) {
    const std::map<std::string, uint8_t> codes = {
        {"INTEGER", ty_integer}, {"LONG", ty_long}, {"REAL", ty_real}, {"BOOLEAN", ty_boolean},
        {"CHAR", ty_char},       {"FILE", ty_file}, {"enumeration", ty_enum},
    };
    // Rows for types without a fixed size are skipped, so the count is what catches a row that was
    // dropped or renamed.
    int seen = 0;
    for (const auto& row : tableRows("Type")) {
        auto c = codes.find(row[0]);
        if (c == codes.end()) continue;
        ++seen;
        EXPECT_EQ(firstNumber(row[1]), sizeOfType(c->second)) << row[0];
    }
    EXPECT_EQ(seen, static_cast<int>(codes.size()));
}

// Every limit the reference names is the compiler's: its constant, or,
// for a limit kept inside a routine, the behaviour at it and one past it.
TEST(reference, limits) {
    initCompiler();
    const int standardNames = idTop + 1;
    auto compilesAt = [](const std::function<std::string(int)>& source, int n, const std::vector<int>& past,
                         const std::string& pastMessage = "") {
        SCOPED_TRACE(n);
        EXPECT_EQ(batchErrors(source(n)), std::vector<int>{});
        CompileResult r = compileUnchecked(source(n + 1), "", {"--batch", "T"});
        std::vector<int> errors = batchErrors(source(n + 1));
        EXPECT_EQ(errors, past);
        if (!pastMessage.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(pastMessage), std::string::npos) << r.err;
        }
        return n;
    };
    auto caseLabels = [](int n) {
        std::string labels;
        for (int k = 1; k <= n; ++k) labels += (k > 1 ? (k % 20 ? ", " : ",\n") : "") + std::to_string(k);
        return "PROGRAM P;\nVAR I: INTEGER;\nBEGIN CASE I OF\n" + labels + ": I := 0\nEND END.\n";
    };
    auto parentheses = [](int n) {
        return "PROGRAM P;\nVAR I: INTEGER;\nBEGIN I := " + std::string(static_cast<size_t>(n - 1), '(') + "1" +
               std::string(static_cast<size_t>(n - 1), ')') + " END.\n";
    };
    auto names = [](int n) {
        std::string a(static_cast<size_t>(n), 'A');
        return "PROGRAM P;\nVAR " + a + ", " + a + "B: INTEGER;\nBEGIN END.\n";
    };
    auto externString = [](int n) { return "PROGRAM P;\nEXTERN S: STRING[" + std::to_string(n - 1) + "];\nBEGIN END.\n"; };
    // a literal of n characters whose opening quote stands in column `column`
    auto literalAt = [](int column, int n) {
        return "PROGRAM P;\nVAR S: STRING[255];\nBEGIN S :=\n" + std::string(static_cast<size_t>(column - 1), ' ') +
               "'" + std::string(static_cast<size_t>(n), 'A') + "'\nEND.\n";
    };
    const std::map<std::string, std::function<int()>> limits = {
        {"Identifier table", [] { return maxIds; }},
        {"Block table", [] { return maxBlocks; }},
        {"Array table", [] { return maxArrays; }},
        {"String table", [] { return maxStrings; }},
        {"Static levels", [] { return maxLevel; }},
        {"Code buffer", [] { return codeBufferSize; }},
        {"Source line", [] { return lineBufSize - 1; }},
        // the longest literal stands at the start of a line: the piece's 239
        // characters less its two quotes; at column 30 it holds 208
        {"String literal", [&] {
             compilesAt([&](int n) { return literalAt(30, n); }, 208, {55});
             return compilesAt([&](int n) { return literalAt(1, n); }, 237, {55});
         }},
        {"Program name", [] { return programNameSize - 1; }},
        {"CASE labels", [&] { return compilesAt(caseLabels, 100, {}, "error: Case label table is too small\n"); }},
        // n factors one inside the other: n - 1 parentheses around a number
        {"Nesting", [&] { return compilesAt(parentheses, 256, {58}); }},
        // names that differ in character n are two, those that differ only
        // behind it one (error 30 for the second)
        {"Name", [&] { return compilesAt([&](int n) { return names(n - 1); }, 9, {30}); }},
        {"EXTERN string", [&] { return compilesAt(externString, 64, {61}); }},
        {"Type size", [&] {
             // from 0, so that the high bound stays an INTEGER
             return compilesAt([](int n) { return "PROGRAM P;\nTYPE T = ARRAY[0.." + std::to_string(n - 1) +
                                                  "] OF CHAR;\nBEGIN END.\n"; },
                               32767, {58});
         }},
        // 16000 bytes and the rest
        {"RECORD size", [&] {
             return compilesAt([](int n) { return "PROGRAM P;\nTYPE R = RECORD A: ARRAY[1..16000] OF CHAR; "
                                                  "B: ARRAY[1.." + std::to_string(n - 16000) +
                                                  "] OF CHAR END;\nBEGIN END.\n"; },
                               32767, {58});
         }},
        // the main program's 8 bytes, 60000 and the rest
        {"Frame", [&] {
             return compilesAt([](int n) { return "PROGRAM P;\nVAR A, B: ARRAY[1..30000] OF CHAR; C: ARRAY[1.." +
                                                  std::to_string(n - 60008) + "] OF CHAR;\nBEGIN END.\n"; },
                               65535, {58});
         }},
    };
    std::set<std::string> documented;
    for (const auto& row : tableRows("Table or buffer")) {
        SCOPED_TRACE(row[0]);
        documented.insert(row[0]);
        auto limit = limits.find(row[0]);
        ASSERT_NE(limit, limits.end()) << "a limit the test does not know";
        EXPECT_EQ(firstNumber(row[1]), limit->second());
        if (row[0] == "Program name") {
            // typed at the prompt, then on the command line: as long as a path
            EXPECT_NE(row[1].find(std::to_string(pathSize - 5) + " on the command line"), std::string::npos);
            for (size_t length : {static_cast<size_t>(pathSize - 5), static_cast<size_t>(pathSize - 4)}) {
                CompileResult r = compileUnchecked("", "", {"--batch", std::string(length, 'N')});
                EXPECT_EQ(r.status, 1);
                bool tooLong = r.err.find("program name too long") != std::string::npos;
                EXPECT_EQ(tooLong, length > static_cast<size_t>(pathSize - 5)) << length;
            }
        }
        if (row[0] == "Identifier table") {
            EXPECT_NE(row[1].find("take " + std::to_string(standardNames) + ":"), std::string::npos);
            EXPECT_NE(row[1].find(std::to_string(maxIds - standardNames) + " for the program"), std::string::npos);
        }
    }
    for (const auto& [name, f] : limits) EXPECT_EQ(documented.count(name), 1u) << name;
}

// The sizes of the limits table: a type, a RECORD and a frame at their
// limit compile, one byte more is error 58. The frame of a routine holds
// its function result (4 bytes), its parameters, the run time's 8 bytes
// and its variables.
TEST(reference, sizeLimits) {
    auto array = [](int n) { return "ARRAY[1.." + std::to_string(n) + "] OF CHAR"; };
    struct Case {
        std::string fits, over;
    } cases[] = {
        {"PROGRAM P;\nVAR A: ARRAY[1..8191] OF REAL;\nBEGIN END.\n",
         "PROGRAM P;\nVAR A: ARRAY[1..8192] OF REAL;\nBEGIN END.\n"},
        {"PROGRAM P;\nTYPE T = ARRAY[1..32767] OF CHAR;\nBEGIN END.\n",
         "PROGRAM P;\nTYPE T = ARRAY[0..32767] OF CHAR;\nBEGIN END.\n"},
        {"PROGRAM P;\nTYPE R = RECORD A: " + array(32766) + "; B: CHAR END;\nBEGIN END.\n",
         "PROGRAM P;\nTYPE R = RECORD A: " + array(32766) + "; B: INTEGER END;\nBEGIN END.\n"},
        // the main program: 8 bytes and its variables
        {"PROGRAM P;\nVAR A: " + array(32767) + ";\n B: " + array(32760) + ";\nBEGIN END.\n",
         "PROGRAM P;\nVAR A: " + array(32767) + ";\n B: " + array(32761) + ";\nBEGIN END.\n"},
        // a function: 4 + 2 (its parameter) + 8 + its variables
        {"PROGRAM P;\nFUNCTION F(I: INTEGER): CHAR;\nVAR A: " + array(32767) + ";\n B: " + array(32754) +
             ";\nBEGIN END;\nBEGIN END.\n",
         "PROGRAM P;\nFUNCTION F(I: INTEGER): CHAR;\nVAR A: " + array(32767) + ";\n B: " + array(32755) +
             ";\nBEGIN END;\nBEGIN END.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batchErrors(c.fits), std::vector<int>{}) << c.fits;
        std::vector<int> errors = batchErrors(c.over);
        ASSERT_FALSE(errors.empty()) << c.over;
        EXPECT_EQ(errors[0], 58) << c.over;
    }
    // LONG bounds are refused, whatever the size: beside an INTEGER bound
    // as bounds of two types, two of them as beyond the 16 bits a bound has
    EXPECT_EQ(batchErrors("PROGRAM P;\nVAR A: ARRAY[1..40000] OF CHAR;\nBEGIN END.\n"), std::vector<int>{38});
    EXPECT_EQ(batchErrors("PROGRAM P;\nVAR A: ARRAY[40000..40001] OF CHAR;\nBEGIN END.\n"), std::vector<int>{58});
}

// The keywords listed are the scanner's, all 29 of them.
TEST(reference, keywords) {
    std::string text;
    // Without such a section the text stays empty and the search below fails.
    for (const DocSection& s : docSections(readDoc("language.md")))
        if (s.heading == "Keywords") text = s.body;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(cannot be used as names: ([A-Z, \n]+)\.)")));
    std::string list = std::regex_replace(std::string(m[1]), std::regex(R"(\s+)"), " ");
    std::vector<std::string> words;
    static const std::regex word("[A-Z]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back((*it)[0]);
    EXPECT_EQ(words.size(), 29u);
    // keywordSymbol answers ident for a word that is no keyword.
    for (const std::string& w : words) EXPECT_NE(keywordSymbol(w.c_str()), ident) << w;
    // These names look reserved but are ordinary identifiers to the scanner, and they show that
    // the check above can fail.
    for (const char* notKeyword : {"FILE", "INTEGER", "TRUE", "WRITELN"}) EXPECT_EQ(keywordSymbol(notKeyword), ident);
}

// Every example program of the reference compiles as the text says: one
// fenced "pgmc" without a report, one fenced "pgmc error N" reporting
// error N first.
TEST(reference, examplesCompile) {
    int examples = 0;
    static const std::regex wrong(R"(^pgmc error (\d+)$)");
    for (const DocSection& s : docSections(readDoc("language.md")))
        for (const CodeBlock& c : s.code) {
            SCOPED_TRACE(s.heading);
            std::smatch m;
            if (std::regex_match(c.info, m, wrong)) {
                ++examples;
                std::vector<int> errors = batchErrors(c.text);
                ASSERT_FALSE(errors.empty()) << c.text;
                EXPECT_EQ(errors[0], std::stoi(m[1])) << c.text;
                continue;
            }
            if (c.info != "pgmc") continue;
            ++examples;
            CompileResult r = compile(c.text);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(dialogueErrorNumbers(r.out), std::vector<int>{}) << c.text;
            EXPECT_TRUE(r.clean) << c.text;
        }
    EXPECT_GT(examples, 0);
}

// pgmc(1) names the installed files where the install puts them, and its
// synopsis no form that always fails; the section-7 pages end with SEE
// ALSO (docgen makes the "See also" section of each document that).
TEST(reference, manualPages) {
    std::string page = readFile(std::string(PGMC_SOURCE_DIR) + "/man/pgmc.1");
    std::string installed = readFile(std::string(PGMC_SOURCE_DIR) + "/tests/install/files.txt");
    size_t files = page.find("\n.SH FILES\n"), end = page.find("\n.SH ", files + 1);
    ASSERT_NE(files, std::string::npos);
    std::string section = page.substr(files, end - files);
    static const std::regex path(R"(\n\.I (share/[^ \n]+))");
    int paths = 0;
    for (auto it = std::sregex_iterator(section.begin(), section.end(), path); it != std::sregex_iterator(); ++it) {
        ++paths;
        std::string p = (*it)[1];
        // a file of the list, or a directory that holds some
        bool listed = installed.find(p + "\n") != std::string::npos || installed.find(p + "/") != std::string::npos;
        EXPECT_TRUE(listed) << p << " is not installed";
    }
    EXPECT_GE(paths, 5);
    size_t synopsis = page.find("\n.SH SYNOPSIS\n"), description = page.find("\n.SH DESCRIPTION\n");
    std::string forms = page.substr(synopsis, description - synopsis);
    // batch mode needs NAME: "pgmc [-b|--batch]" alone is a usage error
    EXPECT_EQ(forms.find(".RB [ \\-b | \\-\\-batch ]\n.br"), std::string::npos) << forms;
    for (const char* doc : {"language.md", "errors.md"}) {
        std::vector<DocSection> sections = docSections(readDoc(doc));
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(sections.back().heading, "See also") << doc;
        EXPECT_EQ(sections.back().level, 2) << doc;
    }
}

// Statements of the two documents held to the compiler: each phrase stands
// in its document (blanks and line ends aside), and its program reports
// exactly the errors the phrase says (only the first, where `first`).
TEST(reference, statementsOfTheText) {
    auto collapsed = [](const std::string& s) { return std::regex_replace(s, std::regex(R"(\s+)"), " "); };
    const std::string language = collapsed(readDoc("language.md")), errors = collapsed(readDoc("errors.md"));
    struct Claim {
        const std::string& doc;
        std::string phrase, source;
        std::vector<int> errors;
        bool first = false;
    } claims[] = {
        // the declaration order
        {language, "A section out of this order (a second VAR section, a CONST after the VAR section, a TYPE "
                   "after a routine) is reported as error 17",
         "PROGRAM P; VAR I: INTEGER; VAR J: INTEGER; BEGIN I := J END.", {17}},
        {language, "a CONST after the VAR section", "PROGRAM P; VAR I: INTEGER; CONST N = 1; BEGIN I := N END.", {17}},
        {language, "a TYPE after a routine", "PROGRAM P; PROCEDURE Q; BEGIN END; TYPE T = CHAR; VAR C: T; BEGIN END.",
         {17}},
        {language, "a CONST of a block cannot name a value of an enumeration that the block declares",
         "PROGRAM P; CONST K = RED; TYPE C = (RED); BEGIN END.", {33}},
        {language, "`V := K` is accepted) but not for comparisons: `V = K` is error 44",
         "PROGRAM P; TYPE C = (RED, GREEN); VAR V: C; B: BOOLEAN;\nPROCEDURE Q; CONST K = GREEN;\n"
         "BEGIN V := K; B := V = K END;\nBEGIN END.",
         {44}},
        // INTEGER functions are LONG functions
        {language, "as an INTEGER argument (`Q(F(1))`, error 43), as a CASE selector (`CASE F(1) OF`, error 51), as "
                   "an index of an INTEGER-indexed array or of a string (`A[F(1)]`, `S[F(1)]`, error 48) and as a "
                   "field width (`WRITE(I:F(2))`, error 19)",
         "PROGRAM P; VAR I: INTEGER; A: ARRAY[1..3] OF INTEGER; S: STRING[5];\n"
         "FUNCTION F(I: INTEGER): INTEGER; BEGIN F := I END;\nPROCEDURE Q(I: INTEGER); BEGIN END;\n"
         "BEGIN Q(F(1));\nCASE F(1) OF END;\nA[F(1)] := 0;\nS[F(1)] := 'A';\nWRITE(I:F(2));\n"
         "I := F(1); Q(I); CASE I OF END; A[I] := 0; S[I] := 'A'; WRITE(I:I)\nEND.",
         {43, 51, 48, 48, 19}},
        // expressions
        {language, "`A > 0 AND B < 10` is read as `A > (0 AND B)` followed by a second `<`, error 6",
         "PROGRAM P; VAR A, B: INTEGER; BEGIN IF A > 0 AND B < 10 THEN END.", {6}, true},
        {language, "`-A OR B` is error 6 at the OR", "PROGRAM P; VAR A, B: BOOLEAN; BEGIN A := -A OR B END.", {6},
         true},
        {language, "`/` on two integers divides as integers (`7 / 2` is 3)",
         "PROGRAM P; VAR I: INTEGER; BEGIN I := 7 / 2 END.", {}},
        // transfers and files
        {language, "`WRITELN(F)` is error 29 and `READLN(F)` error 2",
         "PROGRAM P; VAR F: FILE; BEGIN WRITELN(F); READLN(F) END.", {29, 2}, true},
        {language, "`WRITELN(F, '')` ends a line in F alone", "PROGRAM P; VAR F: FILE; BEGIN WRITELN(F, '') END.", {}},
        {language, "a literal mode (`OPEN(F, FNAME, 0)`) is refused (error 2)",
         "PROGRAM P; VAR F: FILE; FNAME: STRING[12]; BEGIN OPEN(F, FNAME, 0) END.", {2}, true},
        {language, "a surplus one as error 6 at its comma", "PROGRAM P; BEGIN SETCLR(1, 2, 3) END.", {6}},
        {language, "A missing argument shows as error 19", "PROGRAM P; BEGIN SETCLR(1) END.", {19}, true},
        {language, "one that runs on beyond 255 characters is error 58 too",
         "PROGRAM P;\nBEGIN WRITELN('" + std::string(300, 'A') + "') END.", {55, 58}},
        {language, "(`CLEAR`, also `FILL`)", "PROGRAM P; BEGIN CLEAR; FILL END.", {}},
        // the traps
        {language, "`S := 'A'` for a STRING S is error 44", "PROGRAM P; VAR S: STRING[5]; BEGIN S := 'A' END.", {44}},
        {language, "`S[0] := CHR(1); S[1] := 'A'`", "PROGRAM P; VAR S: STRING[5]; BEGIN S[0] := CHR(1); S[1] := 'A' END.",
         {}},
        {language, "There is no field selection (`R.F` is error 11)",
         "PROGRAM P; VAR R: RECORD F: INTEGER END; BEGIN R.F := 1 END.", {11}, true},
        // FOR bounds
        {language, "for an enumeration control variable they are enumeration values, of any enumeration type",
         "PROGRAM P; TYPE C = (R, G); D = (X, Y); VAR V: C; BEGIN FOR V := X TO Y DO; FOR V := 0 TO 1 DO END.",
         {52, 52}},
        {errors, "a value of any enumeration type is taken for an enumeration control variable",
         "PROGRAM P; TYPE C = (R, G); D = (X, Y); VAR V: C; BEGIN FOR V := X TO Y DO END.", {}},
        {language, "INTEGER, LONG, CHAR or BOOLEAN values, which mix freely",
         "PROGRAM P; VAR C: CHAR; BEGIN FOR C := 1 TO 100000 DO; FOR C := FALSE TO 'Z' DO END.", {}},
        // constants and bounds
        {language, "a sign before a LONG or REAL name is reported as error 21 but applied",
         "PROGRAM P; CONST L = 100000; M = -L; R = 1.5; Q = -R; BEGIN END.", {21, 21}},
        {language, "a LONG bound beside an INTEGER one (`ARRAY[1..40000]`) is refused as error 38, two LONG "
                   "bounds (`ARRAY[40000..40001]`) as error 58",
         "PROGRAM P; VAR A: ARRAY[1..40000] OF CHAR; B: ARRAY[40000..40001] OF CHAR; BEGIN END.", {38, 58}},
        {language, "`00x10` is the number 0 and the name X10", "PROGRAM P; VAR X10: INTEGER; BEGIN X10 := 00x10 END.",
         {6}},
        {language, "(`0x7FFF` is INTEGER, `0x8000` LONG, `0xFFFFFFFF` the INTEGER -1)",
         "PROGRAM P; VAR I: INTEGER; BEGIN CASE I OF 0x7FFF, 0xFFFFFFFF: ; 0x8000: END END.", {53}},
        // lexical rules
        {language, "An underscore cannot begin a name: it is skipped like an unknown character",
         "PROGRAM P; VAR X: INTEGER; BEGIN _X := 1 END.", {}},
        {language, "so `{}` does not end the comment: it ends at the next `}`",
         "PROGRAM P; {} BEGIN X := 1 } BEGIN END.", {}},
        {language, "There is no `(* *)` comment", "PROGRAM P; VAR X: INTEGER; BEGIN X := (* 1 *) END.", {29}, true},
        {language, "`.5` is not a number", "PROGRAM P; VAR R: REAL; BEGIN R := .5 END.", {29}, true},
        {language, "`12AB` is the number 12 and the name AB", "PROGRAM P; VAR AB: INTEGER; BEGIN AB := 12AB END.", {6}},
        // types that fit together
        {language, "two types written out alike are two types, error 44",
         "PROGRAM P; VAR A: ARRAY[1..2] OF CHAR; B: ARRAY[1..2] OF CHAR; BEGIN A := B END.", {44}},
        {language, "A REAL is never assigned to an INTEGER or LONG",
         "PROGRAM P; VAR I: INTEGER; L: LONG; R: REAL; BEGIN I := R; L := R END.", {44, 44}},
        {language, "STRING with a string literal, with `=` and `<>` only",
         "PROGRAM P; VAR S: STRING[5]; B: BOOLEAN; BEGIN B := S = 'ab'; B := S <> 'ab'; B := S < 'ab' END.", {44}},
        // entries of the error index beyond their examples
        {errors, "(`:=` and `:` do not stand for `=` there)", "PROGRAM P; CONST N : 10; BEGIN END.", {16}, true},
        {errors, "A `DO` written in its place is read past",
         "PROGRAM P; VAR X: INTEGER; BEGIN IF X > 0 DO X := 0 END.", {23}},
        {errors, "or one index too many is given",
         "PROGRAM P; VAR A: ARRAY[1..3] OF INTEGER; BEGIN A[1, 2] := 0 END.", {47}},
        {errors, "(reported once, after the last)",
         "PROGRAM P; PROCEDURE Q(A, B, C: INTEGER); BEGIN END; BEGIN Q(1) END.", {42}},
        {language, "A string literal of several characters cannot be a constant (error 21)",
         "PROGRAM P; CONST S = 'AB'; BEGIN END.", {21}},
        // the EXTERN section
        {language, "An EXTERN section anywhere else (in a procedure or after another section) is error 18",
         "PROGRAM P; VAR X: INTEGER; EXTERN Y: INTEGER; BEGIN X := Y END.", {18}},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.phrase);
        EXPECT_NE(c.doc.find(c.phrase), std::string::npos) << "the text no longer says this";
        std::vector<int> reported = batchErrors(c.source + "\n");
        if (c.first) {
            ASSERT_FALSE(reported.empty()) << c.source;
            reported.resize(c.errors.size());
        }
        EXPECT_EQ(reported, c.errors) << c.source;
    }
}

// The pause's keys as the reference gives them, from a pipe: an LF answers
// as ENTER does, each byte is one key, and the end of the input ends the
// run at the next pause.
TEST(reference, pauseKeysFromAPipe) {
    const std::string console = collapsedText(readDoc("language.md"));
    EXPECT_NE(console.find("`printf '\\n\\n' | pgmc DEMO` answers two pauses"), std::string::npos);
    struct Case {
        std::string keys;
        int status;
    } cases[] = {{"\n\n", 1}, {"\r\n", 1}, {"\n\n\n", 0}, {"\r\n\r", 0}, {"\x1b", 1}};
    // three errors, three pauses; the terminal's console reads the keys
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("pgmc-keys-" + std::to_string(getpid()));
    fs::create_directories(dir);
    writeFile((dir / "K.src").string(), "PROGRAM P;\nVAR I: INTEGER;\nBEGIN\n  I := 'A';\n  I := 'B';\n  I := 'C'\nEND.\n");
    for (const Case& c : cases) {
        BinaryRun r = runBinary(dir.string(), {"K"}, c.keys);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.keys);
    }
    fs::remove_all(dir);
}
