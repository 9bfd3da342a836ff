#include "lexer/scanner.h"

#include "driver/errors.h"
#include "driver/observer.h"
#include "driver/reader.h"
#include "symtab/tables.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pgmc {

Symbol sym;
char idName[idNameSize];
int32_t intValue;
float realValue;
char charValue;
char strText[maxStringLength + 1];
int strLength;
int16_t symStart;
int32_t symStartPiece;
long symStartBase;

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

// nextChar, without the call while the current line lasts
inline void advance() {
    if (linePos < lineLen) {
        curChar = lineBuf[linePos];
        ++linePos;
    } else {
        nextChar();
    }
}

bool isBlank(char c);

// Passes over blanks as advance() would, one at a time, but over those of
// the current line at once.
void skipBlanks() {
    while (isBlank(curChar)) {
        int16_t p = linePos;
        const int16_t len = lineLen;
        while (p < len && isBlank(lineBuf[p])) ++p;
        if (p < len) {
            curChar = lineBuf[p];
            linePos = static_cast<int16_t>(p + 1);
            return;
        }
        if (linePos < len) {
            curChar = lineBuf[len - 1];
            linePos = len;
        }
        nextChar();
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool mayBeKeyword(char first, int length);

// The reader's place held in locals while a loop of the scanner reads
// characters as advance() does: curChar and linePos are written back when
// a line is used up and by done(), so the loop does not store and reload
// them for each character.
struct Cursor {
    char c = curChar;
    int16_t pos = linePos;
    int16_t len = lineLen;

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
        curChar = c;
        linePos = pos;
    }
};

// The name is gathered NUL-padded in two words and stored in idName as a
// whole.
void scanIdentifier() {
    if (compilerObserver) noteIdentifierStart();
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
    memcpy(idName, &first, 8);
    memcpy(idName + 8, &second, 8);
    sym = mayBeKeyword(idName[0], n) ? paddedKeywordSymbol(idName) : ident;
}

// Integer values are accumulated modulo 2^32 while the digits are read, so
// the value comes from the whole text whatever its length.
void scanNumber() {
    intValue = 0;
    realValue = 0.0f;
    sym = longcon;
    std::string text;
    uint32_t value = 0;
    int digits = 0;
    while (isDigit(curChar)) {
        text += curChar;
        value = value * 10u + static_cast<uint32_t>(curChar - '0');
        ++digits;
        advance();
    }
    bool hex = false;
    if ((curChar == 'x' || curChar == 'X') && text == "0") {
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
        } else {
            sym = realcon;
            text += '.';
            while (isDigit(curChar)) {
                text += curChar;
                advance();
            }
        }
    }
    if (!hex && (curChar == 'E' || curChar == 'e')) {
        text += curChar;
        sym = realcon;
        advance();
        if (curChar == '+') {
            advance();
        } else if (curChar == '-') {
            text += curChar;
            advance();
        }
        while (isDigit(curChar)) {
            text += curChar;
            advance();
        }
    }
    if (sym == longcon) {
        int32_t s = static_cast<int32_t>(value);
        intValue = s;
        // |INT32_MIN| stays negative in 32-bit arithmetic and counts as small
        if (s == INT32_MIN || (s >= -32767 && s <= 32767)) sym = intcon;
    } else {
        realValue = strtof(text.c_str(), nullptr);
    }
}

void scanString() {
    int n = 0;
    bool tooLong = false;
    for (;;) {
        long reportsBefore = endOfInputReports;
        advance();
        bool atEnd = endOfInputReports != reportsBefore;
        if (atEnd) break;   // unclosed at the end of input: taken as closed
        bool stored = false;
        if (linePos == 1) {
            reportError(55);
        } else if (curChar != '\'') {
            if (n < maxStringLength) {
                strText[n++] = curChar;
            } else if (!tooLong) {
                tooLong = true;
                reportError(58);
            }
            stored = true;
        } else {
            stored = true;
        }
        if (curChar == '\'') {
            advance();
            if (curChar != '\'') break;   // closed; the closing quote is not kept
            // a doubled quote stands for one
            if (stored) {
                if (n < maxStringLength) {
                    strText[n++] = '\'';
                } else if (!tooLong) {
                    tooLong = true;
                    reportError(58);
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
    long reportsBefore = endOfInputReports;
    advance();
    return endOfInputReports == reportsBefore;
}

// One past the first "}" of lineBuf[from, to), or to when there is none;
// sixteen characters at a time where lineBuf holds them (the characters
// from `to` on are not looked at).
int braceOrEnd(int from, int to) {
    int k = from;
#if defined(__SSE2__)
    const __m128i brace = _mm_set1_epi8('}');
    for (; k < to && k + 16 <= lineBufSize; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineBuf + k));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, brace)));
        if (to - k < 16) hits &= (1u << (to - k)) - 1;
        if (hits) return k + std::countr_zero(hits) + 1;
    }
#endif
    for (; k < to; ++k)
        if (lineBuf[k] == '}') return k + 1;
    return to;
}

// Reads characters until "}"; the character at hand is not looked at, so
// "{}" does not close itself. Appends what it reads before the "}", blanks
// excepted, to name.
bool readToBrace(std::string* name) {
    do {
        if (!name && linePos < lineLen) {
            // the characters up to the "}" or the end of the line at once
            linePos = static_cast<int16_t>(braceOrEnd(linePos, lineLen));
            curChar = lineBuf[linePos - 1];
            continue;
        }
        if (!readInComment()) return false;
        if (name && curChar != '}' && curChar != ' ') *name += curChar;
    } while (curChar != '}');
    return true;
}

void scanComment();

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
        int end = braceOrEnd(linePos + 1, lineLen);
        if (lineBuf[end - 1] == '}') {
            linePos = static_cast<int16_t>(end);
            curChar = '}';
            advance();
            return;
        }
    }
    if (!readInComment()) return;
    if (curChar != '$') {
        if (readToBrace(nullptr)) advance();
        return;
    }
    if (!readInComment()) return;   // the directive letter
    bool include = curChar == 'I';
    std::string name;
    if (!readToBrace(include ? &name : nullptr)) return;
    if (include) {
        switch (openInclude(name)) {
        case inc_opened: break;
        case inc_missing: reportError(59); break;
        case inc_cycle: reportError(58); break;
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
    char padded[16] = {};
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
    char padded[16] = {};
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
    memset(idName, 0, sizeof idName);
    intValue = 0;
    realValue = 0.0f;
    charValue = '\0';
    strText[0] = '\0';
    strLength = 0;
    symStart = 0;
    symStartPiece = 0;
    symStartBase = 0;
}

namespace {

void scanSymbol() {
    symStart = linePos;
    symStartPiece = lineNo;
    symStartBase = pieceColumnBase;
    for (;;) {
        if (compilerObserver) noteSymbolStart();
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
        case '\0': sym = invalid; return;
        case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        case '{':
            skipBlanksAndComments();
            continue;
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
        default:
            advance();   // an unknown character is skipped silently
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
