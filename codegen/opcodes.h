// The interpreter's instruction set, one row per instruction: its
// mnemonic and opcode (the numbers are the contract), where control goes
// after it, and its operands with what each means where its kind does not
// say. The compiler emits by the opcodes the rows name (op_MNEMONIC); the
// disassembler reads the same rows.
#pragma once

#include <cstdint>

namespace pgmc {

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

// The instructions of a fixed opcode:
//   X(mnemonic, opcode, flow, first operand, its label, second operand, its label)
#define PGMC_FIXED_INSTRUCTIONS(X) \
    X(halt,    0,   flow_stop,   opd_none,      nullptr, opd_none, nullptr) \
    X(jmp,     1,   flow_jump,   opd_target,    nullptr, opd_none, nullptr) \
    X(jpf,     2,   flow_branch, opd_target,    nullptr, opd_none, nullptr) \
    X(lits,    3,   flow_next,   opd_text,      nullptr, opd_none, nullptr) \
    X(flt,     4,   flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(flt2,    5,   flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(usecon,  6,   flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(usefile, 7,   flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(rd,      8,   flow_next,   opd_typeCode,  nullptr, opd_none, nullptr) \
    X(wr,      9,   flow_next,   opd_typeCode,  nullptr, opd_none, nullptr) \
    X(wrw,     10,  flow_next,   opd_typeCode,  nullptr, opd_none, nullptr) \
    X(wrwp,    11,  flow_next,   opd_typeCode,  nullptr, opd_none, nullptr) \
    X(rdln,    12,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(wrln,    13,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(not,     14,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(negi,    15,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(negf,    16,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(eqf,     17,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(nef,     18,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(ltf,     19,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(lef,     20,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(gtf,     21,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(gef,     22,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(eqi,     23,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(nei,     24,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(lti,     25,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(lei,     26,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(gti,     27,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(gei,     28,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(eqb,     29,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(neb,     30,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(ltb,     31,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(leb,     32,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(gtb,     33,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(geb,     34,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(or,      35,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(addi,    36,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(subi,    37,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(addf,    38,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(subf,    39,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(and,     40,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(muli,    41,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(divi,    42,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(modi,    43,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(mulf,    44,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(divf,    45,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(sts,     46,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(stsl,    47,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(eqs,     48,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(nes,     49,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(eqsl,    50,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(nesl,    51,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(pshb,    52,  flow_next,   opd_char,      nullptr, opd_none, nullptr) \
    X(pshi,    53,  flow_next,   opd_int,       nullptr, opd_none, nullptr) \
    X(pshl,    54,  flow_next,   opd_long,      nullptr, opd_none, nullptr) \
    X(pshf,    55,  flow_next,   opd_real,      nullptr, opd_none, nullptr) \
    X(ldcb,    56,  flow_next,   opd_constByte, nullptr, opd_none, nullptr) \
    X(ldci,    57,  flow_next,   opd_constInt,  nullptr, opd_none, nullptr) \
    X(ldcl,    58,  flow_next,   opd_constLong, nullptr, opd_none, nullptr) \
    X(ldcf,    59,  flow_next,   opd_constReal, nullptr, opd_none, nullptr) \
    X(caseb,   60,  flow_case,   opd_caseTable, nullptr, opd_none, nullptr) \
    X(casei,   61,  flow_case,   opd_caseTable, nullptr, opd_none, nullptr) \
    X(endcase, 62,  flow_stop,   opd_none,      nullptr, opd_none, nullptr) \
    X(forup,   63,  flow_branch, opd_target,    nullptr, opd_none, nullptr) \
    X(nextup,  64,  flow_branch, opd_target,    nullptr, opd_none, nullptr) \
    X(fordn,   65,  flow_branch, opd_target,    nullptr, opd_none, nullptr) \
    X(nextdn,  66,  flow_branch, opd_target,    nullptr, opd_none, nullptr) \
    X(sfn,     67,  flow_next,   opd_function,  nullptr, opd_none, nullptr) \
    X(sproc,   68,  flow_next,   opd_procedure, nullptr, opd_none, nullptr) \
    X(index,   69,  flow_next,   opd_int,       "low",   opd_word, "size") \
    X(call,    70,  flow_call,   opd_entry,     nullptr, opd_none, nullptr) \
    X(ldib,    71,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(ldii,    72,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(ldil,    73,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(ldif,    74,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(stb,     75,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(sti,     76,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(stl,     77,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(stf,     78,  flow_next,   opd_none,      nullptr, opd_none, nullptr) \
    X(copy,    115, flow_next,   opd_word,      nullptr, opd_none, nullptr) \
    X(pshs,    116, flow_next,   opd_byte,      nullptr, opd_none, nullptr) \
    X(iarg,    117, flow_next,   opd_none,      nullptr, opd_none, nullptr)

// The static levels the level families give: the main program's block
// is at mainLevel, and no routine's block may lie deeper than
// maxRoutineLevel (the routine level limit).
const int mainLevel = 1;
const int maxRoutineLevel = 3;

// The level families: an instruction for each static level from the first
// to the last, at base + level; the base itself is never emitted, so a
// base may be the number of the instruction before (op_lda's 78 is stf's),
// and a family's last member the next family's base. Deeper levels would
// give the numbers of other instructions. Their operands are those of
// every member.
//   X(mnemonic, base, first level, last level, flow, first operand, its label, second operand, its label)
#define PGMC_LEVEL_FAMILIES(X) \
    X(lda,   78,  mainLevel,     maxRoutineLevel, flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldxa,  81,  mainLevel,     mainLevel,       flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldb,   84,  mainLevel,     maxRoutineLevel, flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldxb,  87,  mainLevel,     mainLevel,       flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldi,   90,  mainLevel,     maxRoutineLevel, flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldxi,  93,  mainLevel,     mainLevel,       flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldl,   96,  mainLevel,     maxRoutineLevel, flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldxl,  99,  mainLevel,     mainLevel,       flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldf,   102, mainLevel,     maxRoutineLevel, flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ldxf,  105, mainLevel,     mainLevel,       flow_next, opd_word, nullptr,  opd_none, nullptr) \
    X(ret,   108, mainLevel + 1, maxRoutineLevel, flow_stop, opd_byte, "result", opd_word, "args") \
    X(enter, 111, mainLevel,     maxRoutineLevel, flow_next, opd_word, "params", opd_word, "vars")

#define PGMC_OPCODE(name, number, ...) op_##name = number,
enum Opcode : uint8_t { PGMC_FIXED_INSTRUCTIONS(PGMC_OPCODE) };
// Level families: base + static level (lda: variable address, the x forms
// an external's, ldb byte, ldi INTEGER, ldl 4-byte and ldf REAL loads; ret
// + the level of the returning block, enter + the level of the block).
enum LevelBase : uint8_t { PGMC_LEVEL_FAMILIES(PGMC_OPCODE) };
#undef PGMC_OPCODE

// An INTEGER of 0 to 255 is pushed by pshs with its one byte: a literal,
// and a constant of a CONST section, which then keeps it in its entry.
const int maxShortConstant = 255;
inline bool isShortConstant(int32_t v) { return v >= 0 && v <= maxShortConstant; }

// A level family's member for a static level.
inline uint8_t atLevel(LevelBase base, int level) { return static_cast<uint8_t>(base + level); }
// The instruction that ends a pass of a FOR body: nextup after forup,
// nextdn after fordn.
inline uint8_t forLoopEnd(uint8_t direction) { return direction == op_forup ? op_nextup : op_nextdn; }

} // namespace pgmc
