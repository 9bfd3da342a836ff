#include "lsp/analysis.h"

#include "base/errors.h"
#include "base/observer.h"
#include "codegen/code.h"
#include "driver/compiler.h"
#include "lexer/symbols.h"
#include "lsp/outline.h"
#include "platform/memory.h"

#include <algorithm>
#include <climits>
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
    AnalysisFiles(Analysis& into, const OpenTexts& editorTexts, std::string documentDir)
        : a(into), openTexts(editorTexts), dir(std::move(documentDir)) {}

    std::unique_ptr<TextIn> openText(const std::string& name) override {
        ++opened;
        if (name == documentSource) return reader(a.files[0], 0);
        std::string path = !name.empty() && name[0] == '/' ? name : dir + name;
        path = std::filesystem::path(path).lexically_normal().string();
        uint64_t dev = 0, ino = 0;
        bool regular = false;
        bool onDisk = fileIdentity(path, dev, ino, regular);
        std::string uri = pathToUri(path);
        Text text = openTexts ? openTexts(path, uri) : nullptr;
        if (!text) {
            if (!onDisk || !regular) return nullptr;
            text = readFile(path);
            if (!text) return nullptr;
        }
        bool known = false;
        for (const SourceFile& seen : a.files) known = known || (seen.name == name && seen.path == path);
        if (!known) addFile(name, path, uri, text);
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
    std::string dir;

public:
    long opened = 0;   // files opened so far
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
        if (at.file != line.name || at.line != line.number || !line.name || reading.opened != line.opened) {
            Place p = place(at);
            const SourceFile& f = a.files[static_cast<size_t>(p.file)];
            line = {at.file, at.line, reading.opened, p.file, a.offsetOf(Place{p.file, at.line, 1}), 0};
            line.end = std::max(line.start, a.offsetOf(Place{p.file, at.line, LONG_MAX}));
            tokens = &a.files[static_cast<size_t>(p.file)].tokens;
            if (tokens->empty()) tokens->reserve(f.text->size() / 4);
        }
        size_t b = std::min(line.start + static_cast<size_t>(std::max(1L, at.column) - 1), line.end);
        size_t e = std::min(b + static_cast<size_t>(std::max(0L, length)), line.end);
        // the number of a range "1..5" is read with the first period, which
        // then stands for the ".." with the second
        const std::string& text = *a.files[static_cast<size_t>(line.file)].text;
        if ((symbol == intcon || symbol == longcon) && e > b + 1 && e < text.size() && text[e - 1] == '.' &&
            text[e] == '.')
            --e;
        previous = current;
        current = {line.file, e};
        tokens->push_back({static_cast<uint32_t>(b), static_cast<uint32_t>(e), order++, static_cast<uint8_t>(symbol)});
    }
    void blockEnded(int block) override {
        if (block < 0 || block >= maxBlocks) return;
        if (a.blockEnds.size() <= static_cast<size_t>(block)) a.blockEnds.resize(static_cast<size_t>(block) + 1);
        a.blockEnds[static_cast<size_t>(block)] = previous;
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
        if (c.kind != ik_constant) return 0;
        bool inEntry = c.type == ty_char || c.type == ty_boolean || c.type == ty_enum ? holdsOwnValue(c) : false;
        if (inEntry) return c.address;
        if (!codeBuffer) return 0;
        switch (c.type) {
        case ty_integer: return static_cast<int16_t>(codeWord(c.address));
        case ty_long:
        case ty_real: return static_cast<int32_t>(codeLong(c.address));
        case ty_char:
        case ty_boolean:
        case ty_enum: return c.address < codeBufferSize ? codeBuffer[c.address] : 0;
        default: return 0;
        }
    }

    Place place(const SourcePlace& at) {
        Place p;
        p.line = at.line;
        p.column = at.column;
        p.file = 0;
        // the name the reader keeps for the document stays where it is for
        // the whole run (an include's name is kept elsewhere, and never
        // reads as the document's): known by its address once seen
        if (at.file == documentNamed) return p;
        if (at.file && *at.file == documentSource) documentNamed = at.file;
        if (at.file && !at.file->empty() && *at.file != documentSource) {
            if (lastName != *at.file) {
                lastName = *at.file;
                lastFile = 0;
                // the most recent file of that name: the include being read
                for (int i = static_cast<int>(a.files.size()) - 1; i > 0; --i)
                    if (a.files[static_cast<size_t>(i)].name == lastName) {
                        lastFile = i;
                        break;
                    }
            }
            p.file = lastFile;
        }
        return p;
    }

    Analysis& a;
    const AnalysisFiles& reading;
    std::string lastName;
    int lastFile = 0;
    BlockEnd previous, current;   // the ends of the last two symbols scanned
    // the line of the last symbol: its offsets in its file
    struct Line {
        const std::string* name = nullptr;
        long number = 0;
        long opened = 0;   // the files opened when it was taken: a new file is a new line
        int file = 0;
        size_t start = 0, end = 0;
    } line;
    std::vector<Token>* tokens = nullptr;
    uint32_t order = 0;
    const std::string* documentNamed = nullptr;
};

} // namespace

int Analysis::entryAt(const Place& at) const {
    auto it = std::lower_bound(byPlace.begin(), byPlace.end(), std::make_pair(at, -1),
                               [](const auto& x, const auto& y) { return x.first < y.first; });
    if (it == byPlace.end() || !(it->first == at)) return -1;
    return it->second;
}

std::vector<int> Analysis::blockOwners() const {
    std::vector<int> owner(blocks.size(), -1);
    if (owner.size() > 1) owner[1] = programEntry;
    // a block's first entry follows the entry whose declaration opened it
    for (int e = firstProgramName; e < static_cast<int>(ids.size()); ++e) {
        int b = entryBlock[static_cast<size_t>(e)];
        if (b <= 1 || b >= static_cast<int>(owner.size()) || owner[static_cast<size_t>(b)] >= 0)
            continue;
        int before = e - 1;
        while (before >= firstProgramName && entryBlock[static_cast<size_t>(before)] == b) --before;
        owner[static_cast<size_t>(b)] = before;
    }
    // a routine owns its block even without entries of its own
    for (int e = firstProgramName; e < static_cast<int>(ids.size()); ++e) {
        const IdEntry& id = ids[static_cast<size_t>(e)];
        if ((id.kind == ik_procedure || id.kind == ik_function) && id.typeRef > 1 &&
            id.typeRef < owner.size() && owner[id.typeRef] < 0)
            owner[id.typeRef] = e;
    }
    return owner;
}

std::string Analysis::entryName(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(ids.size())) return "";
    const char* n = ids[static_cast<size_t>(entry)].name;
    return std::string(n, strnlen(n, sizeof ids[0].name));
}

size_t Analysis::offsetOf(const Place& p) const {
    const SourceFile& f = files[static_cast<size_t>(p.file)];
    size_t line = static_cast<size_t>(std::max(1L, p.line) - 1);
    if (line >= f.lines.lineCount()) return f.text->size();
    std::string_view l = f.lines.line(*f.text, line);
    size_t col = std::min(static_cast<size_t>(std::max(1L, p.column) - 1), l.size());
    return f.lines.lineStart(line) + col;
}

Place Analysis::placeOf(int file, size_t offset) const {
    const SourceFile& f = files[static_cast<size_t>(file)];
    size_t line = f.lines.lineOf(offset);
    return Place{file, static_cast<long>(line) + 1, static_cast<long>(offset - f.lines.lineStart(line)) + 1};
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
                                  const OpenTexts& openTexts) {
    auto a = std::make_shared<Analysis>();
    a->files.push_back(sourceFile(documentSource, path, uri, text));

    AnalysisFiles files(*a, openTexts, directoryOf(path));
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
    for (SourceFile& f : a->files) {
        inTextOrder(f.tokens);
        inTextOrder(f.comments);
        f.tokens.shrink_to_fit();   // kept as long as the analysis answers
    }
    a->programName = programHeading(*a, a->programNameAt);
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
    std::stable_sort(a->byPlace.begin(), a->byPlace.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    return a;
}

} // namespace pgmc::lsp
