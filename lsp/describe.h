// What a name is, in source form, from the tables of an analysis.
#pragma once

#include "lsp/analysis.h"

#include <string>
#include <vector>

namespace pgmc::lsp {

// The declaration of the entry as it could be written: "VAR COUNT: INTEGER",
// "FUNCTION F(A: REAL; VAR B: LONG): BOOLEAN", "CONST WIDTH = 640",
// "TYPE COLOR = (RED, GREEN, BLUE)"; for a standard procedure or function
// its argument pattern.
std::string declarationText(const Analysis& a, int entry);
// Where the entry lives: its level and frame offset, EXTERN number, code
// address or standard number.
std::string placementText(const Analysis& a, int entry);
// A type by its code and typeRef: a type identifier's name where one was
// declared for it (unless `expand`), else its structure.
std::string typeText(const Analysis& a, uint8_t type, uint16_t typeRef, bool expand = false);

enum class NameKind { program, routine, parameter, variable, field, constant, enumValue, type };
NameKind kindOf(const Analysis& a, int entry);
bool isRecordBlock(const Analysis& a, int block);

} // namespace pgmc::lsp
