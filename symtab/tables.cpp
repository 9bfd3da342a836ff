#include "symtab/tables.h"

#include "codegen/code.h"
#include "driver/errors.h"
#include "lexer/scanner.h"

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
// are. The key holds those bytes in two words, built a character at a time
// and compared without reading back what was just stored.
struct NameKey {
    uint64_t a8;   // bytes 0 to 7
    uint16_t a2;   // bytes 8 and 9
};

NameKey nameKey(const char* name) {
    NameKey k{0, 0};
    for (int i = 0; i < 9 && name[i] != '\0'; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (i < 8)
            k.a8 |= static_cast<uint64_t>(c) << (8 * i);
        else
            k.a2 = c;
    }
    return k;
}

NameKey storedKey(const char* stored) {
    NameKey k;
    memcpy(&k.a8, stored, 8);
    memcpy(&k.a2, stored + 8, 2);
    return k;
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
// holds the wanted name, so every walk ends there at the latest.
int walkChain(int block, const NameKey& name) {
    int i = btbl[block].lastId;
    while (!sameName(idtbl[i].name, name)) i = idtbl[i].prev;
    return i;
}

// A hash index of the chains, so that a search costs one probe instead of a
// walk past every name of a block (a program's 643 names may all sit in the
// main block). It gives exactly the walk's answer, the newest entry of the
// chain with the name: entries never change once made, and a chain only
// grows at its head, so each block's index is brought up to date by adding
// the entries in front of the head it was built for.
struct IndexSlot {
    char name[10];
    uint16_t block;    // block + 1; 0: the slot is free
    int16_t entry;
};

const int indexSlots = 2048;   // a power of two, well above the 751 entries
IndexSlot nameIndex[indexSlots];
int indexUsed;
int16_t indexedHead[maxBlocks];   // the head each block is indexed up to; -1: none

void clearIndex() {
    memset(nameIndex, 0, sizeof nameIndex);
    indexUsed = 0;
    for (int16_t& h : indexedHead) h = -1;
}

IndexSlot& probe(int block, const NameKey& name) {
    uint64_t mix = name.a8 ^ static_cast<uint64_t>(name.a2) << 40 ^
                   static_cast<uint64_t>(block) << 56;
    uint64_t h = mix * 0x9E3779B97F4A7C15ull;
    for (uint32_t i = static_cast<uint32_t>(h >> 53);; i = (i + 1) & (indexSlots - 1)) {
        IndexSlot& s = nameIndex[i];
        if (s.block == 0 || (s.block == block + 1 && sameName(s.name, name))) return s;
    }
}

// Adds the entries in front of the block's indexed head; false when the
// chain cannot be indexed (it does not end at entry 0 within the table).
bool indexChain(int block) {
    static int16_t fresh[maxIds];
    int head = btbl[block].lastId;
    if (head == indexedHead[block]) return true;
    for (;;) {
        int stop = indexedHead[block], n = 0, i = head;
        while (i != 0 && i != stop) {
            if (i < 0 || i >= maxIds || n == maxIds) return false;
            fresh[n++] = static_cast<int16_t>(i);
            i = idtbl[i].prev;
        }
        if (i != stop && stop > 0) {   // the chain left its old head: start afresh
            clearIndex();
            continue;
        }
        if (indexUsed + n > indexSlots * 3 / 4) {
            if (indexUsed == 0) return false;
            clearIndex();
            continue;
        }
        for (int k = n - 1; k >= 0; --k) {   // oldest first: the newest of a name wins
            const char* stored = idtbl[fresh[k]].name;
            IndexSlot& s = probe(block, storedKey(stored));
            if (s.block == 0) {
                memcpy(s.name, stored, sizeof s.name);
                s.block = static_cast<uint16_t>(block + 1);
                ++indexUsed;
            }
            s.entry = fresh[k];
        }
        indexedHead[block] = static_cast<int16_t>(head);
        return true;
    }
}

// The entry the walk of the block's chain ends at: the newest of that name,
// or 0.
int searchBlock(int block, const NameKey& name) {
    if (!indexChain(block)) return walkChain(block, name);
    const IndexSlot& s = probe(block, name);
    return s.block != 0 ? s.entry : 0;
}

} // namespace

void resetTables() {
    clearIndex();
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
    return idTop;
}

int lookupId(const char* name, int level) {
    NameKey wanted = nameKey(name);
    storeName(idtbl[0].name, wanted);
    for (int l = level; l >= 0; --l) {
        int i = searchBlock(display[l], wanted);
        if (i != 0) return i;
    }
    reportError(33);
    return 0;
}

void enterVariableId(int level) {
    if (sym == ident) {
        enterId(idName, ik_variable, level);
        nextSymbol();
    } else {
        reportError(2);
    }
}

} // namespace pgmc
