// Reading the params of a message: the members a method needs, each
// checked for its JSON type, a missing or mistyped one refused as
// Invalid params.
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

namespace pgmc::lsp {

using json = nlohmann::json;

// a parameter the method cannot do without
struct BadParams {
    std::string what;
};

// The member at `path` (object keys, outermost first), null when absent.
const json* find(const json& j, std::initializer_list<const char*> path);
// A string member, or BadParams naming `what`.
const std::string& stringAt(const json& params, std::initializer_list<const char*> path, const char* what);
// An integer member in 0 .. INT32_MAX, or BadParams naming `what`.
long integerAt(const json& params, std::initializer_list<const char*> path, const char* what);
// A boolean member; `otherwise` when absent or not a boolean.
bool flagAt(const json& params, std::initializer_list<const char*> path, bool otherwise = false);
// Whether a list of strings (the client's offers) holds `what`.
bool offers(const json& list, const char* what);

} // namespace pgmc::lsp
