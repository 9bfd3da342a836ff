// Opcodes of the interpreter's instruction set. The numbers are the contract.
#pragma once

#include <cstdint>

namespace pgmc {

enum Opcode : uint8_t {
    op_halt = 0,
    op_jmp = 1,        // word target
    op_jpf = 2,        // word target; pops a BOOLEAN
    op_lits = 3,       // length byte, text
    op_flt = 4,
    op_flt2 = 5,
    op_usecon = 6,
    op_usefile = 7,
    op_rd = 8,         // byte TypeCode
    op_wr = 9,         // byte TypeCode
    op_wrw = 10,       // byte TypeCode
    op_wrwp = 11,      // byte TypeCode
    op_rdln = 12,
    op_wrln = 13,
    op_not = 14,
    op_negi = 15,
    op_negf = 16,
    op_eqf = 17, op_nef = 18, op_ltf = 19, op_lef = 20, op_gtf = 21, op_gef = 22,
    op_eqi = 23, op_nei = 24, op_lti = 25, op_lei = 26, op_gti = 27, op_gei = 28,
    op_eqb = 29, op_neb = 30, op_ltb = 31, op_leb = 32, op_gtb = 33, op_geb = 34,
    op_or = 35,
    op_addi = 36,
    op_subi = 37,
    op_addf = 38,
    op_subf = 39,
    op_and = 40,
    op_muli = 41,
    op_divi = 42,
    op_modi = 43,
    op_mulf = 44,
    op_divf = 45,
    op_sts = 46,
    op_stsl = 47,
    op_eqs = 48,
    op_nes = 49,
    op_eqsl = 50,
    op_nesl = 51,
    op_pshb = 52,      // byte
    op_pshi = 53,      // word
    op_pshl = 54,      // long
    op_pshf = 55,      // real
    op_ldcb = 56,      // word address in the code
    op_ldci = 57,
    op_ldcl = 58,
    op_ldcf = 59,
    op_caseb = 60,     // word table address
    op_casei = 61,
    op_endcase = 62,
    op_forup = 63,     // word exit
    op_nextup = 64,    // word body
    op_fordn = 65,
    op_nextdn = 66,
    op_sfn = 67,       // byte function number
    op_sproc = 68,     // byte procedure number
    op_index = 69,     // word low, word element size
    op_call = 70,      // word entry
    op_ldib = 71,
    op_ldii = 72,
    op_ldil = 73,
    op_ldif = 74,
    op_stb = 75,
    op_sti = 76,
    op_stl = 77,
    op_stf = 78,
    op_copy = 115,     // word byte count
    op_pshs = 116,     // byte
    op_iarg = 117
};

// Level families: base + static level, one word operand (ret: byte, word).
// A family's members are base + 1 to base + 3, for the levels 1 to 3
// (op_lda: 79 to 81, op_enter: 112 to 114); the base itself is never
// emitted, so op_lda's base may be op_stf's 78, and each family's level 3
// is the number of the next family's base. Deeper levels give numbers of
// other instructions.
enum LevelBase : uint8_t {
    op_lda = 78,       // variable address
    op_ldxa = 81,      // external address
    op_ldb = 84,       // byte load
    op_ldxb = 87,
    op_ldi = 90,       // INTEGER load
    op_ldxi = 93,
    op_ldl = 96,       // 4-byte load
    op_ldxl = 99,
    op_ldf = 102,      // REAL load
    op_ldxf = 105,
    op_ret = 108,      // + level of the returning block
    op_enter = 111     // + level of the block
};

// A level family's member for a static level.
inline uint8_t atLevel(LevelBase base, int level) { return static_cast<uint8_t>(base + level); }
// The instruction that ends a pass of a FOR body: nextup after forup,
// nextdn after fordn.
inline uint8_t forLoopEnd(uint8_t direction) { return direction == op_forup ? op_nextup : op_nextdn; }

} // namespace pgmc
