// The code buffer, its emitters and the object file.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>

namespace pgmc {

const int codeBufferSize = 60000;

extern uint8_t* codeBuffer;
extern uint16_t codePos;
extern std::unique_ptr<BinaryOut> objectFile;

void resetCode();            // allocate and clear the buffer, codePos = 0
void releaseCode();
void emitByte(uint8_t b);
void emitWord(uint16_t w);
void emitLong(uint32_t l);
void emitReal(float x);
void emitName(const char* s);
void emitOp(uint8_t op);
void emitOpWord(uint8_t op, uint16_t w);
uint16_t emitJump(uint8_t op);           // op and a placeholder word; returns its address
void patchWord(uint16_t at, uint16_t value);
uint16_t codeWord(uint16_t at);
uint32_t codeLong(uint16_t at);
float codeReal(uint16_t at);
// The code to objectFile; a failed write is reported as one to `path`.
void writeObjectFile(const char* path);

} // namespace pgmc
