/*
 * Writes four symbol tables as text to the listing. Each dump prints a heading and then one row
 * per entry, sending every line through listPrintf to listFile, which has to be set beforehand.
 * The tables are only read, so the dumps can be called in any order.
 */
#include "driver/dump.h"

#include "base/console.h"
#include "base/reader.h"
#include "symtab/tables.h"

#include <cstdarg>

namespace pgmc {

namespace {

void listPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void listPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    formatTo([](const char* text, size_t n) { listFile->write(text, n); }, fmt, args);
    va_end(args);
}

// 16-bit fields are shown signed
int s16(uint16_t v) { return static_cast<int16_t>(v); }

} // namespace

void dumpArrayTable() {
    listPrintf("array table\n");
    listPrintf(" #   idx type   el type   el ref   low   high   el size   total size\n");
    for (int i = 0; i < arrayCount; ++i) {
        const ArrayEntry& a = arrayTable[i];
        listPrintf("%2d  %2d  %2d  %2d  %3d  %3d  %2d  %2d\n", i, a.indexType, a.elType,
                   s16(a.elRef), a.low, a.high, s16(a.elSize), s16(a.totalSize));
    }
}

void dumpBlockTable() {
    listPrintf("btbl\n");
    for (int i = 0; i < blockCount; ++i) {
        const BlockEntry& b = btbl[i];
        listPrintf("%2d  %3d  %3d  %2d  %2d\n", i, s16(b.lastId), s16(b.lastParam),
                   s16(b.paramSize), s16(b.varSize));
    }
}

// Both ends are included; when last is below first, only the heading is printed.
void dumpIdTable(int first, int last) {
    listPrintf("idtbl\n");
    for (int i = first; i <= last; ++i) {
        const IdEntry& e = idtbl[i];
        // significantLength is both width and precision here: shorter names are padded and longer
        // ones cut, so the columns after the name stay aligned.
        listPrintf("%3d %-*.*s %3d %2d %3d %2d %d %d %5d\n", i, significantLength, significantLength, e.name,
                   e.prev, e.kind, e.type, s16(e.typeRef), e.storage, e.level, s16(e.address));
    }
}

void dumpStringTable() {
    listPrintf("string table\n");
    for (int i = 0; i < stringCount; ++i) {
        const StringEntry& s = stringTable[i];
        // Through s16 a stored 65535 prints as -1.
        listPrintf("%2d  %2d  %3d\n", i, s.indexType, s16(s.size));
    }
}

} // namespace pgmc
