// Type codes, identifier kinds and storage classes.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace pgmc {

enum TypeCode : uint8_t {
    ty_none = 0, ty_integer = 1, ty_real = 2, ty_boolean = 3, ty_char = 4, ty_string = 5,
    ty_strlit = 6, ty_array = 7, ty_record = 8, ty_enum = 9, ty_file = 10, ty_long = 11
};
const int typeCodeCount = 12;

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
