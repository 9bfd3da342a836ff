#include "symtab/tables.h"

#include "base/errors.h"
#include "base/observer.h"
#include "lexer/scanner.h"

#include <cstring>

namespace pgmc {

const uint16_t typeSize[typeCodeCount] = {0, 2, 4, 1, 1, 0, 0, 0, 0, 1, 4, 4};

const char* typeCodeName(uint8_t type) {
#define PGMC_TYPE_CODE(name, number) #name,
    static const char* const names[] = {PGMC_TYPE_CODES(PGMC_TYPE_CODE)};
#undef PGMC_TYPE_CODE
    static_assert(sizeof names / sizeof names[0] == typeCodeCount && ty_long == typeCodeCount - 1);
    return type < typeCodeCount ? names[type] : nullptr;
}

IdEntry idtbl[maxIds];
BlockEntry btbl[maxBlocks];
ArrayEntry arrayTable[maxArrays];
StringEntry stringTable[maxStrings];
int16_t display[maxLevel + 1];

int16_t idTop;
int16_t blockCount;
int16_t arrayCount;
int16_t stringCount;
void (*entryMade)(int entry);

namespace {

// A name as it is stored: its first significantLength characters padded
// with NUL to all nameWidth bytes (the standard identifiers' too: their
// entries are cleared before they are written), so two names are equal
// exactly when their two words are.
struct NameKey {
    uint64_t lo;   // bytes 0 to 7
    uint64_t hi;   // bytes 8 to 15
};

// The words are gathered in registers, character by character: a name
// just stored by the scanner is then read without waiting for its stores.
NameKey nameKey(const char* name) {
    NameKey k{0, 0};
    for (int i = 0; i < significantLength && name[i] != '\0'; ++i) {
        uint64_t b = static_cast<unsigned char>(name[i]);
        (i < 8 ? k.lo : k.hi) |= b << nameByteShift(i);
    }
    return k;
}

void storeName(char* dest, const NameKey& k) {
    memcpy(dest, &k.lo, 8);
    memcpy(dest + 8, &k.hi, 8);
}

bool sameName(const IdEntry& e, const NameKey& k) {
    uint64_t lo, hi;
    memcpy(&lo, e.name, 8);
    if (lo != k.lo) return false;
    memcpy(&hi, e.name + 8, 8);
    return hi == k.hi;
}

// Walks a block's chain from its newest entry; the sentinel in entry 0
// holds the wanted name, so every walk ends there at the latest. Each step
// is one name comparison and one link.
//
// The names of a block are mostly entered one after the other, so a link
// mostly leads to the entry just below. Along such a run the walk counts
// down while each link confirms it: the processor reads the next names
// while the links are still on their way, instead of waiting for each link
// before the next comparison. The entries visited, and their order, are
// those of the chain. (Written in plain C++ the loop measured the same as
// with the link comparison hidden from the compiler in an asm: within
// 3% either way on the benchmark's BIGCODE and PROCS programs, with the
// same instruction counts.) The run is walked two entries a step, which
// saves a step's counting for every other entry; the entry below the first
// of a step exists, as the sentinel, the one entry without one below it,
// always ends the walk by its name.
int searchBlock(int block, const NameKey& name) {
    int i = btbl[block].lastId;
    for (;;) {
        const IdEntry* e = &idtbl[i];
        int below = i - 1;
        while (e->prev == below) {
            if (sameName(*e, name)) [[unlikely]]
                return below + 1;
            const IdEntry* next = e - 1;
            if (next->prev != below - 1) {
                e = next;
                --below;
                break;
            }
            if (sameName(*next, name)) [[unlikely]]
                return below;
            e -= 2;
            below -= 2;
        }
        if (sameName(*e, name)) return below + 1;
        i = e->prev;
    }
}

} // namespace

void resetTables() {
    memset(idtbl, 0, sizeof idtbl);
    memset(btbl, 0, sizeof btbl);
    memset(arrayTable, 0, sizeof arrayTable);
    memset(stringTable, 0, sizeof stringTable);
    memset(display, 0, sizeof display);
    idTop = -1;
    blockCount = mainBlock;   // the next block entered is the main block
    arrayCount = 0;
    stringCount = 0;
    entryMade = nullptr;
}

int enterArray(uint8_t indexType, int16_t low, int16_t high) {
    if (low > high) reportError(errBoundsReversed);
    if (arrayCount == maxArrays) fatalTableFull(tb_arrays);
    ArrayEntry& a = arrayTable[arrayCount];
    a.indexType = indexType;
    a.low = low;
    a.high = high;
    return arrayCount++;
}

int enterString(uint8_t indexType, int16_t length) {
    if (length < 1 || length > maxStringLength) reportError(errBoundsReversed);
    if (stringCount == maxStrings) fatalTableFull(tb_arrays);
    StringEntry& s = stringTable[stringCount];
    s.indexType = indexType;
    s.size = static_cast<uint16_t>(length + 1);
    return stringCount++;
}

void enterBlock() {
    if (blockCount == maxBlocks) fatalTableFull(tb_procedures);
    btbl[blockCount].lastId = 0;
    btbl[blockCount].lastParam = 0;
    ++blockCount;
}

int enterId(const char* name, uint8_t kind, int level) {
    if (idTop == maxIds - 1) fatalTableFull(tb_identifier);
    NameKey wanted = nameKey(name);
    storeName(idtbl[0].name, wanted);
    int b = display[level];
    int h = btbl[b].lastId;
    if (searchBlock(b, wanted) != 0) {
        reportError(errDeclaredTwice);
        return 0;
    }
    ++idTop;
    IdEntry& e = idtbl[idTop];
    storeName(e.name, wanted);
    if (entryMade) entryMade(idTop);
    e.prev = static_cast<int16_t>(h);
    e.kind = kind;
    e.type = ty_none;
    e.typeRef = 0;
    e.level = static_cast<uint8_t>(level);
    e.address = 0;
    btbl[b].lastId = static_cast<uint16_t>(idTop);
    if (compilerObserver) reportNameEntered(idTop, b);
    return idTop;
}

int lookupId(const char* name, int level) {
    NameKey wanted = nameKey(name);
    storeName(idtbl[0].name, wanted);
    for (int l = level; l >= 0; --l) {
        int i = searchBlock(display[l], wanted);
        if (i != 0) {
            if (compilerObserver) reportNameLookedUp(i, display[level]);
            return i;
        }
    }
    reportError(errUndeclared);
    if (compilerObserver) reportNameLookedUp(0, display[level]);
    return 0;
}

} // namespace pgmc
