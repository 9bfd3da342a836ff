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

#include <functional>
#include <map>
#include <regex>
#include <set>

using namespace pgmc;
using namespace pgmc::test;

namespace {

// The rows of the tables whose heading row begins with `first`, the
// heading row left out.
std::vector<std::vector<std::string>> tableRows(const std::string& first) {
    std::vector<std::vector<std::string>> rows;
    for (const DocSection& s : docSections(readDoc("language.md")))
        for (const auto& table : s.tables)
            if (!table.empty() && table[0][0] == first) rows.insert(rows.end(), table.begin() + 1, table.end());
    return rows;
}

std::string unquoted(std::string s) {
    if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
    return s;
}

int firstNumber(const std::string& s) {
    std::smatch m;
    static const std::regex number(R"(\d+)");
    return std::regex_search(s, m, number) ? std::stoi(m[0]) : -1;
}

// "value INTEGER, variable STRING" as the compiler's pattern letters.
std::string patternOf(const std::string& arguments) {
    if (arguments == "none") return "";
    static const std::map<std::string, char> letters = {
        {"value INTEGER", 'i'},    {"value REAL", 'r'},      {"value CHAR", 'c'},
        {"variable INTEGER", 'I'}, {"variable LONG", 'L'},   {"variable CHAR", 'C'},
        {"variable STRING", 'S'},  {"variable ARRAY", 'A'},  {"variable FILE", 'F'},
        {"variable of any type", '*'},
    };
    std::string pattern;
    size_t from = 0;
    while (from <= arguments.size()) {
        size_t comma = arguments.find(", ", from);
        std::string word = arguments.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        auto it = letters.find(word);
        pattern += it == letters.end() ? '?' : it->second;
        if (comma == std::string::npos) break;
        from = comma + 2;
    }
    return pattern;
}

// The standard entries of idtbl by name, as the compiler enters them.
std::map<std::string, IdEntry> standardEntries() {
    initCompiler();
    std::map<std::string, IdEntry> entries;
    for (int i = 1; i <= idTop; ++i)
        if (idtbl[i].name[0] != '\0') entries[idtbl[i].name] = idtbl[i];
    return entries;
}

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

std::vector<int> batchErrors(const std::string& source) {
    CompileResult r = compileUnchecked(source, "", {"--batch", "T"});
    std::vector<int> numbers;
    static const std::regex report(R"(: error (\d+): )");
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), report); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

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
        const StandardProcedure* p = standardProcedure(number);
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
        if (variant != std::string::npos) {
            EXPECT_EQ(firstNumber(row[1].substr(variant)), e->second.address + 1);
        }
        if (!row[3].starts_with("the argument's type")) {
            EXPECT_TRUE(row[3].starts_with(typeName(e->second.type))) << row[3];
        }
        // accepted exactly where the reference says
        std::set<std::string> accepted;
        for (const auto& [type, var] : argumentOfType)
            if (row[2] == type || row[2].starts_with(type + ",") || row[2].find(", " + type) != std::string::npos)
                accepted.insert(type);
        EXPECT_FALSE(accepted.empty()) << row[2];
        for (const auto& [type, var] : argumentOfType) {
            std::string call = name + "(" + var + ")";
            std::vector<int> errors = batchErrors(
                "PROGRAM P;\nTYPE E = (E0, E1);\nVAR I: INTEGER; L: LONG; R: REAL; B: BOOLEAN; C: CHAR;\n"
                "N: E; S: STRING[5]; F: FILE;\nBEGIN IF " + call + " = " + call + " THEN END.\n");
            std::vector<int> expected;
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
    const std::map<std::string, std::function<int()>> limits = {
        {"Identifier table", [] { return maxIds; }},
        {"Block table", [] { return maxBlocks; }},
        {"Array table", [] { return maxArrays; }},
        {"String table", [] { return maxStrings; }},
        {"Static levels", [] { return maxLevel; }},
        {"Code buffer", [] { return codeBufferSize; }},
        {"Source line", [] { return lineBufSize - 1; }},
        {"String literal", [] { return maxStringLength; }},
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
        if (row[0] == "Identifier table") {
            EXPECT_NE(row[1].find("take " + std::to_string(standardNames) + ":"), std::string::npos);
            EXPECT_NE(row[1].find(std::to_string(maxIds - standardNames) + " for the program"), std::string::npos);
        }
    }
    for (const auto& [name, f] : limits) EXPECT_EQ(documented.count(name), 1u) << name;
}

// The keywords listed are the scanner's, all 29 of them.
TEST(reference, keywords) {
    std::string text;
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
    for (const std::string& w : words) EXPECT_NE(keywordSymbol(w.c_str()), ident) << w;
    for (const char* notKeyword : {"FILE", "INTEGER", "TRUE", "WRITELN"}) EXPECT_EQ(keywordSymbol(notKeyword), ident);
}

// Every example program of the reference compiles without a report.
TEST(reference, examplesCompile) {
    int examples = 0;
    for (const DocSection& s : docSections(readDoc("language.md")))
        for (const CodeBlock& c : s.code) {
            if (c.info != "pgmc") continue;
            ++examples;
            SCOPED_TRACE(s.heading);
            CompileResult r = compile(c.text);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(dialogueErrorNumbers(r.out), std::vector<int>{}) << c.text;
            EXPECT_TRUE(r.clean) << c.text;
        }
    EXPECT_GT(examples, 0);
}
