#include "platform/memory.h"

#include <algorithm>
#include <cstring>

namespace pgmc {

size_t copyLineRun(const char* data, size_t pos, size_t len, size_t crAt, char* buf, size_t n,
                   size_t room) {
    const char* start = data + pos;
    size_t take = std::min(len - pos, room - n);
    if (crAt < pos + take) take = crAt - pos + 1;
    if (const void* nl = memchr(start, '\n', take))
        take = static_cast<size_t>(static_cast<const char*>(nl) - start) + 1;
    memcpy(buf + n, start, take);
    return take;
}

// Copies whole runs up to the line end, or up to a CR to look behind it.
size_t MemoryTextIn::readLine(char* buf, int max) {
    size_t room = max > 0 ? static_cast<size_t>(max - 1) : 0, n = 0;
    while (n < room && pos < text.size()) {
        if (!crKnown || crAt < pos) {
            size_t cr = text.find('\r', pos);
            crAt = cr == std::string_view::npos ? text.size() : cr;
            crKnown = true;
        }
        size_t take = copyLineRun(text.data(), pos, text.size(), crAt, buf, n, room);
        n += take;
        pos += take;
        if (buf[n - 1] == '\n') break;
        if (buf[n - 1] == '\r' && pos < text.size() && text[pos] == '\n') --n;   // CR LF reads as LF
    }
    buf[n] = '\0';
    return n;
}

} // namespace pgmc
