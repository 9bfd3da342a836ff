#include "symtab/tables.h"

#include "codegen/code.h"
#include "driver/errors.h"
#include "driver/observer.h"

#include <cstring>

namespace pgmc {

const uint16_t typeSize[typeCodeCount] = {0, 2, 4, 1, 1, 0, 0, 0, 0, 1, 4, 4};

IdEntry idtbl[maxIds];
BlockEntry btbl[maxBlocks];
ArrayEntry arrayTable[maxArrays];
StringEntry stringTable[maxStrings];
int16_t display[maxLevel + 1];

int16_t idTop;
int16_t blockCount;
int16_t arrayCount;
int16_t stringCount;
bool externMode;
uint16_t externCount;

namespace {

// A name as it is stored: its first 9 characters padded with NUL to all
// 16 bytes (the standard identifiers' too: their entries are cleared before
// they are written), so two names are equal exactly when their two words
// are.
struct NameKey {
    uint64_t lo;   // bytes 0 to 7
    uint64_t hi;   // bytes 8 to 15
};

// The words are gathered in registers, character by character: a name
// just stored by the scanner is then read without waiting for its stores.
NameKey nameKey(const char* name) {
    NameKey k{0, 0};
    for (int i = 0; i < 9 && name[i] != '\0'; ++i) {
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

// The names' index: the entries in buckets by a hash of their name, each
// bucket a list from its newest entry to its oldest, beside the block each
// entry belongs to. A search looks at the entries of the wanted name's
// bucket only, instead of walking the blocks' chains, and finds the same
// entry the chains would give: in a block, its newest entry of that name;
// over the display, the block on the highest level up to the one asked.
const int bucketBits = 8;
const int bucketCount = 1 << bucketBits;
int16_t bucketHead[bucketCount];   // the newest entry of each bucket; 0: none
int16_t bucketPrev[maxIds];        // the next older entry in the same bucket; 0: none
int16_t entryBlock[maxIds];        // the block whose chain holds the entry

int bucketOf(const NameKey& k) {
    uint64_t h = (k.lo ^ (k.hi * 0xFF51AFD7ED558CCDull)) * 0x9E3779B97F4A7C15ull;
    return static_cast<int>(h >> (64 - bucketBits));
}

void indexEntry(int i, int block, const NameKey& k) {
    int b = bucketOf(k);
    bucketPrev[i] = bucketHead[b];
    bucketHead[b] = static_cast<int16_t>(i);
    entryBlock[i] = static_cast<int16_t>(block);
}

// The newest entry of block `block` with the name, or 0.
int findInBlock(int block, const NameKey& name) {
    for (int i = bucketHead[bucketOf(name)]; i != 0; i = bucketPrev[i])
        if (entryBlock[i] == block && sameName(idtbl[i], name)) return i;
    return 0;
}

// The entry the name stands for on display levels `level` down to 0: the
// newest of the block on the highest level that has one; 0 for none.
int findVisible(int level, const NameKey& name) {
    int found = 0, foundLevel = -1;
    for (int i = bucketHead[bucketOf(name)]; i != 0; i = bucketPrev[i]) {
        if (!sameName(idtbl[i], name)) continue;
        // the entries come newest first: a later one wins only from a
        // higher level
        for (int l = level; l > foundLevel; --l) {
            if (display[l] == entryBlock[i]) {
                if (l == level) return i;
                found = i;
                foundLevel = l;
                break;
            }
        }
    }
    return found;
}

} // namespace

void resetTables() {
    memset(idtbl, 0, sizeof idtbl);
    memset(btbl, 0, sizeof btbl);
    memset(arrayTable, 0, sizeof arrayTable);
    memset(stringTable, 0, sizeof stringTable);
    memset(display, 0, sizeof display);
    memset(bucketHead, 0, sizeof bucketHead);
    idTop = -1;
    blockCount = 1;
    arrayCount = 0;
    stringCount = 0;
    externMode = false;
    externCount = 0;
}

int enterArray(uint8_t indexType, int16_t low, int16_t high) {
    if (low > high) reportError(31);
    if (arrayCount == maxArrays) fatalTableFull(tb_arrays);
    ArrayEntry& a = arrayTable[arrayCount];
    a.indexType = indexType;
    a.low = low;
    a.high = high;
    return arrayCount++;
}

int enterString(uint8_t indexType, int16_t length) {
    if (length < 1 || length > 255) reportError(31);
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
    if (findInBlock(b, wanted) != 0) {
        reportError(30);
        return 0;
    }
    ++idTop;
    IdEntry& e = idtbl[idTop];
    storeName(e.name, wanted);
    if (externMode) emitName(e.name);
    e.prev = static_cast<int16_t>(h);
    e.kind = kind;
    e.type = ty_none;
    e.typeRef = 0;
    e.level = static_cast<uint8_t>(level);
    e.address = 0;
    btbl[b].lastId = static_cast<uint16_t>(idTop);
    indexEntry(idTop, b, wanted);
    if (compilerObserver) reportNameEntered(idTop, b);
    return idTop;
}

void indexStandardIds() {
    for (int i = 1; i <= idTop; ++i) indexEntry(i, 0, nameKey(idtbl[i].name));
}

int lookupId(const char* name, int level) {
    NameKey wanted = nameKey(name);
    storeName(idtbl[0].name, wanted);
    if (int i = findVisible(level, wanted)) {
        if (compilerObserver) reportNameLookedUp(i, display[level]);
        return i;
    }
    reportError(33);
    if (compilerObserver) reportNameLookedUp(0, display[level]);
    return 0;
}

} // namespace pgmc
