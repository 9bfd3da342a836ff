/*
 * Builds the object code in one fixed, zeroed buffer and writes it out through objectFile.
 * resetCode must run before the first emitter; every emitter ends in emitByte, which alone
 * advances codePos and checks the limit. Words and longs lie low byte first, whatever the host's
 * order, and the readers and patchWord use the same layout.
 */
#include "codegen/code.h"

#include "base/errors.h"

#include <cstring>
#include <new>

namespace pgmc {

uint8_t* codeBuffer;
uint16_t codePos;
std::unique_ptr<BinaryOut> objectFile;

void resetCode() {
    if (!codeBuffer) {
        // Allocated once and kept for later resets, until releaseCode sets the pointer to null.
        codeBuffer = new (std::nothrow) uint8_t[codeBufferSize];
        if (!codeBuffer) fatalStop("Out of memory\n");
    }
    memset(codeBuffer, 0, codeBufferSize);
    codePos = 0;
}

void releaseCode() {
    delete[] codeBuffer;
    codeBuffer = nullptr;
}

void emitByte(uint8_t b) {
    // a byte beyond the full buffer ends the run like a full table
    if (codePos >= codeBufferSize) fatalStop("Buffer full\n");
    codeBuffer[codePos] = b;
    ++codePos;
    // The byte at 59999 still fits but is reported here; only the next one stops the run.
    if (codePos >= codeBufferSize) reportBufferFull();
}

void emitWord(uint16_t w) {
    emitByte(static_cast<uint8_t>(w & 0xFF));
    emitByte(static_cast<uint8_t>(w >> 8));
}

void emitLong(uint32_t l) {
    for (int i = 0; i < 4; ++i) emitByte(static_cast<uint8_t>(l >> (8 * i)));
}

void emitReal(float x) {
    uint32_t bits;
    memcpy(&bits, &x, 4);
    emitLong(bits);
}

void emitName(const char* s) {
    while (*s) emitByte(static_cast<uint8_t>(*s++));
    emitByte(0);
}

void emitOp(uint8_t op) { emitByte(op); }

void emitOpWord(uint8_t op, uint16_t w) {
    emitOp(op);
    emitWord(w);
}

uint16_t emitJump(uint8_t op) {
    emitOp(op);
    // With codePos 100 the opcode goes to 100 and 101 is returned, the address to give patchWord.
    uint16_t at = codePos;
    emitWord(0);
    return at;
}

void patchWord(uint16_t at, uint16_t value) {
    if (at + 1 >= codeBufferSize) return;
    codeBuffer[at] = static_cast<uint8_t>(value & 0xFF);
    codeBuffer[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t codeWord(uint16_t at) {
    if (at + 1 >= codeBufferSize) return 0;
    return static_cast<uint16_t>(codeBuffer[at] | codeBuffer[at + 1] << 8);
}

uint32_t codeLong(uint16_t at) {
    if (at + 3 >= codeBufferSize) return 0;
    uint32_t v = 0;
    // From the highest byte down: 78 56 34 12 reads as 0x12345678.
    for (int i = 3; i >= 0; --i) v = v << 8 | codeBuffer[at + i];
    return v;
}

float codeReal(uint16_t at) {
    uint32_t bits = codeLong(at);
    float x;
    memcpy(&x, &bits, 4);
    return x;
}

void writeObjectFile(const char* path) {
    if (objectFile->write(codeBuffer, codePos) == codePos) return;
    objectFile->discard();   // a cut-off object must never reach the interpreter
    fatalWriteError("pgm", path, objectFile->failureReason());
}

} // namespace pgmc
