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

// A name as it is stored: its first 9 characters padded with NUL to all 10
// bytes (the standard identifiers' too: their entries are cleared before
// they are written), so two names are equal exactly when their 10 bytes
// are; the key holds those bytes in two words.
struct NameKey {
    uint64_t a8;   // bytes 0 to 7
    uint16_t a2;   // bytes 8 and 9
};

NameKey storedKey(const char* stored) {
    NameKey k;
    memcpy(&k.a8, stored, 8);
    memcpy(&k.a2, stored + 8, 2);
    return k;
}

NameKey nameKey(const char* name) {
    char padded[10] = {};
    memcpy(padded, name, strnlen(name, 9));
    return storedKey(padded);
}

void storeName(char* dest, const NameKey& k) {
    memcpy(dest, &k.a8, 8);
    memcpy(dest + 8, &k.a2, 2);
}

bool sameName(const char* stored, const NameKey& k) {
    NameKey s = storedKey(stored);
    return s.a8 == k.a8 && s.a2 == k.a2;
}

// Walks a block's chain from its newest entry; the sentinel in entry 0
// holds the wanted name, so every walk ends there at the latest. Each step
// is one name comparison and one link.
int searchBlock(int block, const NameKey& name) {
    int i = btbl[block].lastId;
    while (!sameName(idtbl[i].name, name)) i = idtbl[i].prev;
    return i;
}

} // namespace

void resetTables() {
    memset(idtbl, 0, sizeof idtbl);
    memset(btbl, 0, sizeof btbl);
    memset(arrayTable, 0, sizeof arrayTable);
    memset(stringTable, 0, sizeof stringTable);
    memset(display, 0, sizeof display);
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
    if (searchBlock(b, wanted) != 0) {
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
    if (compilerObserver) compilerObserver->nameEntered(idTop, b, identifierPlace());
    return idTop;
}

int lookupId(const char* name, int level) {
    NameKey wanted = nameKey(name);
    storeName(idtbl[0].name, wanted);
    for (int l = level; l >= 0; --l) {
        int i = searchBlock(display[l], wanted);
        if (i != 0) {
            if (compilerObserver) compilerObserver->nameLookedUp(i, display[level], identifierPlace());
            return i;
        }
    }
    reportError(33);
    if (compilerObserver) compilerObserver->nameLookedUp(0, display[level], identifierPlace());
    return 0;
}

} // namespace pgmc
