/*
 * Turns an object file into a listing and compares two files by their listings. A Tracer starts at
 * the entry word and follows control, letting every item claim its bytes in a shared owner table;
 * it then tries enter instructions that no call reached, and result() turns what is still
 * unclaimed into data. The linear variant decodes byte after byte and follows nothing. Both give a
 * Disassembly, which formatListing prints and coverageProblems checks against the file. objectDiff
 * lists both files and pairs their lines with addresses left out, so that moved code still
 * matches.
 */
#include "pgmdis/disasm.h"

#include "pgmdis/isa.h"
#include "codegen/opcodes.h"
#include "symtab/tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>

namespace pgmc::dis {

namespace {

// At least four hex digits, more when the value needs them: 18 gives 0x0012.
std::string address(uint32_t a) {
    char b[16];
    snprintf(b, sizeof b, "0x%04x", a);
    return b;
}

std::string number(long long v) { return std::to_string(v); }

} // namespace

// The fewest significant digits that read back as f (each count tried in
// turn, rounded by printf), written in fixed or in exponent form, whichever
// is shorter, fixed when both are as long. A whole number in fixed form
// shows its exact digits.
std::string shortestFloatText(float f) {
    // NaN and infinity must leave here: their printed text has no 'e', which the loop that
    // collects the digits needs in order to stop.
    if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    // The sign comes from the sign bit, not from a comparison with 0, so negative zero gives "-0".
    // All later steps work on the absolute value.
    std::string sign = std::signbit(f) ? "-" : "";
    if (f == 0) return sign + "0";
    char b[48];
    // Precision p prints p + 1 significant digits. Nine digits identify every float, so the search
    // ends at precision 8 at the latest; 0.1f already reads back from "1e-01" at precision 0.
    for (int precision = 0;; ++precision) {
        snprintf(b, sizeof b, "%.*e", precision, static_cast<double>(std::fabs(f)));
        if (precision >= 8 || strtof(b, nullptr) == std::fabs(f)) break;
    }
    // The printed text is split into digits without the point and a decimal exponent: 1500 is
    // printed as "1.5e+03" and gives digits "15" and exponent 3.
    std::string digits;
    const char* p = b;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int n = static_cast<int>(digits.size());

    // The exponent has a sign and at least two digits, the form printf also uses. These characters
    // count in the comparison of lengths at the end.
    std::string scientific = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e" +
                             (exponent < 0 ? "-" : "+") + (std::abs(exponent) < 10 ? "0" : "") +
                             std::to_string(std::abs(exponent));
    std::string fixed;
    // The digits begin -exponent places behind the point, so one zero fewer goes before them:
    // digits "15" with exponent -4 give "0." + "000" + "15".
    if (exponent < 0)
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    else if (n <= exponent + 1) {
        // The digits end at or before the units place, so the number is whole. Padding "digits"
        // with zeros would not give its exact value when it is large, so printf writes it again;
        // the longest float has 39 digits, which b can hold.
        snprintf(b, sizeof b, "%.0f", static_cast<double>(std::fabs(f)));   // a whole number, all its digits
        fixed = b;
    }
    else
        fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
    // 100000 has six characters in fixed form against five in "1e+05", so the exponent form is
    // taken; 0.00015 and 1.5e-04 are equally long, so the fixed form is.
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

namespace {

// Low byte first: the bytes 34 12 in hex give 0x1234. There is no bounds check; the caller makes
// sure that at + 1 lies inside c.
uint16_t wordAt(const Bytes& c, uint32_t at) { return static_cast<uint16_t>(c[at] | c[at + 1] << 8); }

// Low byte first like wordAt, with four bytes that the caller has checked. Each byte is widened to
// unsigned before its shift, so a top byte of 128 or more does not reach the sign bit of an int.
uint32_t longAt(const Bytes& c, uint32_t at) {
    return static_cast<uint32_t>(c[at]) | static_cast<uint32_t>(c[at + 1]) << 8 |
           static_cast<uint32_t>(c[at + 2]) << 16 | static_cast<uint32_t>(c[at + 3]) << 24;
}

std::string realText(uint32_t bits) {
    float f;
    // Copying the bits gives the float of the same pattern; reading bits through a float pointer
    // would break the aliasing rules.
    memcpy(&f, &bits, sizeof f);
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Without a precision argument to_chars gives the shortest text that reads back as f. It
    // writes no NUL byte, so the string is cut at r.ptr.
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, f);
    std::string s(b, r.ptr);
#else
    std::string s = shortestFloatText(f);   // a C++ library without float to_chars
#endif
    // Keeps a whole real distinct from an integer: 3 becomes "3.0". A text with a point or an
    // exponent stays as it is, and the letters i and n keep "inf" and "nan" from getting the
    // suffix.
    if (s.find_first_of(".ein") == std::string::npos) s += ".0";
    return s;
}

// A character code as the program would write it, for byte values that are
// likely characters.
std::string charNote(unsigned v) {
    // The note starts with a space because callers append it directly to the number: 65 gives "65
    // 'A'". Other codes add nothing, and a quote is doubled inside its quotes.
    if (v < 32 || v > 126) return "";
    if (v == '\'') return " ''''";
    return std::string(" '") + static_cast<char>(v) + "'";
}

// Quote and backslash get a backslash and bytes outside 32 to 126 become \x and two hex digits, so
// a line feed shows as \x0a and cannot break the listing line.
std::string quoted(const uint8_t* p, size_t n) {
    std::string s = "\"";
    for (size_t i = 0; i < n; ++i) {
        unsigned c = p[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 32 && c <= 126) {
            s += static_cast<char>(c);
        } else {
            char b[8];
            snprintf(b, sizeof b, "\\x%02x", c);
            s += b;
        }
    }
    return s + "\"";
}

// Level 0 means that the instruction has no level and gets no suffix; otherwise the level follows
// a point, as in enter.1.
std::string mnemonicOf(const InstructionInfo& info) {
    std::string m = info.mnemonic;
    if (info.level != 0) m += "." + number(info.level);
    return m;
}

// The value of a stored constant, as a constant item shows it.
std::string constantText(const Bytes& c, uint32_t at, OperandKind kind) {
    // Each prefix has to stay five characters long, space included, since operandText cuts it off
    // by that count. Tracer::constant also compares these texts, and there the prefix tells a word
    // from a long of the same value.
    switch (kind) {
    case opd_constByte: return "byte " + number(c[at]) + charNote(c[at]);
    case opd_constInt: return "word " + number(static_cast<int16_t>(wordAt(c, at)));
    case opd_constLong: return "long " + number(static_cast<int32_t>(longAt(c, at)));
    default: return "real " + realText(longAt(c, at));
    }
}

// Signs are applied only when the operand is printed: a word of 0xffff is kept as 65535 and
// becomes -1 for opd_int. For opd_text the value is the length of the text.
struct Operand {
    OperandKind kind;
    uint32_t offset;      // from the opcode
    uint32_t value;       // the byte, word or long as unsigned bits
};

// The operands of the instruction at `at`, whose size has been checked.
std::vector<Operand> operandsOf(const Bytes& c, uint32_t at, const InstructionInfo& info) {
    std::vector<Operand> ops;
    uint32_t offset = 1;
    for (OperandKind k : info.operands) {
        if (k == opd_none) continue;
        uint32_t p = at + offset;
        uint32_t v = 0;
        switch (operandSize(k)) {
        case 1: v = c[p]; break;
        case 2: v = wordAt(c, p); break;
        default: v = longAt(c, p); break;
        }
        ops.push_back({k, offset, v});
        // The characters of a text follow its length byte and belong to no operand of their own,
        // so they are skipped here. A text of 5 characters at offset 1 puts the next operand at
        // offset 7.
        offset += static_cast<uint32_t>(operandSize(k)) + (k == opd_text ? v : 0);
    }
    return ops;
}

std::string operandText(const Bytes& c, uint32_t at, const Operand& o) {
    switch (o.kind) {
    case opd_byte: case opd_word: return number(o.value);
    case opd_char: return number(o.value) + charNote(o.value);
    case opd_typeCode: {
        const char* t = typeCodeName(static_cast<uint8_t>(o.value));
        return t ? std::string(t) : "type " + number(o.value) + " (unknown)";
    }
    case opd_function: {
        std::string n = standardFunctionName(static_cast<int>(o.value));
        return n.empty() ? number(o.value) + " (unknown)" : n + " (" + number(o.value) + ")";
    }
    case opd_procedure: {
        std::string n = standardProcedureName(static_cast<int>(o.value));
        return n.empty() ? number(o.value) + " (unknown)" : n + " (" + number(o.value) + ")";
    }
    case opd_int: return number(static_cast<int16_t>(o.value));
    case opd_long: return number(static_cast<int32_t>(o.value));
    case opd_real: return realText(o.value);
    // The text starts one byte behind its operand offset, after the length byte.
    case opd_text: return quoted(&c[at + o.offset + 1], o.value);
    case opd_target: case opd_entry: case opd_caseTable: return address(o.value);
    // This runs before Tracer::constant checks the address, and in a linear decoding no such check
    // follows. The value is therefore read only if it lies wholly inside c; otherwise the address
    // stands alone.
    case opd_constByte: case opd_constInt: case opd_constLong: case opd_constReal: {
        std::string s = address(o.value);
        if (o.value + static_cast<uint32_t>(constantSize(o.kind)) <= c.size())
            s += " = " + constantText(c, o.value, o.kind).substr(5);
        return s;
    }
    case opd_none: break;
    }
    return "";
}

Item instructionItem(const Bytes& c, uint32_t at, uint32_t size, const InstructionInfo& info) {
    Item it;
    it.address = at;
    it.kind = ItemKind::instruction;
    it.bytes.assign(c.begin() + at, c.begin() + at + size);
    it.mnemonic = mnemonicOf(info);
    // Counts the operands that operandsOf returns, which leaves out opd_none, so labels are
    // matched to the operands actually present. An operand with a null label is printed without
    // one.
    int i = 0;
    for (const Operand& o : operandsOf(c, at, info)) {
        if (!it.operands.empty()) it.operands += ", ";
        const char* label = info.labels[i++];
        if (label) it.operands += std::string(label) + " ";
        it.operands += operandText(c, at, o);
    }
    return it;
}

Item dataItem(const Bytes& c, uint32_t at, uint32_t size) {
    Item it;
    it.address = at;
    it.kind = ItemKind::data;
    it.bytes.assign(c.begin() + at, c.begin() + at + size);
    it.mnemonic = "db";
    for (uint8_t b : it.bytes) it.operands += (it.operands.empty() ? "" : ", ") + number(b);
    return it;
}

// Unclaimed bytes become data, in lines of at most 8 bytes.
void addData(const Bytes& c, uint32_t from, uint32_t to, std::vector<Item>& items) {
    // 19 bytes give lines of 8, 8 and 3. An empty range adds nothing, which lets rawDisassemble
    // call this before each instruction without a test.
    for (uint32_t p = from; p < to; p += 8) items.push_back(dataItem(c, p, std::min(8u, to - p)));
}

// Needs at least two bytes in c; both callers test the size first.
Item entryItem(const Bytes& c) {
    Item it;
    it.address = 0;
    it.kind = ItemKind::entryWord;
    it.bytes.assign(c.begin(), c.begin() + 2);
    it.mnemonic = "entry";
    it.operands = address(wordAt(c, 0));
    return it;
}

// The state of one disassembly: which item claims each byte, the routines
// found, the addresses still to follow.
class Tracer {
public:
    // Only a pointer to the bytes is kept, so they must outlive the Tracer. Every byte starts
    // unclaimed.
    explicit Tracer(const Bytes& c)
        : code(&c), size(static_cast<uint32_t>(c.size())), owner(c.size(), -1) {}

    void run();
    Disassembly result();

private:
    const Bytes* code;
    uint32_t size;
    std::vector<int> owner;            // item index per byte, -1 while unclaimed
    std::vector<Item> items;
    std::vector<std::string> errors, notes;
    // Keyed by entry address, so several calls of one routine share a record. Keys are tested
    // against the file size before they are added, so a key can index owner.
    std::map<uint32_t, Routine> routines;
    // Addresses found but not yet followed, last in first out. It is empty whenever trace()
    // returns.
    std::vector<uint32_t> work;
    // A trial from an enter instruction that no call reaches: it must not
    // join code found before it, and its paths must end in ret.
    bool trial = false;
    // The number of items when the trial began: an item with a lower index was there before it.
    size_t trialItems = 0;
    // Counted for each halt and ret instruction decoded, but read only at the end of a trial,
    // which first sets both to 0.
    int halts = 0, rets = 0;

    const Bytes& c() const { return *code; }
    void error(uint32_t at, const std::string& message) { errors.push_back(address(at) + ": " + message); }
    std::string describe(int index) const;
    int firstClaimed(uint32_t from, uint32_t to) const;
    void add(Item item);
    void nameList();
    void follow(uint32_t at);
    void trace(uint32_t start);
    void reference(uint32_t at, const InstructionInfo& info, const Operand& o);
    void caseTable(uint32_t table, uint32_t at, const std::string& mnemonic, bool byteSelector);
    void constant(uint32_t where, OperandKind kind, uint32_t at, const std::string& mnemonic);
    void findUncalledRoutines();
    void checkRoutines();
};

// The index must be that of an existing item, so callers pass an owner only after testing that it
// is not -1.
std::string Tracer::describe(int index) const {
    const Item& it = items[index];
    switch (it.kind) {
    case ItemKind::entryWord: return "the entry word";
    case ItemKind::name: return "the external name at " + address(it.address);
    case ItemKind::endNames: return "the end of the name list at " + address(it.address);
    case ItemKind::instruction: return it.mnemonic + " at " + address(it.address);
    case ItemKind::caseCount: case ItemKind::caseLabel: return "the CASE table at " + address(it.address);
    case ItemKind::constant: return "the constant at " + address(it.address);
    case ItemKind::data: break;
    }
    return "data at " + address(it.address);
}

// Gives the item that owns the lowest claimed byte of the range, or -1 if all are free. The range
// must end within the file, as owner is not tested here.
int Tracer::firstClaimed(uint32_t from, uint32_t to) const {
    for (uint32_t p = from; p < to; ++p)
        if (owner[p] >= 0) return owner[p];
    return -1;
}

// Overwrites any earlier owner without a test, so callers look for overlaps first. The index is
// taken before the push, when the size of items is still the place the new item will get.
void Tracer::add(Item item) {
    int index = static_cast<int>(items.size());
    for (uint32_t p = item.address; p < item.address + item.bytes.size(); ++p) owner[p] = index;
    items.push_back(std::move(item));
}

// Names from offset 2, each with its NUL byte, up to the empty name.
void Tracer::nameList() {
    uint32_t p = 2;
    for (;;) {
        uint32_t end = p;
        while (end < size && c()[end] != 0) ++end;
        // Also taken when the file ends right behind the entry word. Names read before this point
        // stay claimed, and run() goes on to trace the entry address.
        if (end >= size) {
            error(p, "the external-name list runs past the end of the file");
            return;
        }
        Item it;
        it.address = p;
        // The item includes the NUL byte. From offset 2 the bytes A, B, 0, 0 give a name of 3
        // bytes at 2 and the end item of 1 byte at 5.
        it.bytes.assign(c().begin() + p, c().begin() + end + 1);
        if (end == p) {
            it.kind = ItemKind::endNames;
            it.mnemonic = "endnames";
            add(std::move(it));
            return;
        }
        it.kind = ItemKind::name;
        it.mnemonic = "name";
        it.operands = quoted(&c()[p], end - p);
        if (end - p > significantLength)
            notes.push_back(address(p) + ": external name of more than " + number(significantLength) + " characters");
        add(std::move(it));
        p = end + 1;
    }
}

// follow() can push more addresses while it runs, so the loop goes on until nothing is left. When
// it returns, everything that can be reached from start has been decoded or reported.
void Tracer::trace(uint32_t start) {
    work.push_back(start);
    while (!work.empty()) {
        uint32_t at = work.back();
        work.pop_back();
        follow(at);
    }
}

// Decodes one path of control from `at` until it ends or joins code
// decoded before.
void Tracer::follow(uint32_t at) {
    for (;;) {
        if (at >= size) {
            error(at, "control runs past the end of the file");
            return;
        }
        int o = owner[at];
        if (o >= 0) {
            const Item& it = items[o];
            // Arriving at the start of a decoded instruction is how loops and shared code end a
            // path. Any other claimed byte means that control runs into data, a name or the inside
            // of an instruction, which is an error.
            if (it.kind == ItemKind::instruction && it.address == at) {
                if (trial && static_cast<size_t>(o) < trialItems)
                    error(at, "control joins code outside the routine");
                return;
            }
            error(at, std::string("control reaches ") + (it.address == at ? "" : "the middle of ") +
                          describe(o));
            return;
        }
        const InstructionInfo* info = instructionInfo(c()[at]);
        if (info == nullptr) {
            error(at, "byte " + number(c()[at]) + " on a path of control is no opcode");
            return;
        }
        std::string mnemonic = mnemonicOf(*info);
        long n = instructionSize(&c()[at], size - at);
        if (n <= 0) {
            error(at, mnemonic + " runs past the end of the file");
            return;
        }
        uint32_t next = at + static_cast<uint32_t>(n);
        // The byte at `at` is known to be free, so only the rest of the instruction is tested.
        int other = firstClaimed(at + 1, next);
        if (other >= 0) {
            error(at, mnemonic + " overlaps " + describe(other));
            return;
        }
        // The instruction claims its bytes before its operands are followed, so that a table or
        // constant lying on top of it is found as an overlap.
        add(instructionItem(c(), at, static_cast<uint32_t>(n), *info));
        for (const Operand& op : operandsOf(c(), at, *info)) reference(at, *info, op);
        // reference() has already queued the jump and branch targets and the code around a CASE
        // table. What remains is whether control also reaches the following byte, as it does after
        // a branch not taken or a call that returns.
        switch (info->flow) {
        case flow_stop:
            if (c()[at] == op_halt) ++halts;
            else if (info->mnemonic == std::string("ret")) ++rets;
            return;
        case flow_jump: case flow_case:
            return;
        case flow_next: case flow_branch: case flow_call:
            at = next;
            break;
        }
    }
}

// Follows what an operand addresses: code, a routine, a CASE table or a
// stored constant.
void Tracer::reference(uint32_t at, const InstructionInfo& info, const Operand& o) {
    std::string mnemonic = mnemonicOf(info);
    switch (o.kind) {
    case opd_target: case opd_entry:
        if (o.value >= size) {
            error(at, mnemonic + " target " + address(o.value) + " lies outside the file");
            return;
        }
        if (o.kind == opd_entry) {
            Routine& r = routines[o.value];
            r.entry = o.value;
            r.called = true;
            // a routine decoded before, also from a trial, is not followed again
            int known = owner[o.value];
            // If it were queued, follow() would report that a trial joins code outside the
            // routine, although a trial may call an older routine.
            if (known >= 0 && items[known].kind == ItemKind::instruction && items[known].address == o.value)
                return;
        }
        work.push_back(o.value);
        return;
    case opd_caseTable:
        // The opcode decides how the labels are shown: with a byte selector as characters where
        // possible, otherwise as signed words.
        caseTable(o.value, at, mnemonic, c()[at] == op_caseb);
        return;
    case opd_constByte: case opd_constInt: case opd_constLong: case opd_constReal:
        constant(o.value, o.kind, at, mnemonic);
        return;
    default:
        return;
    }
}

// The table: a count word, then per label its value word and the address of
// its element; the code behind the table goes on after each element.
void Tracer::caseTable(uint32_t table, uint32_t at, const std::string& mnemonic, bool byteSelector) {
    // Another instruction that uses the same table adds nothing, since its elements were queued
    // the first time.
    if (table < size && owner[table] >= 0) {
        const Item& it = items[owner[table]];
        if (it.kind == ItemKind::caseCount && it.address == table) return;
    }
    if (table + 2 > size) {
        error(at, mnemonic + " table " + address(table) + " lies outside the file");
        return;
    }
    uint32_t count = wordAt(c(), table);
    // The count word takes 2 bytes and each label 4, so 3 labels end 14 bytes behind the start.
    // The count is at most 65535, so the product fits in 32 bits.
    uint32_t end = table + 2 + 4 * count;
    if (end > size) {
        error(table, "the CASE table of " + number(count) + " labels runs past the end of the file");
        return;
    }
    int other = firstClaimed(table, end);
    if (other >= 0) {
        error(table, "the CASE table of " + mnemonic + " at " + address(at) + " overlaps " + describe(other));
        return;
    }
    Item head;
    head.address = table;
    head.kind = ItemKind::caseCount;
    head.bytes.assign(c().begin() + table, c().begin() + table + 2);
    head.mnemonic = "table";
    head.operands = number(count) + (count == 1 ? " label" : " labels");
    add(std::move(head));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t p = table + 2 + 4 * i;
        uint16_t value = wordAt(c(), p);
        uint16_t element = wordAt(c(), p + 2);
        Item label;
        label.address = p;
        label.kind = ItemKind::caseLabel;
        label.bytes.assign(c().begin() + p, c().begin() + p + 4);
        label.mnemonic = "label";
        label.operands = (byteSelector ? number(value) + charNote(value) : number(static_cast<int16_t>(value))) +
                         " -> " + address(element);
        add(std::move(label));
        // An element outside the file is reported, but its label stays in the listing and the
        // other elements are still followed.
        if (element >= size) error(p, "the element address " + address(element) + " lies outside the file");
        else work.push_back(element);
    }
    // The case instruction ends its own path in follow(), so the code behind the table is reached
    // only because it is queued here. That also holds for a table with no labels.
    if (end >= size) error(table, "no code follows the CASE table");
    else work.push_back(end);
}

void Tracer::constant(uint32_t where, OperandKind kind, uint32_t at, const std::string& mnemonic) {
    uint32_t n = static_cast<uint32_t>(constantSize(kind));
    if (where + n > size) {
        error(at, mnemonic + " constant " + address(where) + " lies outside the file");
        return;
    }
    Item it;
    it.address = where;
    it.kind = ItemKind::constant;
    it.bytes.assign(c().begin() + where, c().begin() + where + n);
    it.mnemonic = "const";
    it.operands = constantText(c(), where, kind);
    int other = firstClaimed(where, where + n);
    if (other >= 0) {
        const Item& o = items[other];
        // Several instructions may load one constant, provided they agree on its address, type and
        // value. A word and a long at the same address share bytes but differ in their text, so
        // they are reported.
        if (o.kind == ItemKind::constant && o.address == where && o.operands == it.operands) return;
        error(at, "the constant " + address(where) + " that " + mnemonic + " loads overlaps " + describe(other));
        return;
    }
    add(std::move(it));
}

// A routine that no call reaches still begins with its enter instruction
// (above the main level, at least the reserved bytes in its frame) and all its
// paths end in ret within bytes that nothing else claims.
void Tracer::findUncalledRoutines() {
    // The limit keeps the word read at p + 1 inside the file. After a trial that is kept, the
    // bytes it claimed are passed over by the owner test.
    for (uint32_t p = 0; p + 5 <= size; ++p) {
        if (owner[p] >= 0) continue;
        uint8_t op = c()[p];
        // The enter opcodes above the main level are tested as one range: the one of mainLevel is
        // excluded, the one of maxRoutineLevel included.
        if (op <= atLevel(op_enter, mainLevel) || op > atLevel(op_enter, maxRoutineLevel)) continue;
        if (wordAt(c(), p + 1) < frameReserve) continue;
        // a trial only adds items, errors and routines: undone by cutting back
        std::map<uint32_t, Routine> routinesBefore = routines;
        // For items and errors the old sizes are enough, because they only grow. The routines are
        // copied whole, since a call in the trial can also mark an older routine as called.
        size_t itemsBefore = items.size(), errorsBefore = errors.size();
        trial = true;
        trialItems = itemsBefore;
        halts = rets = 0;
        routines[p].entry = p;
        trace(p);
        trial = false;
        // At least one ret is required because code that only loops gives neither an error nor a
        // halt. The counts include routines that the trial reached for the first time through its
        // own calls.
        if (errors.size() == errorsBefore && halts == 0 && rets > 0) continue;
        // Owners are freed while the items still tell which bytes they claimed, so this has to
        // come before the resize. The freed bytes can then start a later trial.
        for (size_t i = itemsBefore; i < items.size(); ++i)
            for (uint32_t q = items[i].address; q < items[i].address + items[i].bytes.size(); ++q) owner[q] = -1;
        items.resize(itemsBefore);
        errors.resize(errorsBefore);
        routines = std::move(routinesBefore);
    }
}

void Tracer::checkRoutines() {
    for (auto& [entry, r] : routines) {
        int o = owner[entry];
        // If no instruction starts at the entry, follow() has already reported why, so no note is
        // added. Passing this test also means that the opcode is known and info below is not null.
        if (o < 0 || items[o].kind != ItemKind::instruction || items[o].address != entry) continue;
        const InstructionInfo* info = instructionInfo(c()[entry]);
        bool isEnter = info->mnemonic == std::string("enter");
        if (isEnter) r.level = info->level;
        if (r.main && r.level != mainLevel)
            notes.push_back(address(entry) + ": the entry address holds " + items[o].mnemonic +
                            ", not enter.1");
        // Calling the enter of the main level is noted as well, not just calling some other
        // instruction.
        if (r.called && (!isEnter || r.level == mainLevel))
            notes.push_back(address(entry) + ": a call reaches " + items[o].mnemonic +
                            ", not the enter of a routine");
    }
}

void Tracer::run() {
    // After this or the next return nothing is claimed, so result() shows the whole file as data
    // beside the error.
    if (size > maxObjectSize) {
        error(0, "the file has " + number(size) + " bytes; an object file has at most " +
                     number(maxObjectSize));
        return;
    }
    if (size < 2) {
        error(0, "the file is too short for the entry word (" + number(size) + " bytes)");
        return;
    }
    // The entry word and the names are claimed before any code is followed, so control that runs
    // into them is reported. An entry address of 0, for example, gives "control reaches the entry
    // word".
    add(entryItem(c()));
    nameList();
    uint32_t entry = wordAt(c(), 0);
    if (entry >= size) {
        error(0, "the entry address " + address(entry) + " lies outside the file");
    } else {
        Routine& main = routines[entry];
        main.entry = entry;
        main.main = true;
        trace(entry);
    }
    // Comes after the trace from the entry address so that trials see only what is left over, and
    // before checkRoutines, which also sets the levels of the routines found here.
    findUncalledRoutines();
    checkRoutines();
}

// Moves the items and messages out, so it can be called only once, after run().
Disassembly Tracer::result() {
    Disassembly d;
    d.size = size;
    uint32_t p = 0;
    while (p < size) {
        if (owner[p] >= 0) {
            // Items do not overlap and p moves from end to end, so p is at the start of an item
            // here and its size leads to the next one.
            p += static_cast<uint32_t>(items[owner[p]].bytes.size());
            continue;
        }
        uint32_t end = p;
        while (end < size && owner[end] < 0) ++end;
        // The new data items are not entered in owner. That does no harm, because p jumps past
        // them at once.
        addData(c(), p, end, items);
        p = end;
    }
    // Items are in the order they were found until now. No two share an address, so the sorted
    // order is unique.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.address < b.address; });
    d.items = std::move(items);
    for (auto& [entry, r] : routines) d.routines.push_back(r);
    d.errors = std::move(errors);
    d.notes = std::move(notes);
    return d;
}

std::string hexBytes(const Bytes& b, size_t from, size_t to) {
    std::string s;
    char t[4];
    for (size_t i = from; i < to; ++i) {
        snprintf(t, sizeof t, "%02x", b[i]);
        if (!s.empty()) s += ' ';
        s += t;
    }
    return s;
}

void appendItem(std::string& out, const Item& it) {
    char a[16];
    snprintf(a, sizeof a, "%04x  ", it.address);
    std::string line = a;
    // Eight bytes take 16 digits and 7 spaces, the 23 columns to which shorter items are padded.
    std::string hex = hexBytes(it.bytes, 0, std::min<size_t>(8, it.bytes.size()));
    line += hex + std::string(hex.size() < 23 ? 23 - hex.size() : 0, ' ') + "  ";
    line += it.mnemonic + std::string(it.mnemonic.size() < 9 ? 9 - it.mnemonic.size() : 1, ' ');
    line += it.operands;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
    // Longer items continue on lines with only an address and bytes, 8 per line: a name of 20
    // bytes takes three lines.
    for (size_t k = 8; k < it.bytes.size(); k += 8) {
        snprintf(a, sizeof a, "%04x  ", static_cast<unsigned>(it.address + k));
        out += a + hexBytes(it.bytes, k, std::min(k + 8, it.bytes.size())) + "\n";
    }
}

// A newline ends a line rather than starting one, so text that ends in a newline gives no extra
// empty line at the end. Empty lines in between are kept.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return lines;
}

// What lines are matched by: an item line without its address, so that code
// moved by an inserted byte still pairs with its counterpart.
std::string diffKey(const std::string& line) {
    // Relies on the layout of appendItem: four hex digits and two spaces. Headings and empty lines
    // are compared whole. Addresses inside operands stay in the key, so a jump to a moved target
    // still shows as changed.
    if (line.size() >= 6 && line[4] == ' ' && line[5] == ' ' &&
        std::all_of(line.begin(), line.begin() + 4, [](char ch) { return isxdigit(static_cast<unsigned char>(ch)); }))
        return line.substr(6);
    return line;
}

} // namespace

Disassembly disassemble(const Bytes& code) {
    Tracer t(code);
    t.run();
    return t.result();
}

Disassembly rawDisassemble(const Bytes& code) {
    Disassembly d;
    d.size = static_cast<uint32_t>(code.size());
    // Tells formatListing not to put blank lines before data, which here can turn up between any
    // two instructions.
    d.linear = true;
    uint32_t p = 0;
    if (code.size() >= 2) {
        d.items.push_back(entryItem(code));
        p = 2;
    }
    // Start of the bytes that did not decode and are not yet in an item; p is the end of them.
    // They are written out at 8 bytes, before the next instruction and at the end, so items stay
    // in address order.
    uint32_t dataStart = p;
    while (p < code.size()) {
        long n = instructionSize(&code[p], code.size() - p);
        if (n <= 0) {
            ++p;
            if (p - dataStart == 8) {
                addData(code, dataStart, p, d.items);
                dataStart = p;
            }
            continue;
        }
        addData(code, dataStart, p, d.items);
        // A positive size is taken to mean that the opcode is known, so the result of
        // instructionInfo is used without a null test.
        d.items.push_back(instructionItem(code, p, static_cast<uint32_t>(n), *instructionInfo(code[p])));
        p += static_cast<uint32_t>(n);
        dataStart = p;
    }
    addData(code, dataStart, p, d.items);
    return d;
}

std::vector<std::string> coverageProblems(const Disassembly& d, const Bytes& code) {
    std::vector<std::string> problems;
    if (d.size != code.size())
        problems.push_back("the disassembly is of " + number(d.size) + " bytes, the file has " +
                           number(static_cast<long long>(code.size())));
    // The end of what has been claimed so far, which assumes items in address order. It has 64
    // bits so that an address plus a size cannot wrap. Items at 0 to 1 and from 5 on give "0x0002:
    // claimed by no item".
    uint64_t next = 0;
    for (const Item& it : d.items) {
        if (it.bytes.empty()) problems.push_back(address(it.address) + ": an item without bytes");
        if (it.address < next)
            problems.push_back(address(it.address) + ": claimed twice (" + it.mnemonic + ")");
        else if (it.address > next)
            problems.push_back(address(static_cast<uint32_t>(next)) + ": claimed by no item");
        uint64_t end = it.address + static_cast<uint64_t>(it.bytes.size());
        if (end > code.size()) {
            problems.push_back(address(it.address) + ": " + it.mnemonic + " runs past the end of the file");
        } else if (!std::equal(it.bytes.begin(), it.bytes.end(), code.begin() + it.address)) {
            problems.push_back(address(it.address) + ": " + it.mnemonic + " shows bytes the file does not hold");
        }
        // An item that lies inside an earlier one must not move the end back, or bytes already
        // claimed would be reported as a gap.
        next = std::max(next, end);
    }
    if (next < code.size()) problems.push_back(address(static_cast<uint32_t>(next)) + ": claimed by no item");
    return problems;
}

// Tracing errors come first, then gaps and overlaps. Notes are left out, so a file with notes
// alone gives an empty list.
std::vector<std::string> objectProblems(const Bytes& code) {
    Disassembly d = disassemble(code);
    std::vector<std::string> problems = d.errors;
    for (std::string& p : coverageProblems(d, code)) problems.push_back(std::move(p));
    return problems;
}

std::string formatListing(const Disassembly& d, const std::string& title) {
    std::string out;
    if (!title.empty()) out += "; " + title + ": " + number(d.size) + " bytes\n";
    for (const std::string& e : d.errors) out += "; error: " + e + "\n";
    for (const std::string& n : d.notes) out += "; note: " + n + "\n";
    std::map<uint32_t, const Routine*> byEntry;
    // The map points into d.routines and is used only during this call. A routine gets its heading
    // only where an item begins at its entry address.
    for (const Routine& r : d.routines) byEntry[r.entry] = &r;
    const Item* previous = nullptr;
    for (const Item& it : d.items) {
        auto r = byEntry.find(it.address);
        if (r != byEntry.end()) {
            if (!out.empty()) out += "\n";
            const Routine& routine = *r->second;
            if (routine.main) {
                out += "; main program " + address(routine.entry) + "\n";
            } else {
                // Builds the part in brackets, such as "level 2, never called". The comma appears
                // only if a level came before, and without either part the brackets are dropped.
                std::string about;
                if (routine.level != 0) about = "level " + number(routine.level);
                if (!routine.called) about += std::string(about.empty() ? "" : ", ") + "never called";
                out += "; routine " + address(routine.entry) + (about.empty() ? "" : " (" + about + ")") + "\n";
            }
        } else if (!out.empty() && (previous == nullptr || (!d.linear && it.kind == ItemKind::data &&
                                                            previous->kind != ItemKind::data))) {
            // Sets the leading comment lines apart from the first item and, unless the listing is
            // linear, a run of data from the item before it.
            out += "\n";
        }
        appendItem(out, it);
        previous = &it;
    }
    return out;
}

namespace {

// The edit script that turns lines ka into lines kb: ' ' a line of both,
// '-' of the first only, '+' of the second only. A common prefix and
// suffix are taken as they are; the middle by its longest common
// subsequence, unless that table would be too large.
std::vector<char> editScript(const std::vector<std::string>& ka, const std::vector<std::string>& kb) {
    size_t pre = 0;
    while (pre < ka.size() && pre < kb.size() && ka[pre] == kb[pre]) ++pre;
    size_t suf = 0;
    // The suffix stops where the prefix ended, so no line counts for both. With one line x against
    // two, the prefix takes one, the suffix none, and the script is ' ' and '+'.
    while (suf < ka.size() - pre && suf < kb.size() - pre &&
           ka[ka.size() - 1 - suf] == kb[kb.size() - 1 - suf])
        ++suf;
    size_t n = ka.size() - pre - suf, m = kb.size() - pre - suf;
    std::vector<char> script(pre, ' ');
    if (n * m <= 4000000) {
        // at(i, j) is the length of the longest common subsequence of the lines from i and from j
        // on, filled from the end; row n and column m stay 0. It is at most the smaller of n and
        // m, which the limit on n * m keeps to 2000, so 16 bits are enough.
        std::vector<uint16_t> len((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> uint16_t& { return len[i * (m + 1) + j]; };
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = ka[pre + i] == kb[pre + j] ? static_cast<uint16_t>(at(i + 1, j + 1) + 1)
                                                      : std::max(at(i + 1, j), at(i, j + 1));
        size_t i = 0, j = 0;
        while (i < n || j < m) {
            // Walks forward and drops the line whose loss keeps the longer remainder. A tie
            // removes from ka first, so a replaced line shows as '-' followed by '+'.
            if (i < n && j < m && ka[pre + i] == kb[pre + j]) {
                script.push_back(' ');
                ++i;
                ++j;
            } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
                script.push_back('-');
                ++i;
            } else {
                script.push_back('+');
                ++j;
            }
        }
    } else {
        // Still a valid script, but lines common to both middles are shown as removed and added
        // again.
        script.insert(script.end(), n, '-');
        script.insert(script.end(), m, '+');
    }
    script.insert(script.end(), suf, ' ');
    return script;
}

// The script's changes as hunks with 3 lines of context, lines of a for
// ' ' and '-', of b for '+'.
std::string formatHunks(const std::vector<char>& script, const std::vector<std::string>& a,
                        const std::vector<std::string>& b) {
    struct Row {
        char op;
        size_t ia, ib;
    };
    std::vector<Row> rows;
    size_t ia = 0, ib = 0;
    for (char op : script) {
        // Each row stores both positions before its own line is counted. For a '+' row ia is
        // therefore the next line of a, which gives the hunk header its start even when the hunk
        // begins with an added line.
        rows.push_back({op, ia, ib});
        if (op != '+') ++ia;
        if (op != '-') ++ib;
    }
    const size_t context = 3;
    std::string out;
    size_t r = 0;
    while (r < rows.size()) {
        if (rows[r].op == ' ') {
            ++r;
            continue;
        }
        size_t first = r >= context ? r - context : 0;
        size_t last = r;   // one past the hunk's last row
        size_t k = r;
        while (k < rows.size()) {
            if (rows[k].op != ' ') {
                last = k + 1;
                ++k;
                continue;
            }
            size_t run = k;
            while (run < rows.size() && rows[run].op == ' ') ++run;
            // Up to 6 unchanged lines stay inside the hunk, as 3 lines of context from each side
            // would cover them all. From 7 on at least one line lies between, so the next hunk's
            // context cannot repeat lines of this one.
            if (run < rows.size() && run - k <= 2 * context) {
                k = run;
                continue;
            }
            break;
        }
        size_t end = std::min(rows.size(), last + context);
        // The header needs both counts before the rows are written: a ' ' row counts on both
        // sides, '-' and '+' on one.
        size_t countA = 0, countB = 0;
        for (size_t q = first; q < end; ++q) {
            if (rows[q].op != '+') ++countA;
            if (rows[q].op != '-') ++countB;
        }
        out += "@@ -" + number(static_cast<long long>(rows[first].ia + 1)) + "," +
               number(static_cast<long long>(countA)) + " +" +
               number(static_cast<long long>(rows[first].ib + 1)) + "," +
               number(static_cast<long long>(countB)) + " @@\n";
        for (size_t q = first; q < end; ++q) {
            const Row& row = rows[q];
            out += row.op;
            // The address in an unchanged row can differ between the two files, since diffKey
            // ignores it; the one shown is from a.
            out += row.op == '+' ? b[row.ib] : a[row.ia];
            out += "\n";
        }
        r = end;
    }
    return out;
}

} // namespace

std::string objectDiff(const Bytes& expected, const Bytes& actual) {
    // Equal files give an empty string; otherwise the two header lines make the result non-empty,
    // so callers can test it for emptiness.
    if (expected == actual) return "";
    std::vector<std::string> a = splitLines(formatListing(disassemble(expected)));
    std::vector<std::string> b = splitLines(formatListing(disassemble(actual)));
    // The keys match a and b line for line. The script is made from the keys, but its positions
    // are used to print the full lines, so none may be dropped here.
    std::vector<std::string> ka, kb;
    for (const std::string& l : a) ka.push_back(diffKey(l));
    for (const std::string& l : b) kb.push_back(diffKey(l));
    return "--- expected: " + number(static_cast<long long>(expected.size())) + " bytes\n" +
           "+++ actual: " + number(static_cast<long long>(actual.size())) + " bytes\n" +
           formatHunks(editScript(ka, kb), a, b);
}

} // namespace pgmc::dis
