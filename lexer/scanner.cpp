#include "lexer/scanner.h"

#include "base/errors.h"
#include "base/observer.h"
#include "base/reader.h"

#include <algorithm>
#include <climits>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

namespace pgmc {

Symbol sym;
char idName[nameWidth];
int32_t intValue;
float realValue;
char charValue;
char strText[maxStringLength + 1];
int strLength;

// The keyword code of a spelling held NUL-padded to 16 bytes, or ident.
Symbol paddedKeywordSymbol(const char* padded);

namespace {

struct Keyword {
    const char* spelling;
    Symbol code;
};

// in ascending order, for the binary search
const Keyword keywordTable[] = {
    {"AND", andsy},       {"ARRAY", arraysy},   {"BEGIN", beginsy},   {"CASE", casesy},
    {"CONST", constsy},   {"DIV", idiv},        {"DO", dosy},         {"DOWNTO", downtosy},
    {"ELSE", elsesy},     {"END", endsy},       {"EXTERN", externsy}, {"FOR", forsy},
    {"FUNCTION", functsy}, {"IF", ifsy},        {"MOD", imod},        {"NOT", notsy},
    {"OF", ofsy},         {"OR", orsy},         {"PROCEDURE", procsy}, {"PROGRAM", progsy},
    {"RECORD", recordsy}, {"REPEAT", repeatsy}, {"STRING", stringsy}, {"THEN", thensy},
    {"TO", tosy},         {"TYPE", typesy},     {"UNTIL", untilsy},   {"VAR", varsy},
    {"WHILE", whilesy},
};

int braceOrEnd(int from);

// Passes over blanks as advance() would, one at a time, but over those of
// the current piece at once.
void skipBlanks() {
    while (isBlank(curChar)) {
        int p = linePos;
        const int len = lineLen;
        while (isBlank(lineBuf[p])) ++p;   // the NUL at lineLen is no blank
        // a comment that ends on its line, while nobody watches, as
        // scanComment passes over it (the character after the "{" unseen),
        // and the blanks behind it
        while (lineBuf[p] == '{' && p + 2 < len && lineBuf[p + 1] != '$' && !compilerObserver) {
            int end = braceOrEnd(p + 2);
            if (lineBuf[end - 1] != '}') break;
            p = end;
            while (isBlank(lineBuf[p])) ++p;
        }
        if (p < len) {
            moveWithinPiece(p + 1);
            return;
        }
        if (linePos < len) moveWithinPiece(len);
        nextChar();
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool mayBeKeyword(char first, int length);

// advance() with the reader's place held in locals, for the identifier
// loop: the place is handed back through moveWithinPiece when the piece is
// used up and by done(), so the loop does not store and reload curChar and
// linePos for each character; c is always lineBuf[pos - 1].
struct Cursor {
    char c = curChar;
    int pos = linePos;
    int len = lineLen;

    void next() {
        if (pos < len) {
            c = lineBuf[pos++];
            return;
        }
        done();
        nextChar();
        c = curChar;
        pos = linePos;
        len = lineLen;
    }
    void done() const {
        moveWithinPiece(pos);
    }
};

// The name is gathered NUL-padded in two words and stored in idName as a
// whole.
void scanIdentifier() {
    keepLookAhead(kp_identifierBegin);
    uint64_t first = 0, second = 0;   // bytes 0 to 7 and 8 to 15 in memory order
    int n = 0;
    Cursor at;
    while (isLetter(at.c) || isDigit(at.c) || at.c == '_') {
        if (at.c != '_' && n < significantLength) {
            char c = at.c;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            uint64_t b = static_cast<unsigned char>(c);
            (n < 8 ? first : second) |= b << nameByteShift(n);
            ++n;
        }
        at.next();
    }
    at.done();
    keepLookAhead(kp_identifierEnd);
    memcpy(idName, &first, 8);
    memcpy(idName + 8, &second, 8);
    sym = mayBeKeyword(idName[0], n) ? paddedKeywordSymbol(idName) : ident;
}

// The significant digits of a real literal, held in fixed room: more than
// the longest decimal expansion of a point halfway between two neighbouring
// single-precision numbers (about 112 digits), so that the digits past them
// can change the rounding only through whether any of them is non-zero.
const int realDigitsKept = 300;

struct RealDigits {
    char kept[realDigitsKept];   // the first significant digits
    int count = 0;
    bool nonZeroDropped = false;   // a digit past the kept ones is not 0
    int64_t point = 0;             // the value is 0.kept x 10^point, before the exponent

    void add(char d, bool integerPart) {
        if (count == 0 && d == '0') {
            if (!integerPart) --point;   // a leading zero behind the point
            return;
        }
        if (integerPart) ++point;
        if (count < realDigitsKept)
            kept[count++] = d;
        else if (d != '0')
            nonZeroDropped = true;
    }

    // Correctly rounded: the kept digits, then a 1 standing for the non-zero
    // digits dropped, with the exponent clamped far outside the range of a
    // single-precision number.
    float value(int64_t exponent) const {
        if (count == 0) return 0.0f;
        const int64_t bound = 1000000;
        int64_t e = std::clamp<int64_t>(point + exponent, -bound, bound);
        char text[realDigitsKept + 32] = "0.";
        int n = 2;
        memcpy(text + n, kept, static_cast<size_t>(count));
        n += count;
        if (nonZeroDropped) text[n++] = '1';
        snprintf(text + n, sizeof text - static_cast<size_t>(n), "e%lld", static_cast<long long>(e));
        return strtof(text, nullptr);
    }
};

// Integer values are accumulated modulo 2^32 while the digits are read, and
// a real keeps what decides its rounding: the value comes from the whole
// text whatever its length, in fixed memory.
[[gnu::noinline]] void scanNumberInFull() {
    intValue = 0;
    realValue = 0.0f;
    sym = longcon;
    RealDigits real;
    uint32_t value = 0;
    bool singleZero = curChar == '0';   // the digits before any "x" are just "0"
    bool first = true;
    while (isDigit(curChar)) {
        if (!first) singleZero = false;
        first = false;
        real.add(curChar, true);
        value = value * 10u + static_cast<uint32_t>(curChar - '0');
        advance();
    }
    bool hex = false;
    if ((curChar == 'x' || curChar == 'X') && singleZero) {
        hex = true;
        value = 0;
        advance();
        while (isHexDigit(curChar)) {
            value = value * 16u + static_cast<uint32_t>(hexValue(curChar));
            advance();
        }
    }
    if (!hex && curChar == '.') {
        advance();
        if (curChar == '.') {
            curChar = ':';   // a range: the next symbol starts from this colon
            numberBeforeRange = true;
        } else {
            sym = realcon;
            while (isDigit(curChar)) {
                real.add(curChar, false);
                advance();
            }
        }
    }
    int64_t exponent = 0;   // held below a bound that no exponent of a real comes near
    if (!hex && (curChar == 'E' || curChar == 'e')) {
        sym = realcon;
        advance();
        bool negative = false;
        if (curChar == '+') {
            advance();
        } else if (curChar == '-') {
            negative = true;
            advance();
        }
        while (isDigit(curChar)) {
            if (exponent < 100000000) exponent = exponent * 10 + (curChar - '0');
            advance();
        }
        if (negative) exponent = -exponent;
    }
    if (sym == longcon) {
        int32_t s = static_cast<int32_t>(value);
        intValue = s;
        // |INT32_MIN| stays negative in 32-bit arithmetic and counts as small
        if (s == INT32_MIN || (s >= -32767 && s <= 32767)) sym = intcon;
    } else {
        realValue = real.value(exponent);
    }
}

// The number at hand. A run of decimal digits that ends within the piece,
// before a character that cannot continue a number, is read here in place;
// any other number (a real, a hexadecimal one, a range's bound, one cut by
// the piece's end) is read from its first digit by scanNumberInFull.
void scanNumber() {
    int p = linePos;   // curChar, the first digit, is lineBuf[linePos - 1]
    const int len = lineLen;
    uint32_t value = static_cast<uint32_t>(curChar - '0');
    while (p < len && isDigit(lineBuf[p])) value = value * 10u + static_cast<uint32_t>(lineBuf[p++] - '0');
    if (p >= len) {
        scanNumberInFull();
        return;
    }
    switch (lineBuf[p]) {
    case '.': case 'x': case 'X': case 'E': case 'e':
        scanNumberInFull();
        return;
    default: break;
    }
    moveWithinPiece(p + 1);
    int32_t v = static_cast<int32_t>(value);
    intValue = v;
    realValue = 0.0f;
    // |INT32_MIN| stays negative in 32-bit arithmetic and counts as small
    sym = v == INT32_MIN || (v >= -32767 && v <= 32767) ? intcon : longcon;
}

void scanString() {
    int n = 0;
    bool tooLong = false;
    for (;;) {
        advance();
        if (endOfInputReported()) break;   // unclosed at the end of input: taken as closed
        // the string ran past its line: the first character of a line is
        // reported, never kept, and a doubled quote there stands for nothing
        bool midLine = linePos != 1;
        if (!midLine) {
            reportError(errStringLine);
        } else if (curChar != '\'') {
            if (n < maxStringLength) {
                strText[n++] = curChar;
            } else if (!tooLong) {
                tooLong = true;
                reportError(errRestriction);
            }
        }
        if (curChar == '\'') {
            advance();
            if (curChar != '\'') break;   // closed; the closing quote is not kept
            // a doubled quote stands for one
            if (midLine) {
                if (n < maxStringLength) {
                    strText[n++] = '\'';
                } else if (!tooLong) {
                    tooLong = true;
                    reportError(errRestriction);
                }
            }
        }
    }
    strText[n] = '\0';
    strLength = n;
    if (n == 1) {
        sym = charcon;
        charValue = strText[0];
    } else {
        sym = stringcon;
    }
}

// One character; false when the read reported the end of input (error 57),
// which ends an unclosed comment or directive as if it were closed.
bool readInComment() {
    advance();
    return !endOfInputReported();
}

// One past the first "}" of the piece from index `from` (at most lineLen),
// or lineLen when there is none; sixteen characters at a time, up to the
// NUL at lineLen (what lies behind it is not looked at).
int braceOrEnd(int from) {
    int k = from;
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi8('}'), zero = _mm_setzero_si128();
    static_assert(lineBufSlack >= 16);   // a load from lineLen - 1 stays in lineBuf
    for (;; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineBuf + k));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, brace), _mm_cmpeq_epi8(v, zero));
        if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hits))) {
            k += std::countr_zero(m);
            break;
        }
    }
#else
    while (lineBuf[k] != '}' && lineBuf[k] != '\0') ++k;
#endif
    return lineBuf[k] == '}' ? k + 1 : lineLen;
}

// An include directive's file name, gathered in fixed room: up to the
// longest path the system can open (PATH_MAX counts the NUL); a longer name
// names a file that cannot be opened.
struct IncludeName {
    static const int room = PATH_MAX - 1;
    char text[PATH_MAX];
    int length = 0;
    bool tooLong = false;
    SourcePosition begin;   // of the first character
    long columns = 0;       // from the first character to the last, blanks among them

    void add(char c) {
        SourcePosition at = lookAheadPosition();
        if (length == 0 && !tooLong) begin = at;
        columns = at.sameLine(begin) ? at.column() - begin.column() + 1 : columns;
        if (length < room)
            text[length++] = c;
        else
            tooLong = true;
    }
};

// Reads characters until "}"; the character at hand is not looked at, so
// "{}" does not close itself. Adds what it reads before the "}", blanks
// excepted, to name.
bool readToBrace(IncludeName* name) {
    do {
        if (!name && linePos < lineLen) {
            // the characters up to the "}" or the end of the line at once
            moveWithinPiece(braceOrEnd(linePos));
            continue;
        }
        if (!readInComment()) return false;
        if (name && curChar != '}' && curChar != ' ') name->add(curChar);
    } while (curChar != '}');
    return true;
}

void scanComment();
void scanDirective();

// Blanks and comments, as nextSymbol would pass over them one by one.
void skipBlanksAndComments() {
    for (;;) {
        if (curChar == '{') {
            if (compilerObserver) noteCommentStart();
            scanComment();
            if (compilerObserver) commentDone();
        }
        else if (isBlank(curChar))
            skipBlanks();
        else
            return;
    }
}

void scanComment() {
    // a comment that ends on its line, at once: the character after the
    // "{" is passed over unseen, as readToBrace leaves the one at hand
    if (linePos + 1 < lineLen && lineBuf[linePos] != '$') {
        int end = braceOrEnd(linePos + 1);
        if (lineBuf[end - 1] == '}') {
            moveWithinPiece(end);
            advance();
            return;
        }
    }
    if (!readInComment()) return;
    if (curChar != '$') {
        if (readToBrace(nullptr)) advance();
        return;
    }
    scanDirective();
}

// A "{$" directive, after its "$": the include name's room (PATH_MAX
// characters) is taken only here, so that the frame of the comment scan that
// every comment runs through stays small.
[[gnu::noinline]] void scanDirective() {
    if (!readInComment()) return;   // the directive letter
    bool include = curChar == 'I';
    IncludeName name;
    if (!readToBrace(include ? &name : nullptr)) return;
    if (include) {
        IncludeResult opened = name.tooLong ? inc_missing
                                            : openInclude(std::string(name.text, static_cast<size_t>(name.length)));
        switch (opened) {
        case inc_opened: break;
        case inc_missing: reportErrorAt(errIncludeNotFound, name.begin, name.columns); break;
        case inc_cycle: reportErrorAt(errRestriction, name.begin, name.columns); break;
        }
    }
    advance();
}

} // namespace

namespace {

// A spelling of at most 15 characters as two words: its bytes NUL-padded to
// 16, the first byte highest, so that the words order as the spellings do.
struct SpellingKey {
    uint64_t first, second;
    bool operator==(const SpellingKey& o) const = default;
};

// A spelling of at most 15 characters, NUL-padded to 16 bytes.
SpellingKey paddedKey(const char* padded) {
    uint64_t first, second;
    memcpy(&first, padded, 8);
    memcpy(&second, padded + 8, 8);
    if constexpr (std::endian::native == std::endian::little) {
        first = __builtin_bswap64(first);
        second = __builtin_bswap64(second);
    }
    return SpellingKey{first, second};
}

SpellingKey spellingKey(const char* text, size_t n) {
    char padded[nameWidth] = {};
    memcpy(padded, text, n);
    return paddedKey(padded);
}

const int keywordCount = sizeof keywordTable / sizeof keywordTable[0];
const int keySlots = 32;   // the keywords and, after them, keys above every spelling
static_assert(keywordCount <= keySlots);

// a before b as their spellings order
bool keyBefore(const SpellingKey& a, const SpellingKey& b) {
    return (a.first < b.first) | ((a.first == b.first) & (a.second < b.second));
}

struct KeywordKeys {
    SpellingKey key[keySlots];
    uint16_t lengths[26] = {};   // by first letter: bit n set when a keyword has n letters
    KeywordKeys() {
        for (int i = 0; i < keySlots; ++i)
            key[i] = i < keywordCount
                         ? spellingKey(keywordTable[i].spelling, strlen(keywordTable[i].spelling))
                         : SpellingKey{~uint64_t{0}, ~uint64_t{0}};
        for (const Keyword& k : keywordTable)
            lengths[k.spelling[0] - 'A'] |= static_cast<uint16_t>(1u << strlen(k.spelling));
    }
};

const KeywordKeys keywordKeys;

// Whether some keyword has this first letter and this length: most names
// are told apart from every keyword at once, without the search.
bool mayBeKeyword(char first, int length) {
    return first >= 'A' && first <= 'Z' && (keywordKeys.lengths[first - 'A'] >> length & 1) != 0;
}

} // namespace

// A binary search whose steps choose without branching, so that no step
// waits for a guess about the spelling to be undone.
Symbol paddedKeywordSymbol(const char* padded) {
    SpellingKey k = paddedKey(padded);
    int base = 0;
    for (int half = keySlots / 2; half > 0; half /= 2)
        base = keyBefore(keywordKeys.key[base + half - 1], k) ? base + half : base;
    return base < keywordCount && keywordKeys.key[base] == k ? keywordTable[base].code : ident;
}

Symbol keywordSymbol(const char* spelling) {
    size_t n = strnlen(spelling, 10);
    if (n > 9) return ident;   // no keyword is longer
    char padded[nameWidth] = {};
    memcpy(padded, spelling, n);
    return paddedKeywordSymbol(padded);
}

std::string keptName(std::string_view spelling) {
    if (spelling.empty() || !isLetter(spelling[0])) return "";
    std::string name;
    for (char c : spelling) {
        if (!isLetter(c) && !isDigit(c) && c != '_') return "";
        if (c == '_' || name.size() >= significantLength) continue;
        name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
}

const std::vector<std::string>& reservedWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        for (const Keyword& k : keywordTable) w.push_back(k.spelling);
        return w;
    }();
    return words;
}

void resetScanner() {
    sym = invalid;
    resetSymbolReports();
    memset(idName, 0, sizeof idName);
    intValue = 0;
    realValue = 0.0f;
    charValue = '\0';
    strText[0] = '\0';
    strLength = 0;
}

namespace {

void scanSymbol() {
    symStart = linePos;
    keepLookAhead(kp_symbolLead);
    keepLookAhead(kp_symbolBegin);
    for (;;) {
        char c = curChar;
        if (isDigit(c)) {
            scanNumber();
            return;
        }
        if (isLetter(c)) {
            scanIdentifier();
            return;
        }
        switch (c) {
        case '\0': sym = invalid; return;   // the end of input

        case '\'': scanString(); return;
        case '(': sym = lparen; break;
        case ')': sym = rparen; break;
        case '*': sym = mpy; break;
        case '+': sym = plus; break;
        case ',': sym = comma; break;
        case '-': sym = minus; break;
        case '/': sym = rdiv; break;
        case ';': sym = semicolon; break;
        case '=': sym = eql; break;
        case '[': sym = lbrack; break;
        case ']': sym = rbrack; break;
        case '%': sym = imod; break;
        case '.':
            advance();
            if (curChar == '.') {
                sym = colon;
                advance();
            } else {
                sym = period;
            }
            return;
        case ':':
            advance();
            if (curChar == '=') {
                sym = assignsy;
                advance();
            } else {
                sym = colon;
            }
            return;
        case '<':
            advance();
            if (curChar == '=') {
                sym = leq;
                advance();
            } else if (curChar == '>') {
                sym = neq;
                advance();
            } else {
                sym = lss;
            }
            return;
        case '>':
            advance();
            if (curChar == '=') {
                sym = geq;
                advance();
            } else {
                sym = gtr;
            }
            return;
        PGMC_BLANK_CASES:
        case '{':
            skipBlanksAndComments();
            keepLookAhead(kp_symbolBegin);
            continue;
        default:
            advance();   // an unknown character is skipped silently
            keepLookAhead(kp_symbolBegin);
            continue;
        }
        advance();
        return;
    }
}

} // namespace

void nextSymbol() {
    scanSymbol();
    if (compilerObserver) reportSymbol(sym);
}

} // namespace pgmc
