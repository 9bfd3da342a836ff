// The instruction set as data: for each opcode its mnemonic, the operands
// that follow it and where control goes after it. Readers of object code
// (the disassembler, tests) take the layout and names from here and the
// numbers from codegen/opcodes.h, which the compiler emits by.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pgmc {

// Mnemonic of a fixed opcode, or null when the number is a level family
// member or unused.
const char* opcodeName(uint8_t op);

enum OperandKind : uint8_t {
    opd_none,
    opd_byte,        // byte: an unsigned value (pshs, the result size of ret)
    opd_char,        // byte: a byte-valued constant (pshb)
    opd_typeCode,    // byte: the TypeCode of a transfer (rd, wr, wrw, wrwp)
    opd_function,    // byte: a standard function number (sfn)
    opd_procedure,   // byte: a standard procedure number (sproc)
    opd_word,        // word: a frame offset, an external number or a size
    opd_int,         // word: a signed INTEGER (pshi, the low bound of index)
    opd_long,        // long: a signed LONG
    opd_real,        // real: 4 bytes of single precision
    opd_text,        // one length byte n, then n characters
    opd_target,      // word: the code address where control continues
    opd_entry,       // word: the entry address of a routine (call)
    opd_caseTable,   // word: the code address of a CASE table
    opd_constByte,   // word: the code address of a stored constant of 1,
    opd_constInt,    //       2,
    opd_constLong,   //       4
    opd_constReal    //       or 4 bytes
};

enum FlowKind : uint8_t {
    flow_next,       // control goes on with the next instruction
    flow_stop,       // halt, ret, endcase: the path ends here
    flow_jump,       // jmp: control continues at the target only
    flow_branch,     // jpf, the FOR instructions: at the target or the next instruction
    flow_call,       // call: the routine at the target, then the next instruction
    flow_case        // caseb, casei: one of the table's elements, or behind the table
};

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

// Name of a TypeCode ("integer", "char" ...), or null for other values.
const char* typeCodeName(uint8_t type);

} // namespace pgmc
