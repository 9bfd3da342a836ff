/*
 * Describes the instruction set as data: for an opcode byte, its name, level, operand kinds,
 * operand labels and effect on control flow, and from these the length of an instruction. Three
 * sources, the name list, the fixed formats and the level families, are merged once by makeTable
 * into a 256-entry table, which instructionInfo builds on its first call and only reads
 * afterwards. instructionSize looks an opcode up there and adds up operandSize over its operands.
 * constantSize and typeCodeName are plain lookups that do not use the table.
 */
#include "pgmdis/isa.h"

#include "codegen/opcodes.h"
#include "symtab/types.h"

#include <array>

namespace pgmc {

// Gives nullptr for a byte that is no fixed opcode, and that includes the level families, whose
// names come only from makeTable.
const char* opcodeName(uint8_t op) {
    // Indexed by opcode, so the order must match the numbering in opcodes.h and the list must
    // reach op_stf; a name left out would shift all those after it.
    static const char* const fixed[] = {
        "halt", "jmp", "jpf", "lits", "flt", "flt2", "usecon", "usefile", "rd", "wr",
        "wrw", "wrwp", "rdln", "wrln", "not", "negi", "negf", "eqf", "nef", "ltf",
        "lef", "gtf", "gef", "eqi", "nei", "lti", "lei", "gti", "gei", "eqb",
        "neb", "ltb", "leb", "gtb", "geb", "or", "addi", "subi", "addf", "subf",
        "and", "muli", "divi", "modi", "mulf", "divf", "sts", "stsl", "eqs", "nes",
        "eqsl", "nesl", "pshb", "pshi", "pshl", "pshf", "ldcb", "ldci", "ldcl", "ldcf",
        "caseb", "casei", "endcase", "forup", "nextup", "fordn", "nextdn", "sfn", "sproc", "index",
        "call", "ldib", "ldii", "ldil", "ldif", "stb", "sti", "stl", "stf",
    };
    if (op <= op_stf) return fixed[op];
    switch (op) {
    case op_copy: return "copy";
    case op_pshs: return "pshs";
    case op_iarg: return "iarg";
    default: return nullptr;
    }
}

namespace {

// One row replaces the default that makeTable gives a fixed opcode. The labels stay nullptr except
// where two operands need telling apart, as for index.
struct FixedFormat {
    uint8_t op;
    FlowKind flow;
    OperandKind first, second;
    const char* firstLabel;
    const char* secondLabel;
};

// Opcodes with operands or with a control flow of their own; every other
// fixed opcode has no operand and goes on with the next instruction.
const FixedFormat fixedFormats[] = {
    {op_halt, flow_stop, opd_none, opd_none, nullptr, nullptr},
    {op_jmp, flow_jump, opd_target, opd_none, nullptr, nullptr},
    {op_jpf, flow_branch, opd_target, opd_none, nullptr, nullptr},
    {op_lits, flow_next, opd_text, opd_none, nullptr, nullptr},
    {op_rd, flow_next, opd_typeCode, opd_none, nullptr, nullptr},
    {op_wr, flow_next, opd_typeCode, opd_none, nullptr, nullptr},
    {op_wrw, flow_next, opd_typeCode, opd_none, nullptr, nullptr},
    {op_wrwp, flow_next, opd_typeCode, opd_none, nullptr, nullptr},
    {op_pshb, flow_next, opd_char, opd_none, nullptr, nullptr},
    {op_pshi, flow_next, opd_int, opd_none, nullptr, nullptr},
    {op_pshl, flow_next, opd_long, opd_none, nullptr, nullptr},
    {op_pshf, flow_next, opd_real, opd_none, nullptr, nullptr},
    {op_ldcb, flow_next, opd_constByte, opd_none, nullptr, nullptr},
    {op_ldci, flow_next, opd_constInt, opd_none, nullptr, nullptr},
    {op_ldcl, flow_next, opd_constLong, opd_none, nullptr, nullptr},
    {op_ldcf, flow_next, opd_constReal, opd_none, nullptr, nullptr},
    {op_caseb, flow_case, opd_caseTable, opd_none, nullptr, nullptr},
    {op_casei, flow_case, opd_caseTable, opd_none, nullptr, nullptr},
    {op_endcase, flow_stop, opd_none, opd_none, nullptr, nullptr},
    {op_forup, flow_branch, opd_target, opd_none, nullptr, nullptr},
    {op_nextup, flow_branch, opd_target, opd_none, nullptr, nullptr},
    {op_fordn, flow_branch, opd_target, opd_none, nullptr, nullptr},
    {op_nextdn, flow_branch, opd_target, opd_none, nullptr, nullptr},
    {op_sfn, flow_next, opd_function, opd_none, nullptr, nullptr},
    {op_sproc, flow_next, opd_procedure, opd_none, nullptr, nullptr},
    {op_index, flow_next, opd_int, opd_word, "low", "size"},
    {op_call, flow_call, opd_entry, opd_none, nullptr, nullptr},
    {op_copy, flow_next, opd_word, opd_none, nullptr, nullptr},
    {op_pshs, flow_next, opd_byte, opd_none, nullptr, nullptr},
};

// A member's opcode is base + level, so {op_lda, "lda", 1, 3} stands for op_lda + 1 to op_lda + 3.
// The base value itself gets no entry from its row.
struct Family {
    uint8_t base;
    const char* name;
    int firstLevel, lastLevel;
};

// The members of the level families that levels 1 to 3 give; their one word
// is a frame offset, or the external number for the x forms.
const Family families[] = {
    {op_lda, "lda", 1, 3},   {op_ldxa, "ldxa", 1, 1}, {op_ldb, "ldb", 1, 3},
    {op_ldxb, "ldxb", 1, 1}, {op_ldi, "ldi", 1, 3},   {op_ldxi, "ldxi", 1, 1},
    {op_ldl, "ldl", 1, 3},   {op_ldxl, "ldxl", 1, 1}, {op_ldf, "ldf", 1, 3},
    {op_ldxf, "ldxf", 1, 1}, {op_ret, "ret", 2, 3},   {op_enter, "enter", 1, 3},
};

// valid tells a defined opcode from an entry that is merely zero-initialised.
struct Table {
    std::array<InstructionInfo, 256> info{};
    std::array<bool, 256> valid{};
};

Table makeTable() {
    Table t;
    // This pass must come first: it assigns whole entries, so it would wipe out the flow and
    // operands that the next loop sets. It alone marks fixed opcodes valid, hence a format row
    // without a name in opcodeName would stay invisible.
    for (int op = 0; op < 256; ++op) {
        const char* name = opcodeName(static_cast<uint8_t>(op));
        if (name == nullptr) continue;
        t.info[op] = InstructionInfo{name, 0, flow_next, {opd_none, opd_none}, {nullptr, nullptr}};
        t.valid[op] = true;
    }
    for (const FixedFormat& f : fixedFormats) {
        InstructionInfo& i = t.info[f.op];
        i.flow = f.flow;
        i.operands[0] = f.first;
        i.operands[1] = f.second;
        i.labels[0] = f.firstLabel;
        i.labels[1] = f.secondLabel;
    }
    for (const Family& f : families) {
        for (int level = f.firstLevel; level <= f.lastLevel; ++level) {
            InstructionInfo& i = t.info[f.base + level];
            i = InstructionInfo{f.name, static_cast<uint8_t>(level), flow_next, {opd_word, opd_none},
                                {nullptr, nullptr}};
            // ret ends the path and takes a byte and a word, 4 bytes in all; enter takes two
            // words, 5 bytes in all. The other families keep the single word set above.
            if (f.base == op_ret) {
                i.flow = flow_stop;
                i.operands[0] = opd_byte;
                i.operands[1] = opd_word;
                i.labels[0] = "result";
                i.labels[1] = "args";
            } else if (f.base == op_enter) {
                i.operands[1] = opd_word;
                i.labels[0] = "params";
                i.labels[1] = "vars";
            }
            t.valid[f.base + level] = true;
        }
    }
    return t;
}

} // namespace

// Returns nullptr for an undefined opcode. The pointer refers to the static table, so it stays
// valid and callers need not free it.
const InstructionInfo* instructionInfo(uint8_t op) {
    static const Table table = makeTable();
    return table.valid[op] ? &table.info[op] : nullptr;
}

// Counts the bytes inside the instruction. For opd_text that is the length byte alone;
// instructionSize adds the characters. The ldc kinds fall under the default, since the instruction
// holds a 2-byte address and not the constant. A new kind that is not 2 bytes wide needs its own
// case.
int operandSize(OperandKind kind) {
    switch (kind) {
    case opd_none: return 0;
    case opd_byte: case opd_char: case opd_typeCode: case opd_function: case opd_procedure:
    case opd_text:
        return 1;
    case opd_long: case opd_real: return 4;
    default: return 2;
    }
}

// Returns the length with the opcode byte, -1 when the first byte is no opcode, and 0 when the
// instruction runs past the available bytes, so callers must test for both before advancing.
long instructionSize(const uint8_t* at, size_t available) {
    if (available == 0) return 0;
    const InstructionInfo* info = instructionInfo(at[0]);
    if (info == nullptr) return -1;
    size_t size = 1;
    for (OperandKind k : info->operands) {
        size += static_cast<size_t>(operandSize(k));
        if (k == opd_text) {
            // The length byte has to be within the available bytes before it is read. With lits
            // and a length byte of 3, size is 2 here, at[1] adds 3, and the result is 5.
            if (size > available) return 0;
            size += at[size - 1];
        }
    }
    return size > available ? 0 : static_cast<long>(size);
}

// Size of the stored constant that an ldc operand points to, as opposed to the operand itself:
// ldcf is 3 bytes long but loads 4. 0 means the kind refers to no constant.
int constantSize(OperandKind kind) {
    switch (kind) {
    case opd_constByte: return 1;
    case opd_constInt: return 2;
    case opd_constLong: case opd_constReal: return 4;
    default: return 0;
    }
}

const char* typeCodeName(uint8_t type) {
    static const char* const names[] = {"none", "integer", "real", "boolean", "char", "string",
                                        "strlit", "array", "record", "enum", "file", "long"};
    // Catches a type code added without a name here, but not a changed order, which would give
    // wrong names.
    static_assert(sizeof names / sizeof names[0] == typeCodeCount);
    return type < sizeof names / sizeof names[0] ? names[type] : nullptr;
}

} // namespace pgmc
