// Type codes, identifier kinds and storage classes.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace pgmc {

// The type codes, one row each: the name the object code's listing gives
// it and its number (the numbers are the contract: rd and wr carry them).
#define PGMC_TYPE_CODES(X) \
    X(none, 0) X(integer, 1) X(real, 2) X(boolean, 3) X(char, 4) X(string, 5) X(strlit, 6) \
    X(array, 7) X(record, 8) X(enum, 9) X(file, 10) X(long, 11)

#define PGMC_TYPE_CODE(name, number) ty_##name = number,
enum TypeCode : uint8_t { PGMC_TYPE_CODES(PGMC_TYPE_CODE) };
#undef PGMC_TYPE_CODE
#define PGMC_TYPE_CODE(name, number) +1
const int typeCodeCount = 0 PGMC_TYPE_CODES(PGMC_TYPE_CODE);
#undef PGMC_TYPE_CODE

// Name of a TypeCode ("integer", "char" ...), or null for other values.
const char* typeCodeName(uint8_t type);

enum IdKind : uint8_t {
    ik_constant = 0, ik_shortconst = 1, ik_variable = 2, ik_type = 3, ik_procedure = 4,
    ik_function = 5
};

enum Storage : uint8_t { st_reference = 0, st_direct = 1, st_external = 2 };

// A set of type codes.
struct TypeSet {
    uint8_t has[typeCodeCount] = {};
    constexpr TypeSet() = default;
    constexpr TypeSet(std::initializer_list<TypeCode> members) {
        for (TypeCode t : members) has[t] = 1;
    }
    constexpr bool contains(uint8_t t) const { return t < typeCodeCount && has[t] != 0; }
};

// The simple types: a value of one is loaded and stored whole, and a
// function may return one.
inline constexpr TypeSet simpleTypes{ty_none, ty_integer, ty_real, ty_boolean, ty_char, ty_string,
                                     ty_enum, ty_file, ty_long};

// Bytes of a value of each type code; structured types take theirs from the tables.
extern const uint16_t typeSize[typeCodeCount];
inline uint16_t sizeOfType(uint8_t t) { return typeSize[t < typeCodeCount ? t : 0]; }

// What the code emitted so far denotes: a variable, an element or a result.
struct TypeItem {
    uint8_t type = ty_none;
    uint16_t typeRef = 0;
};

inline bool isInteger(uint8_t t) { return t == ty_integer || t == ty_long; }

} // namespace pgmc
