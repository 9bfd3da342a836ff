#include "pgmfmt/format.h"

#include "base/observer.h"
#include "base/reader.h"
#include "driver/compiler.h"
#include "lexer/scanner.h"
#include "lexer/symbols.h"
#include "lexer/symsets.h"
#include "platform/memory.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace pgmc::fmt {

namespace {

using Text = std::shared_ptr<const std::string>;

// The program the compiler is given: a name with a blank, which no include
// directive can name (their blanks are left out).
const std::string mainSource = "the text.src";
// A fragment is read as an include file of a small program around it.
const std::string fragmentName = "<fragment>";

// Identities of texts that are not files on disk, for the include-cycle
// test: a device number no file system uses.
const uint64_t memoryDevice = ~uint64_t{0};

// ---------------------------------------------------------------------
// One compilation in process, and what its scanner read.

enum EventKind : uint8_t { ev_token, ev_comment, ev_directive };

struct Event {
    uint32_t begin = 0, end = 0;
    uint16_t file = 0;
    uint8_t symbol = 0;
    EventKind kind = ev_token;
};

struct FileRead {
    std::string name;   // as the compiler names it
    std::string path;   // canonical, empty for a text in memory
    Text text;
    // where each line begins, made when first asked for (most places are
    // found by looking back from them)
    mutable std::vector<uint32_t> lineStarts;
};

struct Run {
    int status = -1;
    std::vector<int> errors;
    std::string fatal;
    std::vector<uint8_t> object;
    std::vector<FileRead> files;
    std::vector<Event> events;
    // a symbol that did not end on its line (a string run past it): the
    // place of the first, as file and offset
    bool unplaced = false;
    int unplacedFile = 0;
    uint32_t unplacedAt = 0;
};

const std::vector<uint32_t>& lineStarts(const FileRead& f) {
    if (!f.lineStarts.empty()) return f.lineStarts;
    const std::string& t = *f.text;
    std::vector<uint32_t>& starts = f.lineStarts;
    starts.reserve(t.size() / 32 + 1);
    starts.push_back(0);
    for (size_t p = t.find('\n'); p != std::string::npos; p = t.find('\n', p + 1))
        starts.push_back(static_cast<uint32_t>(p + 1));
    return starts;
}

bool identityOf(const std::string& path, uint64_t& dev, uint64_t& ino) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    dev = static_cast<uint64_t>(st.st_dev);
    ino = static_cast<uint64_t>(st.st_ino);
    return true;
}

// A text of the run read in place (it tells the compiler each line's
// bytes, which the observer's places carry), under its file's identity.
class HeldTextIn : public MemoryTextIn {
public:
    HeldTextIn(const Text& held, uint64_t device, uint64_t inode)
        : MemoryTextIn(*held, 0, MemoryTextIn::InPlace{}), text(held), dev(device), ino(inode) {}
    void identity(uint64_t& d, uint64_t& i) const override {
        d = dev;
        i = ino;
    }

private:
    Text text;
    uint64_t dev, ino;
};

class ObjectOut : public BinaryOut {
public:
    explicit ObjectOut(std::vector<uint8_t>& into) : bytes(into) {}
    size_t write(const uint8_t* p, size_t n) override {
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    void discard() override { bytes.clear(); }

private:
    std::vector<uint8_t>& bytes;
};

Text readDisk(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return std::make_shared<const std::string>(std::move(data));
}

// The texts a run reads in place of files: by canonical path.
using Overrides = std::map<std::string, Text>;

class RunFiles : public FileSystem {
public:
    RunFiles(Run& into, Text mainText, std::string mainPath, Text fragment, std::string fragmentPath,
             const Overrides& overrides)
        : r(into), main(std::move(mainText)), mainAt(std::move(mainPath)), frag(std::move(fragment)),
          fragAt(std::move(fragmentPath)), held(overrides) {}

    std::unique_ptr<TextIn> openText(const std::string& name) override {
        if (name == mainSource) {
            if (!r.files.empty()) return nullptr;
            return add(name, mainAt, main);
        }
        if (frag && name == fragmentName) return add(name, fragAt, frag);
        std::string path = canonicalPath(name);
        auto it = held.find(path);
        Text t = it != held.end() ? it->second : readDisk(name);
        if (!t) return nullptr;
        return add(name, path, t);
    }
    std::unique_ptr<TextOut> createText(const std::string&) override { return nullptr; }
    std::unique_ptr<BinaryOut> createBinary(const std::string&) override {
        return std::make_unique<ObjectOut>(r.object);
    }
    bool removeFile(const std::string&) override {
        r.object.clear();
        return true;
    }

private:
    std::unique_ptr<TextIn> add(const std::string& name, const std::string& path, const Text& t) {
        uint64_t dev = memoryDevice, ino = r.files.size() + 1;
        identityOf(path, dev, ino);
        r.files.push_back({name, path, t, {}});
        return std::make_unique<HeldTextIn>(t, dev, ino);
    }

    Run& r;
    Text main;
    std::string mainAt;
    Text frag;
    std::string fragAt;
    const Overrides& held;
};

// Takes down what the scanner reads, as offsets into the files of the run.
class Recorder : public CompilerObserver {
public:
    explicit Recorder(Run& into) : r(into) {}

    void errorReported(int number, const SourcePlace&) override { r.errors.push_back(number); }
    void fatalStopped(const std::string& message, const SourcePlace&) override { r.fatal = message; }
    void warningReported(const std::string& message, const SourcePlace&) override {
        r.fatal += "warning: " + message + "\n";
    }
    void nameEntered(int, int, const SourcePlace&) override {}
    void nameLookedUp(int, int, const SourcePlace&) override {}
    void runEnded() override {}
    void includeOpened(int fileId) override {
        if (fileId <= 0 || r.files.empty()) return;
        if (fileIndex.size() <= static_cast<size_t>(fileId)) fileIndex.resize(static_cast<size_t>(fileId) + 1, -1);
        fileIndex[static_cast<size_t>(fileId)] = static_cast<int>(r.files.size()) - 1;
    }

    void symbolScanned(int symbol, const SourcePlace& at, long length) override {
        if (symbol == invalid) return;   // the end of the input
        int f = fileOf(at);
        if (f < 0) return;
        uint32_t b = offset(f, at);
        const std::string& t = *r.files[static_cast<size_t>(f)].text;
        // the last symbol of a text without a final line end ends with it
        if (length <= 0 && t.find('\n', b) == std::string::npos) length = static_cast<long>(t.size() - b);
        if (length <= 0 && !r.unplaced) {
            r.unplaced = true;
            r.unplacedFile = f;
            r.unplacedAt = b;
        }
        uint32_t e = static_cast<uint32_t>(std::min<size_t>(b + static_cast<size_t>(std::max(0L, length)), t.size()));
        r.events.push_back({b, e, static_cast<uint16_t>(f), static_cast<uint8_t>(symbol), ev_token});
    }
    void commentScanned(const SourcePlace& begin, const SourcePlace& end) override {
        int f = fileOf(begin);
        if (f < 0) return;
        const std::string& t = *r.files[static_cast<size_t>(f)].text;
        uint32_t b = offset(f, begin);
        EventKind kind = b + 2 < t.size() && t[b + 1] == '$' && t[b + 2] == 'I' ? ev_directive : ev_comment;
        if (kind == ev_comment && end.fileId == begin.fileId) {
            uint32_t e = std::max(b, offset(f, end));
            r.events.push_back({b, e, static_cast<uint16_t>(f), 0, kind});
            return;
        }
        // the end of an include directive is in the file it opened: it is
        // taken from the text
        size_t close = b + 1 < t.size() ? t.find('}', b + 2) : std::string::npos;
        size_t e = close == std::string::npos ? t.size() : close + 1;
        if (kind == ev_directive) {
            // the reader drops what follows on the directive's line
            size_t nl = t.find('\n', e);
            e = nl == std::string::npos ? t.size() : nl + 1;
        }
        r.events.push_back({b, static_cast<uint32_t>(e), static_cast<uint16_t>(f), 0, kind});
    }

private:
    // the file by its identity in the run: the source, or the include the
    // run's file system gave last when it was opened
    int fileOf(const SourcePlace& at) const {
        if (!at.file || r.files.empty() || at.fileId < 0) return -1;
        size_t id = static_cast<size_t>(at.fileId);
        return id < fileIndex.size() ? fileIndex[id] : -1;
    }
    uint32_t offset(int f, const SourcePlace& at) const {
        const std::string& t = *r.files[static_cast<size_t>(f)].text;
        return static_cast<uint32_t>(lineEndBeforeCr(t, static_cast<size_t>(std::max(0L, at.offset))));
    }

    Run& r;
    std::vector<int> fileIndex = std::vector<int>(1, 0);
};

Run compile(const Text& mainText, const std::string& mainPath, const Text& fragment,
            const std::string& fragmentPath, const Overrides& overrides) {
    Run r;
    r.events.reserve(mainText->size() / 32 + (fragment ? fragment->size() / 32 : 0));
    RunFiles files(r, mainText, mainPath, fragment, fragmentPath, overrides);
    NullConsole con;
    Recorder recorder(r);
    CompilerObserver* before = compilerObserver;
    compilerObserver = &recorder;
    r.status = runCompiler({"--batch", mainSource}, con, files);
    compilerObserver = before;
    return r;
}

// ---------------------------------------------------------------------
// What the layout is made of: the symbols, comments and skipped
// characters of each file in the order read, with the blank lines before.

enum ElemKind : uint8_t { el_token, el_comment, el_junk, el_verbatim };

struct Elem {
    ElemKind kind = el_token;
    uint8_t symbol = 0;
    uint16_t file = 0;
    uint32_t begin = 0, end = 0;
    uint8_t newlines = 0;   // line ends between it and what came before it in its file (at most 255 told)
    bool silent = false;    // a symbol inside kept text: it steers the layout, nothing more
    bool first = false;     // the first thing of its file
};
static_assert(sizeof(Elem) == 16, "an element is held in sixteen bytes");

uint8_t lineEndCount(int n) { return static_cast<uint8_t>(std::min(n, 255)); }

bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// The same characters, as a table the gaps between symbols are scanned with.
struct BlankTable {
    bool is[256] = {};
    BlankTable() {
        for (int c = 0; c < 256; ++c) is[c] = isBlankChar(static_cast<char>(c));
    }
};
const BlankTable blankChars;

struct FileState {
    uint32_t lastEnd = 0;
    bool any = false;
    std::vector<std::pair<uint32_t, uint32_t>> directives;   // each one's first line start, and its end
    size_t next = 0;
    uint32_t keptUntil = 0;   // the end of the kept text being passed
};

// Where the line of the byte at `offset` begins: looked for backwards
// over a short line, in the table of line starts beyond that.
uint32_t lineStartOf(const FileRead& f, uint32_t offset) {
    const std::string& t = *f.text;
    uint32_t p = std::min<uint32_t>(offset, static_cast<uint32_t>(t.size()));
    uint32_t n = std::min<uint32_t>(p, 256);
    if (const void* nl = memrchr(t.data() + (p - n), '\n', n))
        return static_cast<uint32_t>(static_cast<const char*>(nl) - t.data()) + 1;
    if (n == p) return 0;
    const std::vector<uint32_t>& starts = lineStarts(f);
    auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return *(it - 1);
}

// The blanks and skipped characters from the end of the last thing of the
// file up to `to`: a junk element for each run of skipped characters; the
// line ends after the last of them are returned.
uint8_t addGap(std::vector<Elem>& out, const std::string& t, FileState& fs, uint16_t file, uint32_t to) {
    uint32_t p = fs.lastEnd;
    // kept text ends with its line end, which counts with the gap's
    int newlines = p > 0 && t[p - 1] == '\n' ? 1 : 0;
    const char* s = t.data();
    while (p < to) {
        unsigned char c = static_cast<unsigned char>(s[p]);
        if (blankChars.is[c]) {
            newlines += c == '\n';
            ++p;
            continue;
        }
        uint32_t q = p;
        while (q < to && !blankChars.is[static_cast<unsigned char>(s[q])]) ++q;
        Elem j;
        j.kind = el_junk;
        j.file = file;
        j.begin = p;
        j.end = q;
        j.newlines = lineEndCount(newlines);
        j.first = !fs.any;
        fs.any = true;
        out.push_back(j);
        newlines = 0;
        p = q;
    }
    fs.lastEnd = std::max(fs.lastEnd, to);
    return lineEndCount(newlines);
}

struct Elements {
    std::vector<Elem> list;
    std::vector<uint32_t> readUntil;   // by file: where what the run read ends
};

Elements elementsOf(const Run& r) {
    Elements el;
    std::vector<FileState> st(r.files.size());
    for (const Event& e : r.events)
        if (e.kind == ev_directive)
            st[e.file].directives.push_back({lineStartOf(r.files[e.file], e.begin), e.end});
    el.list.reserve(r.events.size() + r.events.size() / 8);
    for (const Event& e : r.events) {
        FileState& fs = st[e.file];
        const FileRead& fr = r.files[e.file];
        Elem x;
        x.kind = e.kind == ev_token ? el_token : el_comment;
        x.symbol = e.symbol;
        x.file = e.file;
        x.begin = e.begin;
        x.end = e.end;
        if (e.begin < fs.keptUntil) {
            if (e.kind == ev_token) {
                x.silent = true;
                el.list.push_back(x);
            }
            continue;
        }
        if (fs.next < fs.directives.size() && e.end > fs.directives[fs.next].first) {
            // the line of an include directive is kept as it is, from the
            // first thing on it
            uint32_t start = std::max(lineStartOf(fr, e.begin), fs.lastEnd);
            Elem v;
            v.kind = el_verbatim;
            v.file = e.file;
            v.newlines = addGap(el.list, *fr.text, fs, e.file, start);
            v.first = !fs.any;
            v.begin = start;
            v.end = fs.directives[fs.next].second;
            fs.any = true;
            fs.keptUntil = v.end;
            fs.lastEnd = v.end;
            ++fs.next;
            el.list.push_back(v);
            if (e.kind == ev_token) {
                x.silent = true;
                el.list.push_back(x);
            }
            continue;
        }
        x.newlines = addGap(el.list, *fr.text, fs, e.file, e.begin);
        x.first = !fs.any;
        fs.any = true;
        el.list.push_back(x);
        fs.lastEnd = std::max(fs.lastEnd, e.end);
    }
    for (const FileState& fs : st) el.readUntil.push_back(fs.lastEnd);
    return el;
}

// ---------------------------------------------------------------------
// The lines of one file's new text: a line is gathered whole, then broken
// at the marked places when it is wider than the line width.

class Writer {
public:
    std::string out;
    bool tooLong = false;
    int indent = 0;   // of the line being gathered, or of the last one
    bool open = false;

    void start(int levels, bool blank) {
        finish();
        if (blank && !out.empty() && !(out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n'))
            out += '\n';
        indent = std::max(0, levels);
        open = true;
        line.clear();
        breaks.clear();
        pads.clear();
    }
    // A line that holds one comment and nothing else, written at once.
    void wholeLine(int levels, bool blank, std::string_view text) {
        finish();
        if (blank && !out.empty() && !(out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n'))
            out += '\n';
        indent = std::max(0, levels);
        physical(static_cast<size_t>(indent), text, true);
    }
    void add(std::string_view text, bool space, bool breakable) {
        if (!line.empty() && space) {
            line += ' ';
            if (breakable) breaks.push_back(line.size());
        }
        line += text;
    }
    // A comment at the end of a line: at the column it had, when the line
    // is not broken and has room for it there, else one blank after the
    // code (decided when the line is written).
    void addTrailing(std::string_view text, size_t column) {
        add(text, true, false);
        if (line.size() > text.size()) pads.push_back({line.size() - text.size(), column});
    }
    void finish() {
        if (!open) return;
        put(true);
    }
    // Kept text: after the line being gathered (at once, as it is) or on
    // a line of its own.
    void kept(std::string_view text, bool ownLine) {
        if (ownLine || !open) {
            finish();
        } else {
            put(false);
        }
        out += text;
    }
    // The end of the file: the text after what was read, kept as it is
    // unless it is blank.
    void close(std::string_view tail) {
        bool blank = std::all_of(tail.begin(), tail.end(), isBlankChar);
        if (open) {
            put(blank);
        }
        if (!blank) out += tail;
    }

private:
    void physical(size_t levels, std::string_view text, bool lineEnd) {
        size_t ind = levels * indentWidth;
        size_t firstLine = std::min(text.find('\n'), text.size());
        if (ind + firstLine > static_cast<size_t>(maxLineLength))
            ind = firstLine > static_cast<size_t>(maxLineLength) ? 0 : maxLineLength - firstLine;
        // the indentation, the text and the line end written in one piece
        size_t at = out.size();
        size_t need = ind + text.size() + (lineEnd ? 1 : 0);
        if (out.capacity() - at < need) out.reserve(std::max(out.capacity() * 2, at + need));
        out.resize(at + need);
        char* d = out.data() + at;
        memset(d, ' ', ind);
        if (!text.empty()) memcpy(d + ind, text.data(), text.size());
        if (lineEnd) d[need - 1] = '\n';
        if (firstLine == text.size()) {
            if (ind + firstLine > static_cast<size_t>(maxLineLength)) tooLong = true;
            return;
        }
        size_t from = 0;
        size_t lineLength = ind + firstLine;
        for (;;) {
            if (lineLength > static_cast<size_t>(maxLineLength)) tooLong = true;
            size_t nl = text.find('\n', from);
            if (nl == std::string_view::npos) break;
            from = nl + 1;
            lineLength = std::min(text.find('\n', from), text.size()) - from;
        }
    }
    void put(bool lineEnd) {
        open = false;
        std::string_view l = line;
        size_t levels = static_cast<size_t>(indent);
        bool multiline = l.find('\n') != std::string_view::npos;
        if (multiline || levels * indentWidth + l.size() <= static_cast<size_t>(lineWidth) || breaks.empty()) {
            if (!pads.empty() && !multiline) {
                // each comment at its column while the line stays within the width
                std::string padded;
                size_t from = 0, ind = levels * indentWidth;
                for (const auto& pad : pads) {
                    padded.append(l.substr(from, pad.first - from));
                    from = pad.first;
                    size_t at = ind + padded.size();
                    size_t rest = l.size() - from;
                    if (pad.second > at && pad.second + rest <= static_cast<size_t>(lineWidth))
                        padded.append(pad.second - at, ' ');
                }
                padded.append(l.substr(from));
                physical(levels, padded, lineEnd);
                return;
            }
            physical(levels, l, lineEnd);
            return;
        }
        size_t from = 0;
        size_t b = 0;   // the next break not yet passed
        for (;;) {
            size_t ind = levels * indentWidth;
            while (b < breaks.size() && breaks[b] <= from) ++b;
            if (ind + (l.size() - from) <= static_cast<size_t>(lineWidth) || b == breaks.size()) {
                physical(levels, l.substr(from), lineEnd);
                return;
            }
            size_t cut = b;
            while (cut + 1 < breaks.size() && ind + (breaks[cut + 1] - 1 - from) <= static_cast<size_t>(lineWidth)) ++cut;
            physical(levels, l.substr(from, breaks[cut] - 1 - from), true);
            from = breaks[cut];
            levels = static_cast<size_t>(indent) + 2;
        }
    }

    std::string line;
    std::vector<size_t> breaks;
    std::vector<std::pair<size_t, size_t>> pads;   // where a trailing comment begins, and the column it had
};

// ---------------------------------------------------------------------
// The layout: which symbol begins a line, at which indentation, and which
// are spaced apart. It follows the nesting of the words that open and
// close blocks, sections, records and statements; what the words mean is
// the compiler's business, and the result is checked against it.

// The symbols the scanner reads from a reserved word.
const std::bitset<symbolCount>& wordSymbols() {
    static const std::bitset<symbolCount> words = [] {
        std::bitset<symbolCount> w;
        for (const std::string& spelling : reservedWords()) w[keywordSymbol(spelling.c_str())] = true;
        return w;
    }();
    return words;
}
bool isWordSymbol(uint8_t s) { return s < symbolCount && wordSymbols()[s]; }

bool endsOperand(uint8_t s) {
    return s == ident || s == intcon || s == realcon || s == longcon || s == charcon || s == stringcon ||
           s == rparen || s == rbrack;
}
bool isBinaryOperator(uint8_t s) {
    return s == plus || s == minus || s == mpy || s == idiv || s == rdiv || s == imod || s == andsy || s == orsy ||
           (s >= eql && s <= leq);
}
bool isWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
// Whether two texts written together could be read otherwise than apart.
bool mayJoin(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    char x = a.back(), y = b.front();
    // a range's ".." reads as one symbol whatever stands beside it
    if (b.substr(0, 2) == ".." && b.size() == 2 && x != '.') return false;
    if (a.size() == 2 && a == ".." && y != '.') return false;
    if (isWordChar(x) && isWordChar(y)) return true;
    if ((x >= '0' && x <= '9') && y == '.') return true;
    if (x == '.' && (y == '.' || (y >= '0' && y <= '9'))) return true;
    if ((x == ':' || x == '<' || x == '>') && (y == '=' || y == '>')) return true;
    if (x == '\'' && y == '\'') return true;
    if (y == '{' || x == '}') return true;
    return false;
}

enum class K : uint8_t { Block, Program, Heading, Section, Record, Compound, Repeat, Case, Arm, If, Loop };

struct Frame {
    K kind;
    int indent;
    int state = 0;
    bool main = false;
};

bool isStatementFrame(K k) {
    return k == K::Compound || k == K::Repeat || k == K::Case || k == K::Arm || k == K::If || k == K::Loop;
}

struct Placement {
    bool brk = false;   // begins a line
    int indent = 0;
    bool space = false;
    bool breakable = false;   // a line that is too wide may be broken before it
};

class Layout {
public:
    // A program, or a fragment read as declarations or as statements.
    explicit Layout(bool statements) {
        stack.push_back({K::Block, 0, 0, true});
        if (statements) {
            stack.push_back({K::Compound, -1, 0, false});
            expect(0, 0);
        }
    }

    Placement place(uint8_t s, std::string_view text) {
        Placement p = decide(s, text);
        if (!p.brk) p.space = spaced(s, text);
        p.breakable = p.space && (isBinaryOperator(s) ? havePrev && endsOperand(prevSym) && inStatements()
                                                      : prevSym == comma || prevSym == assignsy);
        unary = (s == plus || s == minus) && !(havePrev && endsOperand(prevSym));
        havePrev = true;
        prevSym = s;
        prevText = text;
        if (p.brk) lineIndent = p.indent;
        return p;
    }
    // Where a line begins that nothing else asks for: a comment's, or that
    // of the symbol after it.
    int pendingIndent() const { return wantBreak ? breakIndent : lineIndent; }
    // A comment read: an IF after it no longer shares the ELSE's line.
    void commentRead() { elseHere = false; }
    bool breakPending() const { return wantBreak; }
    int currentIndent() const { return lineIndent; }
    void lineStarted(int indent) { lineIndent = indent; }

private:
    void expect(int indent, int beginAt, bool sameLine = false) {
        expectStatement = true;
        statementIndent = indent;
        beginIndent = beginAt;
        statementSameLine = sameLine;
        wantBreak = !sameLine;
        breakIndent = indent;
    }
    void want(int indent) {
        wantBreak = true;
        breakIndent = indent;
    }
    Frame& top() { return stack.back(); }
    // The frame of `kind` in `state` that an ELSE or UNTIL closes, passing
    // over the statements without an end of their own opened inside it (an
    // IF, a loop, a CASE arm, a REPEAT's statements); 0 when another frame
    // stands between.
    size_t closedBy(K kind, int state) const {
        for (size_t i = stack.size(); i-- > 1;) {
            K k = stack[i].kind;
            if (k == kind && stack[i].state == state) return i;
            if (k != K::If && k != K::Loop && k != K::Arm && !(k == K::Repeat && stack[i].state == 1)) return 0;
        }
        return 0;
    }
    void pop() {
        if (stack.size() > 1) stack.pop_back();
    }
    Frame* block() {
        for (size_t i = stack.size(); i-- > 0;)
            if (stack[i].kind == K::Block) return &stack[i];
        return &stack[0];
    }
    bool inDeclarations() const {
        K k = stack.back().kind;
        return k == K::Block || k == K::Section;
    }
    bool inStatements() const { return isStatementFrame(stack.back().kind); }
    // Ends the statements in progress: up to the innermost sequence.
    void endStatements() {
        while (stack.size() > 1) {
            K k = top().kind;
            if (k == K::If || k == K::Loop || k == K::Arm || (k == K::Repeat && top().state == 1))
                pop();
            else
                break;
        }
    }
    // The indentation of a statement that begins without being asked for.
    int sequenceIndent() {
        for (size_t i = stack.size(); i-- > 0;) {
            const Frame& f = stack[i];
            if (f.kind == K::Compound || f.kind == K::Repeat) return f.indent + 1;
            if (f.kind == K::Arm) return f.indent + 1;
            if (f.kind == K::Block) return f.indent + 1;
        }
        return 0;
    }
    Placement at(int indent) {
        wantBreak = false;
        Placement p;
        p.brk = true;
        p.indent = std::max(0, indent);
        return p;
    }
    Placement inlineOrPending() {
        if (wantBreak) return at(breakIndent);
        return Placement{};
    }

    Placement beginStatement(uint8_t s) {
        expectStatement = false;
        bool same = statementSameLine;
        int si = statementIndent;
        if (s == beginsy) {
            Placement p = same ? Placement{} : at(beginIndent);
            wantBreak = false;
            stack.push_back({K::Compound, same ? si : beginIndent});
            expect(top().indent + 1, top().indent + 1);
            depth = 0;
            return p;
        }
        Placement p = same ? Placement{} : at(si);
        wantBreak = false;
        switch (s) {
        case ifsy: stack.push_back({K::If, si}); depth = 0; break;
        case whilesy:
        case forsy: stack.push_back({K::Loop, si}); depth = 0; break;
        case casesy: stack.push_back({K::Case, si}); depth = 0; break;
        case repeatsy:
            stack.push_back({K::Repeat, si});
            expect(si + 1, si + 1);
            depth = 0;
            break;
        default: break;
        }
        return p;
    }

    Placement decide(uint8_t s, std::string_view text) {
        // a name straight after a routine's heading (FORWARD, EXTERNAL) stands
        // for its block: it goes on the heading's line, and its ";" ends the routine
        if (top().kind == K::Block && top().state == 2) {
            top().state = s == ident ? 1 : 0;
            if (s == ident) {
                wantBreak = false;
                return Placement{};
            }
        }
        bool closer = s == endsy || s == untilsy || s == elsesy || s == semicolon;
        bool afterElse = elseHere;
        elseHere = false;
        if (expectStatement && !closer) {
            // ELSE IF: the IF goes on with the ELSE's line and indentation
            if (afterElse && s == ifsy) {
                statementSameLine = true;
                statementIndent = beginIndent;
            }
            return beginStatement(s);
        }
        if (expectStatement) expectStatement = false;
        if (expectArm) {
            expectArm = false;
            if (s != endsy && s != semicolon) {
                stack.push_back({K::Arm, armIndent});
                return at(armIndent);
            }
        }
        switch (s) {
        case lparen:
        case lbrack: {
            Placement p = inlineOrPending();
            ++depth;
            return p;
        }
        case rparen:
        case rbrack:
            if (depth > 0) --depth;
            return inlineOrPending();
        case semicolon: return semicolonHere();
        case endsy: return endHere();
        case elsesy: {
            size_t i = closedBy(K::If, 1);
            if (i == 0) return at(lineIndent);
            stack.resize(i + 1);
            top().state = 2;
            int ind = top().indent;
            Placement p = at(ind);
            expect(ind + 1, ind);
            elseHere = true;
            return p;
        }
        case untilsy: {
            size_t i = closedBy(K::Repeat, 0);
            if (i == 0) return at(lineIndent);
            stack.resize(i + 1);
            top().state = 1;
            depth = 0;
            return at(top().indent);
        }
        case thensy:
            if (top().kind == K::If && top().state == 0) {
                top().state = 1;
                depth = 0;
                int ind = top().indent;
                expect(ind + 1, ind);
            }
            return Placement{};
        case dosy:
            if (top().kind == K::Loop && top().state == 0) {
                top().state = 1;
                depth = 0;
                int ind = top().indent;
                expect(ind + 1, ind);
            }
            return Placement{};
        case ofsy:
            if (top().kind == K::Case && top().state == 0) {
                top().state = 1;
                depth = 0;
                expectArm = true;
                armIndent = top().indent + 1;
                want(armIndent);
            }
            return Placement{};
        case colon:
            if (text == ":" && depth == 0 && top().kind == K::Arm && top().state == 0) {
                top().state = 1;
                int ind = top().indent;
                expect(ind, ind, true);
            }
            return inlineOrPending();
        case constsy:
        case typesy:
        case varsy:
        case externsy:
            if (depth == 0 && inDeclarations()) {
                if (top().kind == K::Section) pop();
                int ind = top().indent;
                stack.push_back({K::Section, ind + 1});
                Placement p = at(ind);
                want(ind + 1);
                return p;
            }
            return inlineOrPending();
        case procsy:
        case functsy:
            if (inDeclarations()) {
                if (top().kind == K::Section) pop();
                int h = top().main ? top().indent : top().indent + 1;
                stack.push_back({K::Heading, h});
                depth = 0;
                return at(h);
            }
            return inlineOrPending();
        case progsy:
            if (inDeclarations()) {
                stack.push_back({K::Program, 0});
                return at(0);
            }
            return inlineOrPending();
        case beginsy:
            if (inDeclarations()) {
                if (top().kind == K::Section) pop();
                int ind = top().indent;
                stack.push_back({K::Compound, ind});
                depth = 0;
                Placement p = at(ind);
                expect(ind + 1, ind + 1);
                return p;
            }
            if (inStatements()) {
                endStatements();
                int ind = sequenceIndent();
                stack.push_back({K::Compound, ind});
                depth = 0;
                Placement p = at(ind);
                expect(ind + 1, ind + 1);
                return p;
            }
            return inlineOrPending();
        case recordsy: {
            Placement p = inlineOrPending();
            int ind = p.brk ? p.indent : lineIndent;
            stack.push_back({K::Record, ind});
            depth = 0;
            want(ind + 1);
            return p;
        }
        default:
            // a statement begun after one without the ";" between them (a
            // BEGIN is placed above)
            if (statementStarters.contains(static_cast<Symbol>(s)) && inStatements() && depth == 0) {
                endStatements();
                if (top().kind == K::Case) {
                    stack.push_back({K::Arm, top().indent + 1});
                }
                expect(sequenceIndent(), sequenceIndent());
                return beginStatement(s);
            }
            return inlineOrPending();
        }
    }

    Placement semicolonHere() {
        if (depth > 0 && !(top().kind == K::Section || top().kind == K::Record || inStatements()))
            return Placement{};
        if (depth > 0 && top().kind == K::Heading) return Placement{};
        depth = 0;
        switch (top().kind) {
        case K::Program:
            pop();
            want(top().indent);
            return Placement{};
        case K::Heading: {
            int h = top().indent;
            pop();
            stack.push_back({K::Block, h, 2});
            want(h);
            return Placement{};
        }
        case K::Section: want(top().indent); return Placement{};
        case K::Record: want(top().indent + 1); return Placement{};
        case K::Block:
            if (top().state == 1 && !top().main) {
                pop();
                if (top().kind == K::Section) pop();
            }
            want(top().indent);
            return Placement{};
        default: break;
        }
        endStatements();
        Frame& f = top();
        if (f.kind == K::Case) {
            expectArm = true;
            armIndent = f.indent + 1;
            want(armIndent);
        } else if (f.kind == K::Compound || f.kind == K::Repeat) {
            expect(f.indent + 1, f.indent + 1);
        }
        return Placement{};
    }

    Placement endHere() {
        size_t i = stack.size();
        while (i-- > 1) {
            K k = stack[i].kind;
            if (k == K::Compound || k == K::Case || k == K::Record) break;
            if (k == K::Block || k == K::Heading || k == K::Section || k == K::Program) {
                i = 0;
                break;
            }
        }
        if (i == 0) return at(lineIndent);
        stack.resize(i + 1);
        int ind = top().indent;
        pop();
        depth = 0;
        if (top().kind == K::Block) top().state = 1;
        return at(ind);
    }

    bool spaced(uint8_t s, std::string_view text) const {
        if (!havePrev) return false;
        bool tight = false;
        bool prevRange = prevSym == colon && prevText == "..";
        if (s == comma || s == semicolon || s == rparen || s == rbrack || s == period) tight = true;
        else if (prevSym == lparen || prevSym == lbrack || prevSym == period) tight = true;
        else if ((prevSym == plus || prevSym == minus) && unary) tight = true;
        else if ((s == colon && text == "..") || prevRange) tight = true;
        else if (s == colon) tight = true;
        else if (prevSym == colon && depth > 0 && inStatements()) tight = true;
        else if (s == lparen) tight = prevSym == ident;
        else if (s == lbrack) tight = prevSym == ident || prevSym == rbrack || prevSym == stringsy;
        if (tight && mayJoin(prevText, text)) tight = false;
        return !tight;
    }

    std::vector<Frame> stack;
    int depth = 0;
    bool expectStatement = false;
    int statementIndent = 0, beginIndent = 0;
    bool statementSameLine = false;
    bool expectArm = false;
    int armIndent = 0;
    bool wantBreak = false;
    int breakIndent = 0;
    int lineIndent = 0;
    bool elseHere = false;
    bool havePrev = false;
    uint8_t prevSym = 0;
    std::string_view prevText;
    bool unary = false;
};

std::string_view textOf(const Run& r, const Elem& e) {
    return std::string_view(*r.files[e.file].text).substr(e.begin, e.end - e.begin);
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A symbol as the layout writes it: reserved words in capitals.
std::string spelling(uint8_t symbol, std::string_view text) {
    std::string s(text);
    if (isWordSymbol(symbol) && !s.empty() && isLetter(s[0]))
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Laid {
    std::vector<std::string> texts;   // by file of the run
    std::vector<bool> tooLong;        // by file: a line would be longer than the compiler reads
};

// Lays out the files of a run; for a fragment only the file `only`, as
// declarations or statements.
Laid layOut(const Run& r, const Elements& el, int only, bool statements) {
    Layout lay(statements);
    std::vector<Writer> w(r.files.size());
    for (size_t f = 0; f < w.size(); ++f)
        if (only < 0 || static_cast<int>(f) == only) w[f].out.reserve(r.files[f].text->size() + r.files[f].text->size() / 4);
    struct Held {
        const Elem* e;
        int pending;   // where the layout would begin a line when it was read
        int current;   // the indentation of the line then
        bool ownLine;
    };
    std::vector<Held> held;
    int heldFile = -1;
    auto columnOf = [&](const Elem& e) {
        return e.begin - lineStartOf(r.files[e.file], e.begin);
    };
    // Writes the comments held back before the next symbol; p is where
    // that symbol goes (null: at the place they would have had), `next` the
    // symbol when it begins a line (the columns are compared only then).
    auto flush = [&](const Placement* p, const Elem* next) {
        if (held.empty()) return;
        Writer& out = w[static_cast<size_t>(heldFile)];
        for (size_t k = 0; k < held.size(); ++k) {
            const Held& h = held[k];
            std::string_view t = textOf(r, *h.e);
            if (!h.ownLine) {
                out.add(t, true, false);
                continue;
            }
            int indent = h.current;
            if (!p) indent = h.pending;
            else if (p->brk)
                indent = columnOf(*h.e) <= (next ? columnOf(*next) : 0) ? p->indent : std::max(h.pending, p->indent);
            bool blank = h.e->newlines >= 2 && !h.e->first;
            if (k + 1 == held.size() ? p && p->brk : held[k + 1].ownLine) {
                out.wholeLine(indent, blank, t);   // nothing joins its line
                continue;
            }
            out.start(indent, blank);
            out.add(t, false, false);
        }
        held.clear();
        if (p && !p->brk) out.start(lay.currentIndent() + 2, false);
    };
    std::string prefix;   // skipped characters written against the symbol after them
    int prefixNewlines = 0;
    bool prefixFirst = false;
    bool afterJunk = false;   // skipped characters were written on their own
    for (size_t i = 0; i < el.list.size(); ++i) {
        const Elem& e = el.list[i];
        if (only >= 0 && e.file != only) continue;
        Writer& out = w[e.file];
        if (!held.empty() && heldFile != e.file) flush(nullptr, nullptr);
        switch (e.kind) {
        case el_token: {
            std::string_view t = textOf(r, e);
            Placement p = lay.place(e.symbol, t);
            if (e.silent) break;
            if (!held.empty()) flush(&p, &e);
            std::string word;
            std::string_view s = t;
            if (isWordSymbol(e.symbol)) {
                word = spelling(e.symbol, t);
                s = word;
            }
            bool first = e.first || (!prefix.empty() && prefixFirst);
            int newlines = prefix.empty() ? e.newlines : prefixNewlines;
            if (p.brk)
                out.start(p.indent, newlines >= 2 && !first);
            else if (!out.open)
                out.start(lay.currentIndent(), newlines >= 2 && !first);
            if (!prefix.empty()) {
                out.add(prefix, p.space, p.breakable);
                out.add(s, false, false);
                prefix.clear();
            } else {
                // skipped characters that stood apart from it stay apart
                out.add(s, p.space || afterJunk, p.breakable);
            }
            afterJunk = false;
            break;
        }
        case el_junk: {
            const Elem* next = i + 1 < el.list.size() ? &el.list[i + 1] : nullptr;
            if (next && next->kind == el_token && !next->silent && next->file == e.file && next->begin == e.end &&
                !mayJoin(textOf(r, e), textOf(r, *next))) {
                prefixNewlines = e.newlines;
                prefixFirst = e.first;
                prefix = std::string(textOf(r, e));
                break;
            }
            Placement p;
            flush(&p, nullptr);
            if (!out.open) out.start(lay.pendingIndent(), false);
            out.add(textOf(r, e), true, false);
            afterJunk = true;
            break;
        }
        case el_comment: {
            lay.commentRead();
            bool trailing = !e.first && e.newlines == 0 && (out.open || !held.empty());
            if (trailing && held.empty()) {
                // one blank before it stays one; more keep its column
                const std::string& t = *r.files[e.file].text;
                bool spaced = e.begin >= 2 && isBlankChar(t[e.begin - 1]) && isBlankChar(t[e.begin - 2]);
                if (spaced)
                    out.addTrailing(textOf(r, e), columnOf(e));
                else
                    out.add(textOf(r, e), true, false);
                break;
            }
            held.push_back({&e, lay.pendingIndent(), lay.currentIndent(), !trailing});
            heldFile = e.file;
            break;
        }
        case el_verbatim: {
            flush(nullptr, nullptr);
            bool ownLine = e.first || e.begin == lineStartOf(r.files[e.file], e.begin);
            if (ownLine) {
                out.finish();
                if (e.newlines >= 2 && !e.first && !out.out.empty()) out.out += '\n';
            }
            out.kept(textOf(r, e), ownLine);
            break;
        }
        }
    }
    flush(nullptr, nullptr);
    Laid laid;
    for (size_t f = 0; f < w.size(); ++f) {
        if (only >= 0 && static_cast<int>(f) != only) {
            laid.texts.emplace_back();
            laid.tooLong.push_back(false);
            continue;
        }
        const std::string& t = *r.files[f].text;
        w[f].close(std::string_view(t).substr(std::min<size_t>(el.readUntil[f], t.size())));
        laid.tooLong.push_back(w[f].tooLong);
        laid.texts.push_back(std::move(w[f].out));
    }
    return laid;
}

// ---------------------------------------------------------------------
// The check: both texts compile alike and read as the same symbols,
// comments and skipped characters.

std::string placeText(const Source& s, const std::string& text, size_t offset) {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    std::string name = s.name.empty() ? "<standard input>" : s.name;
    return name + ":" + std::to_string(line) + ":" + std::to_string(offset - lineStart + 1) + ": ";
}

// The first element where the two runs differ, or -1.
long firstDifference(const Run& a, const Elements& ea, const Run& b, const Elements& eb) {
    size_t n = std::min(ea.list.size(), eb.list.size());
    for (size_t i = 0; i < n; ++i) {
        const Elem& x = ea.list[i];
        const Elem& y = eb.list[i];
        if (x.kind != y.kind || x.file != y.file || x.symbol != y.symbol) return static_cast<long>(i);
        std::string_view tx = textOf(a, x), ty = textOf(b, y);
        if (tx != ty && (x.kind != el_token || !isWordSymbol(x.symbol) || spelling(x.symbol, tx) != spelling(y.symbol, ty)))
            return static_cast<long>(i);
    }
    return ea.list.size() == eb.list.size() ? -1 : static_cast<long>(n);
}

// The line ends each file had: CR LF where it was written with them, and
// none after the last line of an include file that had none there (that
// line runs on into the line after its directive).
void keepLineEnds(Laid& laid, const Run& r) {
    for (size_t i = 0; i < laid.texts.size(); ++i) {
        const std::string& t = *r.files[i].text;
        std::string& l = laid.texts[i];
        size_t nl = t.find('\n');
        if (nl != std::string::npos && nl > 0 && t[nl - 1] == '\r') {
            std::string crlf;
            crlf.reserve(l.size() + l.size() / 16);
            for (size_t k = 0; k < l.size(); ++k) {
                if (l[k] == '\n' && (k == 0 || l[k - 1] != '\r')) crlf += '\r';
                crlf += l[k];
            }
            l = std::move(crlf);
        }
        if (i > 0 && !t.empty() && t.back() != '\n' && !l.empty() && l.back() == '\n') {
            l.pop_back();
            if (!l.empty() && l.back() == '\r' && t.back() != '\r') l.pop_back();
        }
    }
}

} // namespace

std::string canonicalPath(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return buf;
    // no file (yet): the name made absolute as it is written
    if (!path.empty() && path[0] == '/') return path;
    if (getcwd(buf, sizeof buf)) return std::string(buf) + "/" + path;
    return path;
}

Outcome formatSource(const Source& source, const std::vector<std::string>& companions,
                     std::map<std::string, Outcome>* included) {
    Outcome o;
    size_t nul = source.text.find('\0');
    if (nul != std::string::npos) {
        o.message = placeText(source, source.text, nul) +
                    "a NUL character ends what the compiler reads of its line; left as it is";
        o.text = source.text;
        return o;
    }
    // the caller's text, read where it is
    Text original(std::shared_ptr<const std::string>{}, &source.text);
    std::string path = source.path.empty() ? "" : canonicalPath(source.path);
    Overrides none;
    for (const auto& inc : source.includes)
        none[canonicalPath(inc.first)] = Text(std::shared_ptr<const std::string>{}, &inc.second);
    Run a = compile(original, path, nullptr, "", none);
    // the first symbol tells a program from a fragment of one
    int only = -1;
    bool statements = false;
    Text wrapper;
    uint8_t first = invalid;
    for (const Event& e : a.events)
        if (e.kind == ev_token) {
            first = e.symbol;
            break;
        }
    if (first != invalid && first != progsy) {
        // declarations, or a statement part (a BEGIN also follows declarations)
        statements = first == beginsy || !declStarters.contains(static_cast<Symbol>(first));
        wrapper = std::make_shared<const std::string>(
            statements ? "PROGRAM F;\nBEGIN\n{$I " + fragmentName + "}\nEND.\n"
                       : "PROGRAM F;\n{$I " + fragmentName + "}\nBEGIN END.\n");
        a = compile(wrapper, "", original, path, none);
        only = 1;
        o.fragment = true;
    }
    auto fail = [&](size_t offset, const std::string& why) {
        o.message = placeText(source, source.text, offset) + why + "; left as it is";
        o.text = source.text;
        return o;
    };
    if (only == 1 && a.files.size() < 2) return fail(0, "cannot be read as a fragment of a program");
    int target = only >= 0 ? only : 0;
    if (a.unplaced) {
        if (a.unplacedFile == target) return fail(a.unplacedAt, "a string runs past its line");
        return fail(0, "a string runs past its line in an include file");
    }
    Elements ea = elementsOf(a);
    Laid laid = layOut(a, ea, only, statements);
    if (laid.tooLong[static_cast<size_t>(target)]) return fail(0, "a line would be longer than 239 characters");
    keepLineEnds(laid, a);
    // the include files being formatted with the program, laid out in its
    // context (as first read) and compiled with it
    Overrides inContext = none;
    std::set<std::string> taken;
    std::vector<size_t> contextFiles;
    bool includesChange = false;
    if (only < 0 && included) {
        for (size_t i = 1; i < a.files.size(); ++i) {
            const FileRead& f = a.files[i];
            if (f.path.empty() || taken.count(f.path) ||
                std::find(companions.begin(), companions.end(), f.path) == companions.end())
                continue;
            taken.insert(f.path);
            const std::string& t = laid.texts[i];
            includesChange = includesChange || t != *f.text;
            inContext[f.path] = std::make_shared<const std::string>(t);
            contextFiles.push_back(i);
        }
    }
    auto report = [&](const Outcome& main) {
        for (size_t i : contextFiles) {
            const FileRead& f = a.files[i];
            Outcome inc;
            inc.formatted = main.formatted;
            inc.text = main.formatted ? *inContext[f.path] : *f.text;
            inc.changedText = main.formatted && inc.text != *f.text;
            if (!main.formatted) {
                inc.message = f.name + ":1:1: formatted with " + (source.name.empty() ? "<standard input>" : source.name) +
                              ", which includes it: " + main.message;
                if (laid.tooLong[i]) inc.message = f.name + ":1:1: a line would be longer than 239 characters; left as it is";
            }
            (*included)[f.path] = inc;
        }
        return main;
    };
    for (size_t i : contextFiles)
        if (laid.tooLong[i]) return report(fail(0, "a line of an include file would be longer than 239 characters"));
    if (laid.texts[static_cast<size_t>(target)] == source.text && !includesChange) {
        // already formatted: the same text compiles alike
        o.formatted = true;
        o.text = std::move(laid.texts[static_cast<size_t>(target)]);
        return report(o);
    }
    Text formatted = std::make_shared<const std::string>(std::move(laid.texts[static_cast<size_t>(target)]));
    Run b = only >= 0 ? compile(wrapper, "", formatted, path, none) : compile(formatted, path, nullptr, "", inContext);
    if (a.status != b.status || a.errors != b.errors || a.fatal != b.fatal || a.object != b.object)
        return report(fail(0, "the formatted text compiles differently"));
    Elements eb = elementsOf(b);
    long d = firstDifference(a, ea, b, eb);
    if (d >= 0) {
        size_t at = static_cast<size_t>(d) < ea.list.size() ? ea.list[static_cast<size_t>(d)].begin : source.text.size();
        bool here = static_cast<size_t>(d) >= ea.list.size() || ea.list[static_cast<size_t>(d)].file == target;
        return report(fail(here ? at : 0, "the formatted text reads as other symbols or comments"));
    }
    if (b.unplaced) return report(fail(0, "a string of the formatted text runs past its line"));
    // and the new text is laid out as itself (a text that already was needs
    // no such check)
    Laid again = layOut(b, eb, only, statements);
    keepLineEnds(again, b);
    bool stable = again.texts[static_cast<size_t>(target)] == *formatted;
    for (size_t i : contextFiles) {
        // the first reading of each include file laid out in the context
        size_t k = i < b.files.size() ? i : 0;
        stable = stable && k > 0 && b.files[k].path == a.files[i].path && again.texts[k] == *inContext[a.files[i].path];
    }
    if (!stable) return report(fail(0, "the layout of the formatted text is not the same"));
    o.formatted = true;
    o.changedText = *formatted != source.text;
    o.text = std::move(again.texts[static_cast<size_t>(target)]);   // the same text, laid out again
    return report(o);
}

} // namespace pgmc::fmt
