// pgmdis: object files of pgmc as instructions and data.
//
// An object file mixes code with data and has no symbol table, so the
// disassembler follows control: from the entry address in the first word
// and, for the external-name list, from offset 2; through every jump, FOR,
// CASE and call target the instructions carry. Stored constants are found
// through the ldc instructions that load them, CASE tables through the
// caseb/casei that use them. A routine that no call reaches is recognised
// by its enter instruction when the code behind it holds together to a ret.
// Bytes that none of this reaches are data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pgmc::dis {

using Bytes = std::vector<uint8_t>;

enum class ItemKind {
    entryWord,      // the word at offset 0
    name,           // one external name with its NUL byte
    endNames,       // the 0 byte that ends the name list
    instruction,
    caseCount,      // the count word of a CASE table
    caseLabel,      // one label of a CASE table: value word, element address word
    constant,       // a stored constant that an ldc instruction loads
    data            // bytes that nothing reaches
};

struct Item {
    uint32_t address = 0;
    ItemKind kind = ItemKind::data;
    Bytes bytes;                // the item's bytes, as in the file
    std::string mnemonic;       // "lda.1", "enter.2", "const", "db" ...
    std::string operands;       // "8", "params 8, vars 0", "0x0012" ...
};

struct Routine {
    uint32_t entry = 0;
    int level = 0;              // from its enter instruction; 0 when there is none
    bool main = false;          // the entry address of the file
    bool called = false;        // a call instruction carries its address
};

struct Disassembly {
    uint32_t size = 0;                  // bytes in the file
    std::vector<Item> items;            // in address order, each byte in exactly one
    std::vector<Routine> routines;      // in address order
    std::vector<std::string> errors;    // the file is not a well-formed object file
    std::vector<std::string> notes;     // oddities that do not break the structure
    bool linear = false;                // read byte after byte, no control followed
    bool ok() const { return errors.empty(); }
};

// Object files are at most this long: code addresses are 16-bit.
const uint32_t maxObjectSize = 65536;

Disassembly disassemble(const Bytes& code);

// A REAL as std::to_chars writes a float in its shortest form ("0.5",
// "1e+10", "-inf"), for C++ libraries that lack that overload.
std::string shortestFloatText(float f);

// Every byte from the first on read as an instruction where it is one, with
// no control followed (the first word as the entry word); never fails.
Disassembly rawDisassemble(const Bytes& code);

// Checks that the items claim every byte of a file of `size` bytes exactly
// once, in address order, and hold the file's bytes. Empty when they do.
std::vector<std::string> coverageProblems(const Disassembly& d, const Bytes& code);

// For tests of the compiler: what keeps `code` from being a well-formed
// object file whose every byte is accounted for (the disassembly's errors,
// then the coverage check's problems). Empty when there is nothing.
std::vector<std::string> objectProblems(const Bytes& code);

// The listing: one line per item ("0003  70 08 00 00 00  enter.1  params 8,
// vars 0", items longer than 8 bytes go on in lines of bytes only), each
// routine headed by its entry address after a blank line, errors and notes
// first as comment lines. `title`, when given, heads the listing.
std::string formatListing(const Disassembly& d, const std::string& title = "");

// For tests that compare object files: the two disassemblies' difference as
// a unified line diff (with 3 lines of context), headed by the sizes of both.
// Empty when the two files are equal.
std::string objectDiff(const Bytes& expected, const Bytes& actual);

} // namespace pgmc::dis
