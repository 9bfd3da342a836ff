// The instruction set by opcode, as the rows of codegen/opcodes.h give it:
// for each opcode its mnemonic, the operands that follow it and where
// control goes after it, for the readers of object code (the disassembler,
// tests).
#pragma once

#include "codegen/opcodes.h"
#include "symtab/types.h"

#include <cstddef>
#include <cstdint>

namespace pgmc {

// Mnemonic of a fixed opcode, or null when the number is a level family
// member or unused.
const char* opcodeName(uint8_t op);

struct InstructionInfo {
    const char* mnemonic;       // opcodeName, or the name of the level family
    uint8_t level;              // the level of a family member; 0 for a fixed opcode
    FlowKind flow;
    OperandKind operands[2];
    const char* labels[2];      // what an operand means where its kind does not say; may be null
};

// The instruction with this opcode, or null for a number that the compiler
// never emits (83, 84, 89, 90, 95, 96, 101, 102, 107 to 109, 118 to 255).
const InstructionInfo* instructionInfo(uint8_t op);

// Bytes an operand of this kind takes (text: its length byte only).
int operandSize(OperandKind kind);

// Size of the instruction at `at`, of which `available` bytes exist: its
// opcode and operands; 0 when they do not fit, -1 when it is no instruction.
long instructionSize(const uint8_t* at, size_t available);

// Size of the constant that an opd_const* operand addresses; 0 for other kinds.
int constantSize(OperandKind kind);

} // namespace pgmc
