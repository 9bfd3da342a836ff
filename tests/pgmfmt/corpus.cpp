/*
 * Gathers sample programs from disk, the fuzz corpus, generators and documents, and turns one
 * compile of a source into text that can be compared. readProgram runs the compiler over in-memory
 * files while a Watcher, installed as the global observer, records errors and the positions of
 * symbols and comments. Only after the run are those positions cut back into text from separate
 * copies of the sources. IncludeDir serves code that reads include files from disk instead: it
 * changes the current directory of the whole process, so its objects must be destroyed in reverse
 * order of creation.
 */
#include "tests/pgmfmt/corpus.h"

#include "bench/programs.h"
#include "driver/compiler.h"
#include "base/errors.h"
#include "base/observer.h"
#include "fuzz/fuzz_input.h"
#include "lexer/scanner.h"
#include "tests/docs.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pgmc::test {

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

void addFolder(std::vector<Program>& out, const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> paths;
    for (const auto& e : fs::directory_iterator(dir))
        if (ext.empty() || e.path().extension() == ext) paths.push_back(e.path());
    // Directory iteration has no specified order. The random edits of the changedPrograms test are
    // drawn from one sequence across all programs, so a fixed order is needed for a repeatable
    // run.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) out.push_back({p.string(), readFile(p), {}});
}

void addDocExamples(std::vector<Program>& out, const std::string& doc) {
    // Counts through the whole document, not per section, and only "pgmc" blocks advance it, so
    // the names stay distinct even where headings repeat.
    int n = 0;
    for (const DocSection& s : docSections(readDoc(doc)))
        for (const CodeBlock& c : s.code)
            if (c.info == "pgmc") out.push_back({doc + " (" + s.heading + ", " + std::to_string(++n) + ")", c.text, {}});
}

class Watcher : public CompilerObserver {
public:
    explicit Watcher(Reading& into) : r(into) {}
    void errorReported(int number, const SourcePlace&) override { r.errors.push_back(number); }
    void fatalStopped(const std::string& message, const SourcePlace&) override { r.fatal = message; }
    void warningReported(const std::string&, const SourcePlace&) override {}
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int, int, const SourcePlace&) override {}
    void runEnded() override {}
    void symbolScanned(int symbol, const SourcePlace& at, long length) override {
        // The file name is copied into the record, so nothing here depends on how long the
        // scanner's pointer stays valid.
        if (symbol != invalid && at.file) symbols.push_back({*at.file, at.line, at.column, length});
    }
    void commentScanned(const SourcePlace& begin, const SourcePlace&) override {
        // The length stays 0 because readProgram finds the end of a comment from the source text.
        if (begin.file) comments.push_back({*begin.file, begin.line, begin.column, 0});
    }
    struct At {
        std::string file;
        long line, column, length;
    };
    std::vector<At> symbols, comments;

private:
    Reading& r;
};

// Each line gets a line end, even a last one that had none in the text; readProgram strips it
// again from a symbol that reaches it.
std::vector<std::string> linesOf(const std::string& t) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(t);
    while (std::getline(in, line)) lines.push_back(line + "\n");
    return lines;
}

} // namespace

std::vector<Program> projectPrograms() {
    fs::path root = PGMC_SOURCE_DIR;
    std::vector<Program> out;
    addFolder(out, root / "examples", ".src");
    addFolder(out, root / "tests/data/golden", ".src");
    addFolder(out, root / "tests/data/foreign", ".src");
    std::vector<Program> fuzzed;
    addFolder(fuzzed, root / "fuzz/corpus", "");
    for (Program& p : fuzzed) {
        fuzz::Case c = fuzz::splitInput(reinterpret_cast<const uint8_t*>(p.source.data()), p.source.size());
        Program q{p.name, c.source, {}};
        // Keeps only plain file names: "A.INC" passes, while "", "sub/" and "sub/A.INC" are
        // dropped. IncludeDir writes each name directly into one flat directory and creates no
        // subdirectories.
        for (auto& inc : c.includes)
            if (!inc.first.empty() && inc.first.back() != '/' && inc.first.find('/') == std::string::npos)
                q.includes.push_back(inc);
        out.push_back(q);
    }
    out.push_back({"bench: big code", bench::bigCodeProgram(20), {}});
    out.push_back({"bench: many procedures", bench::manyProceduresProgram(40), {}});
    out.push_back({"bench: long source", bench::longSourceProgram(3000), {}});
    addDocExamples(out, "errors.md");
    addDocExamples(out, "language.md");
    return out;
}

Reading readProgram(const std::string& source, const Includes& includes) {
    Reading r;
    MemFiles files;
    files.files["T.src"] = source;
    // Must hold the same texts as the in-memory files, since the recorded lines and columns are
    // looked up here after the run.
    std::map<std::string, std::string> texts{{"T.src", source}};
    for (const auto& inc : includes) {
        files.files[inc.first] = inc.second;
        texts[inc.first] = inc.second;
    }
    ScriptConsole con("", -1);
    Watcher w(r);
    CompilerObserver* before = compilerObserver;
    // The observer lives on this stack frame, so the previous one has to be put back before
    // returning.
    compilerObserver = &w;
    r.status = runCompiler({"--batch", "T"}, con, files);
    compilerObserver = before;
    // Status 0 alone is not enough: a reported error number or a fatal message also makes the
    // reading unclean.
    r.clean = r.status == 0 && r.errors.empty() && r.fatal.empty();
    r.pgm = files.bytes("T.pgm");
    std::map<std::string, std::vector<std::string>> lines;
    for (const auto& t : texts) lines[t.first] = linesOf(t.second);
    // Lines count from 1. An unknown file or a line out of range gives an empty string, which
    // becomes a symbol with empty text.
    auto lineOf = [&](const std::string& file, long line) -> std::string {
        auto it = lines.find(file);
        if (it == lines.end() || line < 1 || static_cast<size_t>(line) > it->second.size()) return "";
        return it->second[static_cast<size_t>(line - 1)];
    };
    for (const auto& s : w.symbols) {
        std::string l = lineOf(s.file, s.line);
        // Columns count from 1. The clamp keeps substr from throwing when the column lies past the
        // end of the line.
        size_t b = std::min(l.size(), static_cast<size_t>(s.column - 1));
        // the last symbol of a text without a final line end is reported
        // without a length: it runs to the end
        std::string text = s.length > 0 ? l.substr(b, static_cast<size_t>(s.length)) : l.substr(b);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // a reserved word is the same in any case; a name as it is written
        if (keywordSymbol(keptName(upper).c_str()) != ident) text = upper;
        r.symbols.push_back(s.file + "|" + text);
    }
    // the number of a range "1..5" is read with the first period, which
    // then begins the ".." that the second one ends
    for (size_t i = 0; i + 1 < r.symbols.size(); ++i) {
        std::string& a = r.symbols[i];
        std::string& b = r.symbols[i + 1];
        size_t bar = a.find('|');
        // The size test asks for at least two characters after the bar, a digit and the period.
        // For "1..5" the entries "T.src|1." and "T.src|." become "T.src|1" and "T.src|..", the
        // same as when the source has "1 .. 5".
        if (a.size() > bar + 2 && isdigit(static_cast<unsigned char>(a[bar + 1])) && a.back() == '.' &&
            b.substr(b.find('|')) == "|.") {
            a.pop_back();
            b += '.';
        }
    }
    for (const auto& c : w.comments) {
        auto it = texts.find(c.file);
        if (it == texts.end()) continue;
        // from the "{" to the first "}" after the character that follows it
        size_t start = 0;
        for (long l = 1; l < c.line; ++l) start = it->second.find('\n', start) + 1;
        start += static_cast<size_t>(c.column - 1);
        // The search starts two characters after the "{", so in "{}x}" the first "}" does not
        // close the comment. With no "}" found, the text runs to the end of the file.
        size_t close = it->second.find('}', std::min(start + 2, it->second.size()));
        r.comments.push_back(c.file + "|" +
                             it->second.substr(start, close == std::string::npos ? std::string::npos : close + 1 - start));
    }
    return r;
}

IncludeDir::IncludeDir(const Includes& includes) {
    // The process id separates test processes running at the same time, and the counter separates
    // objects within one process.
    static std::atomic<int> serial{0};
    path = fs::temp_directory_path() /
           ("pgmfmt_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::create_directories(path);
    for (const auto& inc : includes) std::ofstream(path / inc.first, std::ios::binary) << inc.second;
    before = fs::current_path();
    fs::current_path(path);
}

IncludeDir::~IncludeDir() {
    std::error_code ec;
    // The directory is left before it is removed. The error_code overloads report failure without
    // throwing filesystem errors out of the destructor.
    fs::current_path(before, ec);
    fs::remove_all(path, ec);
}

} // namespace pgmc::test
