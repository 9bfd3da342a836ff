#include "platform/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pgmc {

// Sixteen bytes at a time where both the data and the buffer have room for
// them (bytes past the line end are stored too, and later overwritten or
// left behind the line's NUL), byte by byte otherwise.
size_t copyLineRun(const char* data, size_t pos, size_t len, size_t readable, LineCopy& line) {
    const char* from = data + pos;
    char* to = line.buf + line.n;
    size_t most = std::min(len - pos, line.room - line.n);
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    size_t wide = std::min(readable - pos, line.bufSize - line.n);   // bytes that may be touched
    while (k < most && k + 16 <= wide) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), v);
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                    _mm_cmpeq_epi8(v, zero));
        unsigned special = static_cast<unsigned>(_mm_movemask_epi8(hits));
        size_t left = most - k;
        if (left < 16) special &= (1u << left) - 1;
        for (; special != 0; special &= special - 1) {   // line ends, CRs and NULs in turn
            unsigned at = static_cast<unsigned>(std::countr_zero(special));
            if (from[k + at] != '\0') return k + at + 1;
            if (line.nul == std::string::npos) line.nul = line.n + k + at;
        }
        k += 16;   // past most when the line's room ended in these 16
    }
#else
    (void)readable;
#endif
    for (; k < most; ++k) {
        char c = from[k];
        to[k] = c;
        if (c == '\0' && line.nul == std::string::npos) line.nul = line.n + k;
        if (c == '\n' || c == '\r') return k + 1;
    }
    return most;
}

// Copies whole runs up to the line end, or up to a CR to look behind it.
size_t MemoryTextIn::readLine(char* buf, int max) {
    size_t bufSize = max > 0 ? static_cast<size_t>(max) : 1;
    LineCopy line{buf, bufSize, bufSize - 1};
    while (line.n < line.room && pos < text.size()) {
        size_t take = copyLineRun(text.data(), pos, text.size(), text.size(), line);
        line.n += take;
        pos += take;
        char last = buf[line.n - 1];
        if (last == '\n') break;
        if (last == '\r' && pos < text.size() && text[pos] == '\n') --line.n;   // CR LF reads as LF
    }
    buf[line.n] = '\0';
    lastTextLength = std::min(line.n, line.nul);
    return line.n;
}

} // namespace pgmc
