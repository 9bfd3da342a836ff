// Signature help: the parameters of the routine whose call the cursor is
// in, and the one being written.
#include "lsp/features.h"

#include "lexer/symbols.h"
#include "lsp/describe.h"

namespace pgmc::lsp {

namespace {

// The parameters of a standard routine's description, "PROCEDURE
// CIRCLE(INTEGER, INTEGER, INTEGER)": what its first parenthesis holds,
// split at the commas outside brackets.
std::vector<std::pair<size_t, size_t>> listedParameters(const std::string& label) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t open = label.find('(');
    if (open == std::string::npos) return out;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = start; i < label.size(); ++i) {
        char c = label[i];
        if (c == '[' || c == '(') ++depth;
        if ((c == ']' || c == ')') && depth > 0) {
            --depth;
            continue;
        }
        if ((c == ')' && depth == 0) || (c == ',' && depth == 0)) {
            if (i > start) out.emplace_back(start, i);
            if (c == ')') break;
            start = i + 1;
            while (start < label.size() && label[start] == ' ') ++start;
        }
    }
    return out;
}

} // namespace

json Features::signatureHelp(const At& at, const json&) const {
    const std::vector<Token>& list = a.files[static_cast<size_t>(at.file)].tokens;
    // back from the cursor to the "(" of the call it is in, counting the
    // commas of that call
    // where the parser began a statement or ended some, the call, if any,
    // has ended: at the symbol the cursor is in or stands before, or at one
    // passed over
    int active = 0, depth = 0, callee = -1;
    int before = tokenBefore(list, at.offset);
    if (static_cast<size_t>(before + 1) < list.size() && list[static_cast<size_t>(before) + 1].beginsStatement)
        return nullptr;
    for (int i = before; i >= 0; --i) {
        const Token& l = list[static_cast<size_t>(i)];
        if (l.beginsStatement) return nullptr;
        if (l.end > at.offset) continue;
        if (l.endsStatements) return nullptr;
        if (l.is(rparen) || l.is(rbrack)) {
            ++depth;
        } else if (l.is(lbrack)) {
            if (depth > 0) {
                --depth;
            } else {
                active = 0;   // the commas were an index's
            }
        } else if (l.is(lparen)) {
            if (depth > 0) {
                --depth;
                continue;
            }
            // parentheses in an expression, not a call's: the call is
            // further out, if any
            if (i == 0 || !list[static_cast<size_t>(i) - 1].is(ident)) {
                active = 0;
                continue;
            }
            callee = i - 1;
            break;
        } else if (l.is(comma) && depth == 0) {
            ++active;
        }
    }
    if (callee < 0 || !list[static_cast<size_t>(callee)].is(ident)) return nullptr;
    int e = a.entryAt(a.placeOf(at.file, list[static_cast<size_t>(callee)].begin));
    if (e <= 0 || kindOf(a, e) != NameKind::routine) return nullptr;

    std::string label;
    std::vector<std::pair<size_t, size_t>> params;
    const IdEntry& r = a.ids[static_cast<size_t>(e)];
    if (e < firstProgramName) {
        label = declarationText(a, e);
        params = listedParameters(label);
    } else {
        // a declared routine's parameters one by one, each as declared
        label = (r.kind == ik_function ? "FUNCTION " : "PROCEDURE ") + a.entryName(e);
        int lastParam = r.typeRef < a.blocks.size() ? a.blocks[r.typeRef].lastParam : 0;
        for (int p = e + 1; p <= lastParam && p < static_cast<int>(a.ids.size()); ++p) {
            label += params.empty() ? "(" : "; ";
            size_t start = label.size();
            label += declarationText(a, p);
            params.emplace_back(start, label.size());
        }
        if (!params.empty()) label += ")";
        if (r.kind == ik_function) {
            std::string whole = declarationText(a, e);
            label += whole.substr(whole.rfind(": "));
        }
    }
    json parameters = json::array();
    for (const auto& [pb, pe] : params) {
        // the protocol's label offsets count UTF-16 code units; these texts are ASCII
        parameters.push_back({{"label", {pb, pe}}});
    }
    // a list that goes on ("...") takes every further argument
    if (!params.empty() && active >= static_cast<int>(params.size()) &&
        label.compare(params.back().first, 3, "...") == 0)
        active = static_cast<int>(params.size()) - 1;
    json signature{{"label", label}, {"parameters", parameters}};
    return json{{"signatures", json::array({signature})}, {"activeSignature", 0}, {"activeParameter", active}};
}

} // namespace pgmc::lsp
