// Tokens and ranges: what the compiler's scanner read, as the editor
// colours, folds and selects it.
#include "lsp/features.h"

#include "lexer/symbols.h"
#include "lsp/describe.h"
#include "lsp/params.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace pgmc::lsp {

namespace {

// The legend of the semantic tokens: indices into these lists.
enum TokenType { tKeyword, tVariable, tParameter, tProperty, tEnumMember, tType, tFunction, tComment, tString, tNumber, tNamespace };
// In the order of TokenType: semanticTokens sends the enum's number and the client looks it up in
// this list, so a new type goes into both at the same place.
const char* const tokenTypes[] = {"keyword", "variable", "parameter", "property", "enumMember", "type",
                                  "function", "comment", "string", "number", "namespace"};
// a procedure is a function that gives no value
enum TokenModifier { mDeclaration = 1, mReadonly = 2, mDefaultLibrary = 4, mProcedure = 8 };
// The modifiers are bits, and bit n means the n-th name from 0: mProcedure is 8, bit 3,
// "procedure".
const char* const tokenModifiers[] = {"declaration", "readonly", "defaultLibrary", "procedure"};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

json Features::semanticTokensLegend() {
    return json{{"tokenTypes", tokenTypes}, {"tokenModifiers", tokenModifiers}};
}

std::vector<Features::Lexeme> Features::lexemes() const {
    std::vector<Lexeme> out;
    for (int file = 0; file < static_cast<int>(a.files.size()); ++file)
        for (const Token& t : a.files[static_cast<size_t>(file)].tokens) out.push_back({t, file});
    // Tokens are gathered file by file and then put in the order of their `order` field across
    // files; the stable sort leaves equal ones in file order.
    std::stable_sort(out.begin(), out.end(), [](const Lexeme& x, const Lexeme& y) { return x.order < y.order; });
    return out;
}

std::vector<Token> Features::withComments(int file) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    std::vector<Token> out;
    out.reserve(f.tokens.size() + f.comments.size());
    // both lists are in the order of the text
    std::merge(f.tokens.begin(), f.tokens.end(), f.comments.begin(), f.comments.end(), std::back_inserter(out),
               [](const Token& x, const Token& y) { return x.begin < y.begin; });
    return out;
}

// The index of the last token that begins strictly before the offset, or -1. With tokens beginning
// at 0, 5 and 9, offset 5 gives index 0; a caller that wants the token at 5 itself asks for 6. The
// list must be sorted by `begin`.
int Features::tokenBefore(const std::vector<Token>& list, size_t offset) {
    auto it = std::lower_bound(list.begin(), list.end(), offset,
                               [](const Token& l, size_t o) { return l.begin < o; });
    return static_cast<int>(it - list.begin()) - 1;
}

std::vector<std::pair<int, int>> Features::brackets(int file) const {
    // the compiler's, as indices of their first and last symbols
    std::vector<std::pair<int, int>> pairs;
    for (const Span& s : a.brackets) {
        if (s.file != file || s.end <= s.begin) continue;
        // A span's end lies one past its last byte, so the closing symbol is looked up at end - 1.
        // A pair stays only if it has two different symbols, the closing one later.
        int open = a.tokenAt(file, s.begin), close = a.tokenAt(file, s.end - 1);
        if (open >= 0 && close > open) pairs.emplace_back(open, close);
    }
    // selectionRanges relies on this order to find the innermost pair.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

json Features::semanticTokens(int file, const json&) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    std::string_view text = *f.text;
    std::vector<size_t> data;   // five numbers a token, made a JSON array at the end
    data.reserve((f.tokens.size() + f.comments.size()) * 5);
    size_t lastLine = 0, lastUnits = 0;
    auto put = [&](size_t begin, size_t end, int type, int modifiers) {
        size_t line = f.lines.lineOf(begin);
        size_t start = f.lines.lineStart(line);
        size_t units = unitsOf(text.substr(start, begin - start), client.encoding, f.coding);
        size_t length = unitsOf(text.substr(begin, end - begin), client.encoding, f.coding);
        // Leaving before lastLine and lastUnits change keeps the next token relative to the last
        // one sent. Blank lines inside a comment end here.
        if (length == 0) return;
        data.push_back(line - lastLine);
        data.push_back(line == lastLine ? units - lastUnits : units);
        data.push_back(length);
        data.push_back(static_cast<size_t>(type));
        data.push_back(static_cast<size_t>(modifiers));
        lastLine = line;
        lastUnits = units;
    };
    for (const Token& l : withComments(file)) {
        if (l.end <= l.begin) continue;
        if (l.is(commentSymbol)) {
            // a token a line: a comment over several lines in pieces
            for (size_t b = l.begin; b < l.end;) {
                size_t line = f.lines.lineOf(b);
                size_t lineEnd = f.lines.lineStart(line) + f.lines.line(text, line).size();
                size_t e = std::min<size_t>(l.end, lineEnd);
                put(b, e, tComment, 0);
                // The last line has no following start to go on from, and lineStart does not check
                // its index.
                if (line + 1 >= f.lines.lineCount()) break;
                b = f.lines.lineStart(line + 1);
            }
            continue;
        }
        switch (l.symbol) {
        case intcon:
        case longcon:
        case realcon: put(l.begin, l.end, tNumber, 0); continue;
        case charcon:
        case stringcon: put(l.begin, l.end, tString, 0); continue;
        case ident: break;
        default:
            // the reserved words, DIV, MOD, AND, OR and NOT among them
            if (isLetter(text[l.begin])) put(l.begin, l.end, tKeyword, 0);
            continue;
        }
        Place p = a.placeOf(file, l.begin);
        int e = a.entryAt(p);
        // The program's name is recognised by its place in the first file when no entry is found
        // there.
        if (e < 0 && file == 0 && !a.programName.empty() && l.begin == a.programNameAt) {
            put(l.begin, l.end, tNamespace, mDeclaration);
            continue;
        }
        if (e <= 0) continue;   // undeclared, or a name the compiler passed over
        int modifiers = e < firstProgramName ? mDefaultLibrary : 0;
        int d = a.declaredAt[static_cast<size_t>(e)];
        // Only the occurrence where the entry was entered counts as its declaration; the later
        // uses of the name go without the modifier.
        if (d >= 0 && a.entered[static_cast<size_t>(d)].at == p) modifiers |= mDeclaration;
        int type = tVariable;
        // A constant keeps the type tVariable and differs from a variable only by the readonly
        // modifier.
        switch (kindOf(a, e)) {
        case NameKind::routine:
            type = tFunction;
            if (a.ids[static_cast<size_t>(e)].kind == ik_procedure) modifiers |= mProcedure;
            break;
        case NameKind::parameter: type = tParameter; break;
        case NameKind::field: type = tProperty; break;
        case NameKind::constant: modifiers |= mReadonly; break;
        case NameKind::enumValue: type = tEnumMember; break;
        case NameKind::type: type = tType; break;
        case NameKind::program: type = tNamespace; break;
        case NameKind::variable: break;
        }
        put(l.begin, l.end, type, modifiers);
    }
    return json{{"data", std::move(data)}};
}

json Features::foldingRanges(int file, const json&) const {
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    std::vector<std::tuple<size_t, size_t, const char*>> folds;   // begin, end offsets, kind
    // routines, from the keyword to the end of the block
    for (const auto& [name, extent] : routineExtents(a, file)) folds.emplace_back(extent.begin, extent.end, nullptr);
    for (const Token& c : f.comments) folds.emplace_back(c.begin, c.end, "comment");
    const std::vector<Token>& symbols = f.tokens;
    for (const auto& [open, close] : brackets(file))
        folds.emplace_back(symbols[static_cast<size_t>(open)].begin, symbols[static_cast<size_t>(close)].end, nullptr);
    // CONST, TYPE, VAR and EXTERN sections, as the compiler read them
    for (const Section& s : a.sections)
        if (s.span.file == file) folds.emplace_back(s.span.begin, s.span.end, nullptr);
    // By beginning, and the longer first where two begin together, so that an outer fold comes
    // before the inner one.
    std::sort(folds.begin(), folds.end(), [](const auto& x, const auto& y) {
        return std::get<0>(x) != std::get<0>(y) ? std::get<0>(x) < std::get<0>(y) : std::get<1>(x) > std::get<1>(y);
    });
    json out = json::array();
    std::vector<std::pair<size_t, size_t>> seen;
    for (const auto& [b, e, kind] : folds) {
        size_t first = f.lines.lineOf(b), final = f.lines.lineOf(e > b ? e - 1 : b);
        if (final <= first) continue;   // a fold needs two lines
        // Of several folds over the same lines only the first in sorted order is sent, whatever
        // its kind.
        if (std::find(seen.begin(), seen.end(), std::make_pair(first, final)) != seen.end()) continue;
        seen.emplace_back(first, final);
        json r{{"startLine", first}, {"endLine", final}};
        if (kind) r["kind"] = kind;
        out.push_back(std::move(r));
    }
    return out;
}

json Features::selectionRanges(int file, const json& params) const {
    const json* positions = find(params, {"positions"});
    if (!positions || !positions->is_array()) throw BadParams{"positions missing or not an array"};
    const SourceFile& f = a.files[static_cast<size_t>(file)];
    const std::vector<Token>& list = f.tokens;
    // Brackets and routines depend on the file alone, so they are worked out once for all
    // positions.
    std::vector<std::pair<int, int>> pairs = brackets(file);
    std::map<size_t, Extent> routines = routineExtents(a, file);
    json out = json::array();
    for (const json& p : *positions) {
        long line = integerAt(p, {"line"}, "position.line");
        long character = integerAt(p, {"character"}, "position.character");
        std::optional<At> at = locate(file, line, character);
        // A position that cannot be located is taken as the end of the text, so that each position
        // still gets its own entry in the reply.
        size_t o = at ? at->offset : f.text->size();
        // the ranges that hold the position, smallest first: its symbol,
        // the BEGIN ... END blocks around it, the routines, the whole file
        std::vector<std::pair<size_t, size_t>> holding;
        // Asking for o + 1 includes a symbol that begins right at the cursor. One that ends there
        // counts too: a symbol from 4 to 9 holds offset 9 but not 10. Between two touching symbols
        // the later one wins.
        int i = tokenBefore(list, o + 1);
        if (i >= 0 && list[static_cast<size_t>(i)].end >= o)
            holding.emplace_back(list[static_cast<size_t>(i)].begin, list[static_cast<size_t>(i)].end);
        int innermost = -1;
        for (size_t k = 0; k < pairs.size(); ++k) {
            size_t b = list[static_cast<size_t>(pairs[k].first)].begin, e = list[static_cast<size_t>(pairs[k].second)].end;
            if (b <= o && o <= e) {
                holding.emplace_back(b, e);
                innermost = static_cast<int>(k);   // the pairs come in the order of their opening
            }
        }
        if (innermost >= 0) {
            // the statement of the innermost block that holds the position:
            // its symbols between the ";" at the block's own depth
            auto [open, close] = pairs[static_cast<size_t>(innermost)];
            // In BEGIN a := 1; b := 2 END the symbols are numbered 0 to 8. The ";" at 4 closes the
            // statement of symbols 1 to 3, and `start` moves to 5; the END at 8 closes symbols 5
            // to 7.
            int start = open + 1;
            for (int k = open + 1; k <= close; ++k) {
                const Token& l = list[static_cast<size_t>(k)];
                // a ";" of a bracket inside it separates nothing here
                bool nested = false;
                for (const auto& [ib, ie] : pairs) nested = nested || (ib > open && ie < close && ib < k && k < ie);
                bool ends = k == close || (!nested && l.is(semicolon));
                // An empty statement, as between a ";" and the END after it, has no symbols and
                // gives no range.
                if (ends && start < k) {
                    size_t b = list[static_cast<size_t>(start)].begin, e = list[static_cast<size_t>(k - 1)].end;
                    if (b <= o && o <= e) holding.emplace_back(b, e);
                }
                if (ends) start = k + 1;
            }
        }
        for (const auto& [name, extent] : routines)
            if (extent.begin <= o && o <= extent.end) holding.emplace_back(extent.begin, extent.end);
        // The whole file is added without a test, so `holding` is never empty and the chain below
        // never null.
        holding.emplace_back(0, f.text->size());
        // each range once, the shortest first; of two of one length the
        // later one first
        std::sort(holding.begin(), holding.end(), std::greater<>());
        holding.erase(std::unique(holding.begin(), holding.end()), holding.end());
        std::stable_sort(holding.begin(), holding.end(), [](const auto& x, const auto& y) {
            return x.second - x.first < y.second - y.first;
        });
        json chain;
        // Built from the largest range inwards: each new range takes the chain so far as its
        // parent, so what remains at the end is the smallest range, the one the protocol wants on
        // the outside.
        for (size_t k = holding.size(); k-- > 0;) {
            json r{{"range", range(file, holding[k].first, holding[k].second)}};
            if (!chain.is_null()) r["parent"] = std::move(chain);
            chain = std::move(r);
        }
        out.push_back(std::move(chain));
    }
    return out;
}

} // namespace pgmc::lsp
