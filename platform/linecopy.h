// The copy of a line's run that the readers of text files share, inline
// in their line loops.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pgmc {

// One line being copied by a reader into the caller's buffer: buf holds
// bufSize bytes, of which the line may take room; n are stored so far; nul
// is the index of the first NUL stored, npos while there is none.
struct LineCopy {
    char* buf;
    size_t bufSize;
    size_t room;
    size_t n = 0;
    size_t nul = std::string::npos;
};

// Copies the next run of a line from data[pos, len) to line.buf + line.n,
// at most line.room - line.n bytes: up to and including the first line end
// or CR (the caller looks behind a CR). The data may be read up to
// data[readable - 1] (readable >= len), beyond what is copied. Returns the
// number of bytes copied, and notes the first NUL in line.nul; the readers
// of text files share it.
//
// Sixteen bytes at a time where both the data and the buffer have room for
// them (bytes past the line end are stored too, and later overwritten or
// left behind the line's NUL), byte by byte otherwise.
inline size_t copyLineRun(const char* data, size_t pos, size_t len, size_t readable, LineCopy& line) {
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

// The common case at once: a line of plain characters whose line end lies
// within the first `avail` bytes at `from` and within `room` (the buffer `to`
// holds room + 1 bytes). Copies it with its line end, terminates it with
// NUL and returns its length; returns 0, leaving the copy to copyLineRun,
// for any other line (a CR or NUL before the line end, no line end within
// reach). `readable` bytes may be read at `from`.
inline size_t copyPlainLine(const char* from, size_t avail, size_t readable, char* to, size_t room) {
#if defined(__SSE2__)
    const size_t most = std::min(avail, room);
    // the characters up to CR at once (NUL, tab, LF, VT, FF, CR among them);
    // of those only LF ends a plain line, and a tab, VT or FF lets it go on
    const __m128i cr = _mm_set1_epi8('\r');
    for (size_t k = 0; k + 16 <= readable && k + 16 <= room + 1; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), v);
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, cr), v);
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(low)); m != 0; m &= m - 1) {
            size_t at = k + static_cast<size_t>(std::countr_zero(m));
            if (at >= most) return 0;
            char c = from[at];
            if (c == '\n') {
                to[at + 1] = '\0';
                return at + 1;
            }
            if (c == '\r' || c == '\0') return 0;
        }
        if (k + 16 >= most) return 0;
    }
#else
    (void)from, (void)avail, (void)readable, (void)to, (void)room;
#endif
    return 0;
}

} // namespace pgmc
