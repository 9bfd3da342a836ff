#include "lsp/analysis.h"

#include "base/errors.h"
#include "base/observer.h"
#include "base/reader.h"
#include "codegen/code.h"
#include "driver/compiler.h"
#include "lexer/symbols.h"
#include "platform/memory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace pgmc::lsp {

namespace {

// The program name given to the compiler: it reads "the document.src".
// A name from an include directive never holds a blank, so it can never
// stand for the document.
const std::string documentName = "the document";
const std::string documentSource = documentName + ".src";

const size_t maxIncludeSize = 64u << 20;

// Identities of texts that are not files on disk, for the include-cycle
// test: a device number no file system uses.
const uint64_t memoryDevice = ~uint64_t{0};

class Discard : public BinaryOut {
public:
    size_t write(const uint8_t*, size_t n) override { return n; }
};

class SharedTextIn : public TextIn {
public:
    SharedTextIn(Text shared, uint64_t device, uint64_t inode)
        : text(std::move(shared)), reader(*text, 0, MemoryTextIn::InPlace{}), dev(device), ino(inode) {}
    size_t readLine(char* buf, int max) override {
        size_t n = reader.readLine(buf, max);
        lastTextLength = reader.textLength();
        return n;
    }
    void identity(uint64_t& d, uint64_t& i) const override {
        d = dev;
        i = ino;
    }
    size_t lineOffset() const override { return reader.lineOffset(); }
    size_t lineBytes() const override { return reader.lineBytes(); }

private:
    Text text;
    MemoryTextIn reader;
    uint64_t dev, ino;
};

bool fileIdentity(const std::string& path, uint64_t& dev, uint64_t& ino, bool& regular) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    dev = static_cast<uint64_t>(st.st_dev);
    ino = static_cast<uint64_t>(st.st_ino);
    regular = S_ISREG(st.st_mode);
    return true;
}

SourceFile sourceFile(const std::string& name, const std::string& path, const std::string& uri, const Text& text) {
    SourceFile f;
    f.name = name;
    f.path = path;
    f.uri = uri;
    f.text = text;
    f.lines = LineIndex(*text);
    return f;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The files of one run: the document under its fixed name, include files
// from the editor's open documents or from disk, no object file kept.
class AnalysisFiles : public FileSystem {
public:
    AnalysisFiles(Analysis& into, const OpenTexts& editorTexts, const Codings& fileCodings, std::string documentDir)
        : a(into), openTexts(editorTexts), codings(fileCodings), dir(std::move(documentDir)) {}

    std::unique_ptr<TextIn> openText(const std::string& name) override {
        if (name == documentSource) return reader(a.files[0], 0);
        std::string path = !name.empty() && name[0] == '/' ? name : dir + name;
        path = std::filesystem::path(path).lexically_normal().string();
        uint64_t dev = 0, ino = 0;
        bool regular = false;
        bool onDisk = fileIdentity(path, dev, ino, regular);
        std::string uri = pathToUri(path);
        Text text = openTexts ? openTexts(path, uri) : nullptr;
        Coding coding = Coding::utf8;
        if (text) {
            coding = codings.open ? codings.open(path) : codings.document;
        } else {
            if (!onDisk || !regular) return nullptr;
            text = readFile(path);
            if (!text) return nullptr;
            coding = codings.disk ? *codings.disk : validUtf8(*text) ? Coding::utf8 : Coding::latin1;
        }
        lastOpened = -1;
        for (size_t i = 0; i < a.files.size(); ++i)
            if (a.files[i].name == name && a.files[i].path == path) lastOpened = static_cast<int>(i);
        if (lastOpened < 0) {
            addFile(name, path, uri, text);
            a.files.back().coding = coding;
            lastOpened = static_cast<int>(a.files.size()) - 1;
        }
        if (!onDisk) {
            dev = memoryDevice;
            ino = std::hash<std::string>{}(path);
        }
        return std::make_unique<SharedTextIn>(text, dev, ino);
    }

    void addFile(const std::string& name, const std::string& path, const std::string& uri, const Text& text) {
        a.files.push_back(sourceFile(name, path, uri, text));
    }
    std::unique_ptr<TextOut> createText(const std::string&) override { return nullptr; }
    std::unique_ptr<BinaryOut> createBinary(const std::string&) override {
        return std::make_unique<Discard>();
    }
    bool removeFile(const std::string&) override { return true; }

private:
    std::unique_ptr<TextIn> reader(const SourceFile& f, int) {
        uint64_t dev = memoryDevice, ino = 0;
        bool regular = false;
        fileIdentity(f.path, dev, ino, regular);
        return std::make_unique<SharedTextIn>(f.text, dev, ino);
    }

    static Text readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        std::string data;
        char buf[65536];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            data.append(buf, static_cast<size_t>(in.gcount()));
            if (data.size() > maxIncludeSize) return nullptr;
        }
        return std::make_shared<const std::string>(std::move(data));
    }

    Analysis& a;
    const OpenTexts& openTexts;
    const Codings& codings;
    std::string dir;

public:
    int lastOpened = 0;   // the file the last one read, as an index of the analysis's files
};

// Records what the compiler reports, with the files named by index.
class Recorder : public CompilerObserver {
public:
    Recorder(Analysis& into, const AnalysisFiles& files) : a(into), reading(files) {}

    void errorReported(int number, const SourcePlace& at) override {
        if (a.problems.size() >= maxProblems) {
            ++a.problemsNotKept;
            return;
        }
        const char* text = errorText(number);
        a.problems.push_back(
            {place(at), number, text ? text : "Unknown error " + std::to_string(number), false, at.length});
    }
    void fatalStopped(const std::string& message, const SourcePlace& at) override {
        a.fatal = true;
        // the byte after the one that filled the buffer: the warning just
        // given becomes the stop, one report
        if (!a.problems.empty() && a.problems.back().warning && a.problems.back().message == message)
            a.problems.pop_back();
        a.problems.push_back({place(at), 0, message});
    }
    void warningReported(const std::string& message, const SourcePlace& at) override {
        a.problems.push_back({place(at), 0, message, true});
    }
    void nameEntered(int entry, int block, const SourcePlace& at) override {
        a.entered.push_back({entry, block, place(at)});
    }
    void nameLookedUp(int entry, int block, const SourcePlace& at) override {
        Place p = place(at);
        // a name looked up twice in a row at one place (a FILE argument
        // tried first, then compiled as an expression) is one use
        if (!a.lookups.empty() && a.lookups.back().at == p) {
            a.lookups.back() = {entry, block, p};
            return;
        }
        a.lookups.push_back({entry, block, p});
    }
    void symbolScanned(int symbol, const SourcePlace& at, long length) override {
        // most symbols share their line with the one before
        if (at.fileId != line.fileId || at.line != line.number || !tokens) {
            Place p = place(at);
            const SourceFile& f = a.files[static_cast<size_t>(p.file)];
            line = {at.fileId, at.line, p.file, a.offsetOf(Place{p.file, at.line, 1}), 0};
            line.end = std::max(line.start, a.offsetOf(Place{p.file, at.line, LONG_MAX}));
            tokens = &a.files[static_cast<size_t>(p.file)].tokens;
            if (tokens->empty()) tokens->reserve(f.text->size() / 4);
        }
        size_t b = std::clamp(static_cast<size_t>(std::max(0L, at.offset)), line.start, line.end);
        size_t e = std::min(b + static_cast<size_t>(std::max(0L, length)), line.end);
        previous = current;
        current = {line.file, e};
        symbolBefore = lastSymbol;
        lastSymbol = static_cast<uint8_t>(symbol);
        currentBegin = b;
        tokens->push_back({static_cast<uint32_t>(b), static_cast<uint32_t>(e), order++, static_cast<uint8_t>(symbol)});
    }
    void blockEnded(int block) override {
        if (tokens && !tokens->empty()) tokens->back().endsStatements = true;
        if (block < 0 || block >= maxBlocks) return;
        // its BEGIN ... END, when it had its END
        if (static_cast<size_t>(block) < a.statementsAt.size()) {
            Span s = a.statementsAt[static_cast<size_t>(block)];
            if (s.file >= 0 && symbolBefore != endsy) leftOpen(s);
            else if (s.file >= 0 && s.file == previous.file) a.brackets.push_back({s.file, s.begin, previous.end});
        }
        if (a.blockEnds.size() <= static_cast<size_t>(block)) a.blockEnds.resize(static_cast<size_t>(block) + 1);
        a.blockEnds[static_cast<size_t>(block)] = previous;
    }
    void blockOpened(int block, int owner) override {
        if (block < 0 || block >= maxBlocks) return;
        if (a.blockOwner.size() <= static_cast<size_t>(block)) a.blockOwner.resize(static_cast<size_t>(block) + 1, -1);
        a.blockOwner[static_cast<size_t>(block)] = owner;
    }
    void statementsBegun(int block) override {
        if (block < 0 || block >= maxBlocks) return;
        if (a.statementsAt.size() <= static_cast<size_t>(block)) a.statementsAt.resize(static_cast<size_t>(block) + 1);
        a.statementsAt[static_cast<size_t>(block)] = {current.file, currentBegin, current.end};
    }
    void programNamed() override {
        if (current.file != 0) return;
        a.programNameAt = currentBegin;
        a.programName = a.files[0].text->substr(currentBegin, current.end - currentBegin);
    }
    void resultTypeDeclared(int routine, int type) override {
        if (routine < 0 || routine >= maxIds) return;
        if (a.resultType.size() <= static_cast<size_t>(routine)) a.resultType.resize(static_cast<size_t>(routine) + 1, -1);
        a.resultType[static_cast<size_t>(routine)] = type;
    }
    void sectionBegun(int symbol, int block) override {
        openSection = a.sections.size();
        a.sections.push_back({static_cast<uint8_t>(symbol), block, {current.file, currentBegin, currentBegin}});
    }
    void sectionEnded() override {
        if (openSection >= a.sections.size()) return;
        close(a.sections[openSection].span);
        openSection = SIZE_MAX;
    }
    void statementBegun() override {
        if (tokens && !tokens->empty()) tokens->back().beginsStatement = true;
    }
    void bracketOpened() override { open.push_back({current.file, currentBegin, currentBegin}); }
    void bracketClosed(bool closed) override {
        if (tokens && !tokens->empty()) tokens->back().endsStatements = true;
        if (open.empty()) return;
        Span s = open.back();
        open.pop_back();
        if (!closed) return leftOpen(s);
        // to the END or UNTIL at hand
        if (current.file != s.file) return;
        s.end = static_cast<uint32_t>(current.end);
        a.brackets.push_back(s);
    }
    void routineBegun() override { routines.push_back({current.file, currentBegin, currentBegin}); }
    void declarationEnded(int first, int last) override {
        if (last <= first || last < 0 || last >= maxIds) return;
        Declaration d{first, last, {}};
        uint8_t kind = idtbl[last].kind;
        if (kind == ik_procedure || kind == ik_function) {
            if (routines.empty()) return;
            d.span = routines.back();
            routines.pop_back();
        } else {
            // from the name of its first entry, entered last of its names
            for (size_t i = a.entered.size(); i-- > 0;)
                if (a.entered[i].entry == first + 1) {
                    Place p = a.entered[i].at;
                    d.span = {p.file, a.offsetOf(p), a.offsetOf(p)};
                    break;
                }
        }
        if (d.span.file < 0) return;
        close(d.span);
        a.declarations.push_back(d);
    }
    void commentScanned(const SourcePlace& begin, const SourcePlace& end) override {
        Place b = place(begin);
        Place e = place(end);
        size_t from = a.offsetOf(b);
        // an end in another file (an include directive) stands for the end
        // of the comment's line
        size_t to = e.file == b.file && !(e < b) ? a.offsetOf(e) : a.offsetOf(Place{b.file, b.line, LONG_MAX});
        a.files[static_cast<size_t>(b.file)].comments.push_back(
            {static_cast<uint32_t>(from), static_cast<uint32_t>(std::max(from, to)), order, commentSymbol});
    }
    void runEnded() override {
        int top = std::max<int>(idTop, -1);
        a.ids.assign(idtbl, idtbl + top + 1);
        a.blocks.assign(btbl, btbl + std::clamp<int>(blockCount, 0, maxBlocks));
        a.arrays.assign(arrayTable, arrayTable + std::clamp<int>(arrayCount, 0, maxArrays));
        a.strings.assign(stringTable, stringTable + std::clamp<int>(stringCount, 0, maxStrings));
        a.constantValue.assign(a.ids.size(), 0);
        for (size_t i = 0; i < a.ids.size(); ++i) a.constantValue[i] = constantOf(a.ids[i]);
    }

private:
    // The value as an expression of the program reads it: small INTEGER
    // constants, FALSE, TRUE and enumeration values in the entry, the others
    // in the code where they were declared.
    static int32_t constantOf(const IdEntry& c) {
        if (c.kind == ik_shortconst) return c.address;
        if (c.kind != ik_constant || !codeBuffer) return 0;
        switch (c.type) {
        case ty_integer: return static_cast<int16_t>(codeWord(c.address));
        case ty_long:
        case ty_real: return static_cast<int32_t>(codeLong(c.address));
        case ty_char:
        case ty_boolean:
        case ty_enum:
            if (holdsOwnValue(c)) return c.address;
            return c.address < codeBufferSize ? codeBuffer[c.address] : 0;
        default: return 0;
        }
    }

    void includeOpened(int fileId) override {
        if (fileId < 0 || fileId > maxFileId) return;
        if (fileIndex.size() <= static_cast<size_t>(fileId)) fileIndex.resize(static_cast<size_t>(fileId) + 1, 0);
        fileIndex[static_cast<size_t>(fileId)] = reading.lastOpened;
    }

    // the file by its identity in the run, the place as the reader made it
    Place place(const SourcePlace& at) const {
        Place p;
        p.line = at.line;
        p.column = at.column;
        p.offset = at.offset;
        size_t id = static_cast<size_t>(std::max(0, at.fileId));
        p.file = id < fileIndex.size() ? fileIndex[id] : 0;
        return p;
    }

    void leftOpen(Span s) {
        if (s.file < 0) return;
        s.end = previous.file == s.file && previous.end >= s.begin ? static_cast<uint32_t>(previous.end) : s.begin;
        a.openBrackets.push_back(s);
    }
    // a span ends with the symbol before the one at hand, in its own file
    void close(Span& s) const {
        if (previous.file == s.file && previous.end >= s.begin) s.end = static_cast<uint32_t>(previous.end);
        else s.file = -1;
    }

    Analysis& a;
    const AnalysisFiles& reading;
    // the analysis's file of each include opened, by its identity; 0 the document
    std::vector<int> fileIndex = std::vector<int>(1, 0);
    static const int maxFileId = 1 << 20;
    BlockEnd previous, current;   // the ends of the last two symbols scanned
    size_t currentBegin = 0;      // where the last one began
    size_t openSection = SIZE_MAX;
    std::vector<Span> routines;   // the routines begun and not ended, innermost last
    std::vector<Span> open;       // the brackets opened and not closed, innermost last
    uint8_t lastSymbol = 0, symbolBefore = 0;
    // the line of the last symbol: its offsets in its file
    struct Line {
        int fileId = 0;   // the file's identity in the run: an include read again is a new file
        long number = 0;
        int file = 0;
        size_t start = 0, end = 0;
    } line;
    std::vector<Token>* tokens = nullptr;
    uint32_t order = 0;
};

} // namespace

int Analysis::entryAt(const Place& at) const {
    auto it = std::lower_bound(byPlace.begin(), byPlace.end(), std::make_pair(at, -1),
                               [](const auto& x, const auto& y) { return x.first < y.first; });
    if (it == byPlace.end() || !(it->first == at)) return -1;
    return it->second;
}

std::string Analysis::entryName(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(ids.size())) return "";
    const char* n = ids[static_cast<size_t>(entry)].name;
    return std::string(n, strnlen(n, sizeof ids[0].name));
}

size_t Analysis::offsetOf(const Place& p) const {
    const SourceFile& f = files[static_cast<size_t>(p.file)];
    if (p.offset >= 0) return lineEndBeforeCr(*f.text, static_cast<size_t>(p.offset));
    size_t line = static_cast<size_t>(std::max(1L, p.line) - 1);
    if (line >= f.lines.lineCount()) return f.text->size();
    std::string_view l = f.lines.line(*f.text, line);
    size_t col = std::min(static_cast<size_t>(std::max(1L, p.column) - 1), l.size());
    return f.lines.lineStart(line) + col;
}

Place Analysis::placeOf(int file, size_t offset) const {
    const SourceFile& f = files[static_cast<size_t>(file)];
    size_t line = f.lines.lineOf(offset);
    return Place{file, static_cast<long>(line) + 1, static_cast<long>(offset - f.lines.lineStart(line)) + 1,
                 static_cast<long>(offset)};
}

long Analysis::readBefore(int file, size_t offset) const {
    const std::vector<Token>& ts = files[static_cast<size_t>(file)].tokens;
    auto it = std::lower_bound(ts.begin(), ts.end(), offset, [](const Token& t, size_t o) { return t.begin < o; });
    return it == ts.begin() ? -1 : static_cast<long>((it - 1)->order);
}

bool Analysis::reached(int file, size_t offset) const {
    if (!fatal) return true;
    const std::vector<Token>& ts = files[static_cast<size_t>(file)].tokens;
    return !ts.empty() && offset <= ts.back().end;
}

int Analysis::tokenAt(int file, size_t offset) const {
    if (file < 0 || file >= static_cast<int>(files.size())) return -1;
    const std::vector<Token>& ts = files[static_cast<size_t>(file)].tokens;
    // the first token that ends after the offset
    auto it = std::upper_bound(ts.begin(), ts.end(), offset, [](size_t o, const Token& t) { return o < t.end; });
    if (it != ts.end() && it->begin <= offset) return static_cast<int>(it - ts.begin());
    return -1;
}

int Analysis::identifierAt(int file, size_t offset) const {
    if (file < 0 || file >= static_cast<int>(files.size())) return -1;
    const std::vector<Token>& ts = files[static_cast<size_t>(file)].tokens;
    int t = tokenAt(file, offset);
    if (t >= 0 && ts[static_cast<size_t>(t)].symbol == ident) return t;
    // the name just before the position
    auto it = std::lower_bound(ts.begin(), ts.end(), offset, [](const Token& x, size_t o) { return x.end < o; });
    if (it != ts.end() && it->end == offset && it->symbol == ident) return static_cast<int>(it - ts.begin());
    return -1;
}

int Analysis::fileOf(const std::string& uri) const {
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].uri == uri) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<Analysis> analyse(const std::string& uri, const std::string& path, Text text,
                                  const OpenTexts& openTexts, const Codings& codings) {
    auto a = std::make_shared<Analysis>();
    a->files.push_back(sourceFile(documentSource, path, uri, text));
    a->files[0].coding = codings.document;

    AnalysisFiles files(*a, openTexts, codings, directoryOf(path));
    NullConsole con;
    Recorder recorder(*a, files);
    compilerObserver = &recorder;
    a->status = runCompiler({"--batch", documentName}, con, files);
    compilerObserver = nullptr;

    // an include file read twice gives its symbols and comments twice
    auto inTextOrder = [](std::vector<Token>& ts) {
        auto before = [](const Token& x, const Token& y) { return x.begin < y.begin; };
        if (std::is_sorted(ts.begin(), ts.end(), before)) return;
        std::stable_sort(ts.begin(), ts.end(), before);
        ts.erase(std::unique(ts.begin(), ts.end(), [](const Token& x, const Token& y) { return x.begin == y.begin; }),
                 ts.end());
    };
    std::sort(a->brackets.begin(), a->brackets.end(), [](const Span& x, const Span& y) {
        return x.file != y.file ? x.file < y.file : x.begin < y.begin;
    });
    // a block whose statement part never ended (the run stopped in it)
    for (size_t b = 0; b < a->statementsAt.size(); ++b)
        if (a->statementsAt[b].file >= 0 && (b >= a->blockEnds.size() || a->blockEnds[b].file < 0))
            a->openBrackets.push_back({a->statementsAt[b].file, a->statementsAt[b].begin, a->statementsAt[b].end});
    // left open where reading ended: to the end of the file
    for (Span& s : a->openBrackets) {
        const SourceFile& f = a->files[static_cast<size_t>(s.file)];
        if (f.tokens.empty() || s.end >= f.tokens.back().end) s.end = static_cast<uint32_t>(f.text->size());
    }
    // kept as long as the analysis answers
    a->brackets.shrink_to_fit();
    a->openBrackets.shrink_to_fit();
    a->declarations.shrink_to_fit();
    a->sections.shrink_to_fit();
    for (SourceFile& f : a->files) {
        inTextOrder(f.tokens);
        inTextOrder(f.comments);
        f.tokens.shrink_to_fit();   // kept as long as the analysis answers
    }
    a->entryBlock.assign(a->ids.size(), 0);
    a->declaredAt.assign(a->ids.size(), -1);
    for (size_t i = 0; i < a->entered.size(); ++i) {
        size_t e = static_cast<size_t>(a->entered[i].entry);
        if (e >= a->ids.size()) continue;
        a->entryBlock[e] = a->entered[i].block;
        a->declaredAt[e] = static_cast<int>(i);
    }
    // a routine without a name is entered nameless, at no place of its own
    for (const NameEvent& n : a->entered)
        if (!a->entryName(n.entry).empty()) a->byPlace.emplace_back(n.at, n.entry);
    for (const NameEvent& n : a->lookups) a->byPlace.emplace_back(n.at, n.entry);
    // the blocks: each one's owner, and the block around it, opened before it
    a->blockOwner.resize(a->blocks.size(), -1);
    a->blockParent.assign(a->blocks.size(), 0);
    for (size_t b = mainBlock + 1; b < a->blocks.size(); ++b) {
        int o = a->blockOwner[b];
        int around = o >= 0 && static_cast<size_t>(o) < a->ids.size() ? a->entryBlock[static_cast<size_t>(o)] : 0;
        a->blockParent[b] = around > 0 && static_cast<size_t>(around) < b ? around : 0;
    }
    a->resultType.resize(a->ids.size(), -1);
    a->declarationOf.assign(a->ids.size(), -1);
    // declarations end inner first: an entry's innermost is the first to hold it
    for (size_t d = 0; d < a->declarations.size(); ++d)
        for (int e = std::max(0, a->declarations[d].first + 1);
             e <= a->declarations[d].last && static_cast<size_t>(e) < a->ids.size(); ++e)
            if (a->declarationOf[static_cast<size_t>(e)] < 0) a->declarationOf[static_cast<size_t>(e)] = static_cast<int>(d);
    std::stable_sort(a->byPlace.begin(), a->byPlace.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    return a;
}

} // namespace pgmc::lsp
