/*
 * Looks up members of JSON params by key path and checks their types. find() does the walk for the
 * typed readers: stringAt and integerAt throw BadParams, while flagAt falls back to a default.
 * What find() and stringAt return points into the given JSON, which must outlive it.
 */
#include "lsp/params.h"

#include <cstdint>

namespace pgmc::lsp {

const json* find(const json& j, std::initializer_list<const char*> path) {
    const json* p = &j;
    for (const char* k : path) {
        if (!p->is_object()) return nullptr;
        auto it = p->find(k);
        if (it == p->end()) return nullptr;
        p = &*it;
    }
    return p;
}

const std::string& stringAt(const json& params, std::initializer_list<const char*> path, const char* what) {
    const json* p = find(params, path);
    if (!p || !p->is_string()) throw BadParams{std::string(what) + " missing or not a string"};
    return p->get_ref<const std::string&>();
}

long integerAt(const json& params, std::initializer_list<const char*> path, const char* what) {
    const json* p = find(params, path);
    if (!p || !(p->is_number_integer() || p->is_number_unsigned()))
        throw BadParams{std::string(what) + " missing or not an integer"};
    // Checked while still unsigned, because a large value need not fit a long and could change in
    // the conversion below.
    if (p->is_number_unsigned() && p->get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
        throw BadParams{std::string(what) + " out of range"};
    long v = p->get<long>();
    if (v < 0 || v > INT32_MAX) throw BadParams{std::string(what) + " out of range"};
    return v;
}

bool flagAt(const json& params, std::initializer_list<const char*> path, bool otherwise) {
    const json* p = find(params, path);
    return p && p->is_boolean() ? p->get<bool>() : otherwise;
}

bool offers(const json& list, const char* what) {
    // Anything but an array, null included, offers nothing; elements that are not strings are
    // passed over.
    if (!list.is_array()) return false;
    for (const auto& x : list)
        if (x.is_string() && x.get<std::string>() == what) return true;
    return false;
}

} // namespace pgmc::lsp
