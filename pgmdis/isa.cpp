/*
 * Answers questions about single opcodes: which instruction a byte is, how long it is with its
 * operands, and how large a constant it refers to. The opcode lookups share one 256-entry table,
 * filled on first use from the macro rows and constant from then on. instructionSize takes the
 * operand kinds from there and adds up their sizes.
 */
#include "pgmdis/isa.h"

#include <array>

namespace pgmc {

namespace {

struct Table {
    std::array<InstructionInfo, 256> info{};
    // Tells used numbers from unused ones, since info holds an entry for both.
    std::array<bool, 256> valid{};
};

Table makeTable() {
    Table t;
    auto fixed = [&t](uint8_t op, const char* name, FlowKind flow, OperandKind first, const char* firstLabel,
                      OperandKind second, const char* secondLabel) {
        t.info[op] = InstructionInfo{name, 0, flow, {first, second}, {firstLabel, secondLabel}};
        t.valid[op] = true;
    };
    auto family = [&t](uint8_t base, const char* name, int firstLevel, int lastLevel, FlowKind flow,
                       OperandKind first, const char* firstLabel, OperandKind second, const char* secondLabel) {
        // base stands for level 0 even when firstLevel is higher: from level 1 on, the first
        // opcode filled is base + 1.
        for (int level = firstLevel; level <= lastLevel; ++level) {
            t.info[base + level] = InstructionInfo{name, static_cast<uint8_t>(level), flow, {first, second},
                                                   {firstLabel, secondLabel}};
            t.valid[base + level] = true;
        }
    };
#define PGMC_FIXED(name, number, ...) fixed(number, #name, __VA_ARGS__);
#define PGMC_FAMILY(name, number, ...) family(number, #name, __VA_ARGS__);
    PGMC_FIXED_INSTRUCTIONS(PGMC_FIXED)
    PGMC_LEVEL_FAMILIES(PGMC_FAMILY)
#undef PGMC_FIXED
#undef PGMC_FAMILY
    return t;
}

const Table& table() {
    static const Table t = makeTable();
    return t;
}

} // namespace

const char* opcodeName(uint8_t op) {
    const Table& t = table();
    return t.valid[op] && t.info[op].level == 0 ? t.info[op].mnemonic : nullptr;
}

const InstructionInfo* instructionInfo(uint8_t op) {
    const Table& t = table();
    return t.valid[op] ? &t.info[op] : nullptr;
}

int operandSize(OperandKind kind) {
    switch (kind) {
    case opd_none: return 0;
    case opd_byte: case opd_char: case opd_typeCode: case opd_function: case opd_procedure:
    case opd_text:
        return 1;
    case opd_long: case opd_real: return 4;
    // The opd_const* kinds land here too: the operand is a 2-byte address, and constantSize gives
    // the size of what lies there.
    default: return 2;
    }
}

long instructionSize(const uint8_t* at, size_t available) {
    if (available == 0) return 0;
    const InstructionInfo* info = instructionInfo(at[0]);
    if (info == nullptr) return -1;
    size_t size = 1;
    for (OperandKind k : info->operands) {
        size += static_cast<size_t>(operandSize(k));
        if (k == opd_text) {
            // size already counts the length byte, which must exist before it is read at size - 1.
            // With a text of length 5 straight after the opcode, size goes from 2 to 7.
            if (size > available) return 0;
            size += at[size - 1];
        }
    }
    return size > available ? 0 : static_cast<long>(size);
}

int constantSize(OperandKind kind) {
    switch (kind) {
    case opd_constByte: return 1;
    case opd_constInt: return 2;
    case opd_constLong: case opd_constReal: return 4;
    default: return 0;
    }
}

} // namespace pgmc
