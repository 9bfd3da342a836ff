/*
 * Translates an opcode number into its printable name, by table for the low numbers and by switch
 * for the few outside it. An unknown number gives a null pointer, which callers must check for.
 */
#include "codegen/opcodes.h"

namespace pgmc {

const char* opcodeName(uint8_t op) {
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
    // The table is indexed by the opcode itself, so its order must match the numbering up to
    // op_stf.
    if (op <= op_stf) return fixed[op];
    switch (op) {
    case op_copy: return "copy";
    case op_pshs: return "pshs";
    case op_iarg: return "iarg";
    default: return nullptr;
    }
}

} // namespace pgmc
