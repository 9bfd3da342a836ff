#include "platform/memory.h"

#include "platform/linecopy.h"

#include <algorithm>

namespace pgmc {

// Copies whole runs up to the line end, or up to a CR to look behind it.
size_t MemoryTextIn::readLine(char* buf, int max) {
    size_t bufSize = max > 0 ? static_cast<size_t>(max) : 1;
    if (pos < text.size()) {
        size_t left = text.size() - pos;
        if (size_t n = copyPlainLine(text.data() + pos, left, left, buf, bufSize - 1)) {
            pos += n;
            lastTextLength = n;
            return n;
        }
    }
    size_t start = pos;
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
    runEnd = pos;
    runBytes = pos - start;
    return line.n;
}

} // namespace pgmc
