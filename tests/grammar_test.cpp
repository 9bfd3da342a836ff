// The grammar of the reference (docs/language.md, its Grammar section)
// against the compiler. The rules are read from the document itself: each
// section quotes its rules as the Grammar section has them, every rule is
// quoted somewhere and used, and programs generated at random from the
// rules compile without a syntax error. Where the grammar alone cannot say
// what a program needs (declared names of the right kind, the arguments a
// routine takes, an INTEGER width), the generator follows the reference's
// text; the rules it generates by its own hand are checked to read as it
// expects, so that a changed rule cannot go unnoticed.
#include "tests/docs.h"
#include "tests/harness.h"

#include "driver/compiler.h"
#include "symtab/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using namespace pgmc;
using namespace pgmc::test;

namespace {

// ---- the rules

struct Node {
    enum Kind { seq, alt, opt, rep, terminal, symbol } kind = seq;
    std::string text;           // a terminal's spelling, a symbol's name
    std::vector<Node> items;
};

struct Grammar {
    std::map<std::string, Node> rules;
    std::map<std::string, std::string> texts;   // each rule as written, blanks collapsed
    std::vector<std::string> order;
};

// The symbols of the lexical rules, which the grammar does not define.
const std::set<std::string> tokens = {"ident", "number", "char", "string"};

std::string collapsed(const std::string& s) {
    return std::regex_replace(std::regex_replace(s, std::regex(R"(\s+)"), " "), std::regex(R"(^ | $)"), "");
}

class RuleReader {
public:
    explicit RuleReader(const std::string& text) : s(text) {}

    // Name = expression . ...
    Grammar read() {
        Grammar g;
        for (;;) {
            skipBlanks();
            if (at >= s.size()) break;
            size_t start = at;
            std::string name = word();
            if (name.empty()) throw std::runtime_error("a rule's name expected at " + s.substr(at, 20));
            expect('=');
            Node rhs = expression();
            expect('.');
            if (g.rules.count(name)) throw std::runtime_error("two rules for " + name);
            g.rules[name] = rhs;
            g.texts[name] = collapsed(s.substr(start, at - start));
            g.order.push_back(name);
        }
        return g;
    }

private:
    const std::string& s;
    size_t at = 0;

    void skipBlanks() {
        while (at < s.size() && isspace(static_cast<unsigned char>(s[at]))) ++at;
    }
    std::string word() {
        skipBlanks();
        size_t b = at;
        while (at < s.size() && (isalnum(static_cast<unsigned char>(s[at])) || s[at] == '_')) ++at;
        return s.substr(b, at - b);
    }
    bool peek(char c) {
        skipBlanks();
        return at < s.size() && s[at] == c;
    }
    void expect(char c) {
        if (!peek(c)) throw std::runtime_error(std::string("'") + c + "' expected at " + s.substr(at, 30));
        ++at;
    }
    Node expression() {
        Node a{Node::alt, "", {sequence()}};
        while (peek('|')) {
            ++at;
            a.items.push_back(sequence());
        }
        return a.items.size() == 1 ? a.items[0] : a;
    }
    Node sequence() {
        Node q{Node::seq, "", {}};
        for (;;) {
            skipBlanks();
            if (at >= s.size()) break;
            char c = s[at];
            if (c == '"') {
                size_t end = s.find('"', at + 1);
                q.items.push_back(Node{Node::terminal, s.substr(at + 1, end - at - 1), {}});
                at = end + 1;
            } else if (c == '[' || c == '{' || c == '(') {
                ++at;
                Node inner = expression();
                expect(c == '[' ? ']' : c == '{' ? '}' : ')');
                q.items.push_back(c == '(' ? inner : Node{c == '[' ? Node::opt : Node::rep, "", {inner}});
            } else if (isalpha(static_cast<unsigned char>(c))) {
                q.items.push_back(Node{Node::symbol, word(), {}});
            } else {
                break;
            }
        }
        return q;
    }
};

// The ```ebnf blocks of the reference, by the heading of their section.
std::vector<std::pair<std::string, std::string>> ebnfBlocks() {
    std::vector<std::pair<std::string, std::string>> blocks;
    for (const DocSection& s : docSections(readDoc("language.md")))
        for (const CodeBlock& c : s.code)
            if (c.info == "ebnf") blocks.emplace_back(s.heading, c.text);
    return blocks;
}

Grammar documentedGrammar() {
    for (const auto& [heading, text] : ebnfBlocks())
        if (heading == "Grammar") return RuleReader(text).read();
    return {};
}

void symbolsOf(const Node& n, std::set<std::string>& out) {
    if (n.kind == Node::symbol) out.insert(n.text);
    for (const Node& i : n.items) symbolsOf(i, out);
}

// ---- what the generated program declares

enum Kind { k_const, k_type, k_var, k_proc, k_func };

struct Name {
    std::string id;
    Kind kind;
    int type = ty_none;              // the type code of a constant, variable or type
    int depth = 0;                   // the scope that declares it
    std::vector<bool> params;        // of a routine: true for a VAR parameter
    std::vector<int> paramTypes;
    bool standard = false;
    int number = 0;                  // a standard routine's
};

struct Pending {
    std::string id;
    Kind kind;
};

// Everything the generation changes, so that an alternative that cannot be
// completed is undone whole.
struct State {
    std::string out;
    std::vector<Name> names;
    std::vector<Pending> pending;
    std::vector<int> routines;   // the routine of each open scope, by index in names (-1: main)
    int fresh = 0;
    int lineStart = 0;
    std::set<std::string> used;   // the rules a completed part of the program took
};

struct CannotGenerate {};

class Generator {
public:
    Generator(const Grammar& grammar, unsigned seed) : g(grammar), rng(seed) {
        computeHeights();
        initCompiler();
        for (int i = 1; i <= idTop; ++i) {
            const IdEntry& e = idtbl[i];
            if (e.name[0] == '\0') continue;
            Name n{e.name, k_const, e.type, 0, {}, {}, true, e.address};
            switch (e.kind) {
            case ik_constant:
            case ik_shortconst: n.kind = k_const; break;
            case ik_type: n.kind = k_type; break;
            case ik_procedure: n.kind = k_proc; break;
            case ik_function: n.kind = k_func; break;
            default: continue;
            }
            st.names.push_back(n);
        }
        st.routines.push_back(-1);
    }

    std::string program() {
        symbol("Program", 0);
        return st.out;
    }
    const std::set<std::string>& rulesUsed() const { return st.used; }

private:
    const Grammar& g;
    std::mt19937 rng;
    State st;
    std::map<std::string, int> heights;
    std::vector<std::string> context;   // the rules being generated, innermost last
    static const int maxDepth = 22;

    int random(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    // ---- output

    void emit(const std::string& t) {
        if (!st.out.empty() && st.out.back() != '\n') st.out += ' ';
        st.out += t;
        if (t == ";" || st.out.size() - static_cast<size_t>(st.lineStart) > 100) {
            st.out += '\n';
            st.lineStart = static_cast<int>(st.out.size());
        }
    }

    std::string lastToken() const {
        size_t end = st.out.find_last_not_of(" \n");
        if (end == std::string::npos) return "";
        size_t begin = st.out.find_last_of(" \n", end);
        return st.out.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
    }

    bool inside(const std::string& rule) const {
        return std::find(context.begin(), context.end(), rule) != context.end();
    }

    // keywords in any letter case
    std::string spelled(const std::string& t) {
        bool word = std::all_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (!word || random(4) != 0) return t;
        std::string lower = t;
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }

    std::string token(const std::string& kind) {
        if (kind == "number") {
            static const char* const numbers[] = {"0", "1", "2", "3", "7", "10", "255", "1000", "40000",
                                                  "2.5", "1E3", "0x1F", "32767"};
            return random(3) ? std::to_string(random(12)) : numbers[random(13)];
        }
        if (kind == "char") return random(8) ? std::string("'") + static_cast<char>('A' + random(26)) + "'" : "''''";
        if (kind == "string") {
            static const char* const strings[] = {"''", "'AB'", "'It''s'", "'Hello, world'"};
            return strings[random(4)];
        }
        throw CannotGenerate{};   // ident: only through a rule that names what it is
    }

    // ---- names

    int scope() const { return static_cast<int>(st.routines.size()) - 1; }

    std::string freshName() { return "N" + std::to_string(++st.fresh); }

    Name declared(const std::string& id, Kind kind, int type) const {
        Name n;
        n.id = id;
        n.kind = kind;
        n.type = type;
        n.depth = scope();
        return n;
    }

    // The visible names of a kind that pass the test, innermost first.
    std::vector<const Name*> visible(Kind kind, const std::function<bool(const Name&)>& test = {}) const {
        std::vector<const Name*> found;
        std::set<std::string> hidden;
        for (auto it = st.names.rbegin(); it != st.names.rend(); ++it) {
            if (hidden.count(it->id)) continue;
            hidden.insert(it->id);
            if (it->kind == kind && (!test || test(*it))) found.push_back(&*it);
        }
        return found;
    }

    const Name& pick(const std::vector<const Name*>& names) {
        if (names.empty()) throw CannotGenerate{};
        return *names[static_cast<size_t>(random(static_cast<int>(names.size())))];
    }

    const Name* lookup(const std::string& id) const {
        for (auto it = st.names.rbegin(); it != st.names.rend(); ++it)
            if (it->id == id) return &*it;
        return nullptr;
    }

    // The type code of a type written at `text`'s start, or of a constant.
    int typeOfText(const std::string& text) const {
        std::istringstream in(text);
        std::string first;
        in >> first;
        std::string upper = first;
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (upper == "ARRAY") return ty_array;
        if (upper == "STRING") return ty_string;
        if (upper == "RECORD") return ty_record;
        if (upper == "(") return ty_enum;
        if (upper == "+" || upper == "-") in >> upper;
        if (upper.empty()) return ty_none;
        if (upper[0] == '\'') return ty_char;
        if (isdigit(static_cast<unsigned char>(upper[0]))) {
            if (upper.starts_with("0X")) return ty_integer;
            if (upper.find_first_of(".E") != std::string::npos) return ty_real;
            return std::stol(upper) > 32767 ? ty_long : ty_integer;
        }
        const Name* n = lookup(upper);
        return n ? n->type : ty_none;
    }

    // The rules X = ident: what the name must be.
    void name(const std::string& rule) {
        if (rule == "ProgramName" || rule == "FieldId") {
            emit(freshName());
        } else if (rule == "ConstId" || rule == "TypeId" || rule == "VarId" || rule == "ParamId") {
            std::string id = freshName();
            emit(id);
            if (rule == "ConstId" && inside("Enumeration"))
                st.names.push_back(declared(id, k_const, ty_enum));   // declared at once
            else
                st.pending.push_back(Pending{id, rule == "ConstId" ? k_const : rule == "TypeId" ? k_type : k_var});
        } else if (rule == "ProcedureId" || rule == "FunctionId") {
            // nested no deeper than a routine of a routine: deeper is error 58
            if (scope() >= 2) throw CannotGenerate{};
            std::string id = freshName();
            emit(id);
            st.names.push_back(declared(id, rule == "FunctionId" ? k_func : k_proc, ty_none));
            st.routines.push_back(static_cast<int>(st.names.size()) - 1);   // its parameters' scope
        } else if (rule == "ConstName") {
            // a sign only before an INTEGER constant
            bool signed_ = lastToken() == "+" || lastToken() == "-";
            emit(pick(visible(k_const, [&](const Name& n) { return !signed_ || n.type == ty_integer; })).id);
        } else if (rule == "TypeName") {
            emit(pick(visible(k_type)).id);
        } else if (rule == "EnumTypeName") {
            emit(pick(visible(k_type, [](const Name& n) { return n.type == ty_enum; })).id);
        } else if (rule == "VariableName") {
            // a FILE first in READ or WRITE is the file, not an item
            bool transfer = inside("ReadCall") || inside("WriteCall");
            emit(pick(visible(k_var, [&](const Name& n) { return !transfer || n.type != ty_file; })).id);
        } else if (rule == "FileVariable") {
            emit(pick(visible(k_var, [](const Name& n) { return n.type == ty_file; })).id);
        } else if (rule == "ProcedureName") {
            emit(pick(visible(k_proc, [](const Name& n) { return !n.standard; })).id);
        } else if (rule == "FunctionName") {
            if (context.size() >= 2 && context[context.size() - 2] == "Assignment") {
                // the result, in the function's own statement part only
                int self = st.routines.back();
                if (self < 0 || st.names[static_cast<size_t>(self)].kind != k_func) throw CannotGenerate{};
                emit(st.names[static_cast<size_t>(self)].id);
            } else {
                emit(pick(visible(k_func, [](const Name& n) { return !n.standard; })).id);
            }
        } else if (rule == "StdFunctionName") {
            emit(pick(visible(k_func, [](const Name& n) { return n.standard; })).id);
        } else {
            ADD_FAILURE() << "a name rule the generator does not know: " << rule;
            throw CannotGenerate{};
        }
    }

    // ---- the rules generated by hand, with the text each must have

    void arguments(Name routine, int depth) {
        if (routine.params.empty()) return;
        emit("(");
        for (size_t i = 0; i < routine.params.size(); ++i) {
            if (i > 0) emit(",");
            symbol(routine.params[i] ? "Variable" : "Argument", depth);
        }
        emit(")");
    }

    // A standard procedure with its pattern's arguments: a literal of the
    // type for a value, a variable of the type for a variable.
    void standardProcedure() {
        const Name p = pick(visible(k_proc, [](const Name& n) { return n.standard && argumentPattern(n.number); }));
        emit(p.id);
        const char* pattern = argumentPattern(p.number);
        if (!*pattern) return;
        emit("(");
        for (const char* a = pattern; *a; ++a) {
            if (a != pattern) emit(",");
            PatternArgument arg = patternArgument(*a);
            if (!arg.variable) {
                emit(arg.type == ty_real ? "1.5" : arg.type == ty_char ? "'C'" : std::to_string(random(100)));
            } else {
                emit(pick(visible(k_var, [&](const Name& n) { return arg.type == -1 || n.type == arg.type; })).id);
            }
        }
        emit(")");
    }

    bool byHand(const std::string& rule, int depth) {
        if (rule == "RecordType") {
            // the fields of a RECORD take a static level above their block's:
            // no deeper than the seven levels there are
            int records = static_cast<int>(std::count(context.begin(), context.end(), rule));
            if (scope() + 1 + records > maxLevel - 1) throw CannotGenerate{};
            return false;
        }
        if (rule == "ProcedureCall") {
            attempt({[&] {
                         symbol("ProcedureName", depth);
                         arguments(*lookup(lastToken()), depth);
                     },
                     [&] { standardProcedure(); }, [&] { symbol("ReadCall", depth); },
                     [&] { symbol("WriteCall", depth); }});
            return true;
        }
        if (rule == "FunctionCall") {
            symbol("FunctionName", depth);
            arguments(*lookup(lastToken()), depth);
            return true;
        }
        if (rule == "WriteItem") {
            // a width and decimals are INTEGERs; decimals only for a REAL
            switch (random(3)) {
            case 0: symbol("Expression", depth); break;
            case 1:
                symbol("Expression", depth);
                emit(":");
                emit(std::to_string(random(20)));
                break;
            default:
                emit("2.5");
                emit(":");
                emit(std::to_string(random(20)));
                emit(":");
                emit(std::to_string(random(5)));
                break;
            }
            return true;
        }
        return false;
    }

    // ---- declarations completed: the names they declare become visible

    void completed(const std::string& rule, size_t start) {
        std::string text = st.out.substr(start);
        auto after = [&](char c) { return text.substr(text.find(c) + 1); };
        if (rule == "ConstDecl" || rule == "TypeDecl" || rule == "VarGroup" || rule == "ParamGroup") {
            std::string type = after(rule == "ConstDecl" || rule == "TypeDecl" ? '=' : ':');
            int code = typeOfText(type);
            std::string upper = collapsed(text).substr(0, 4);
            for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            bool byReference = rule == "ParamGroup" && upper == "VAR ";
            for (const Pending& p : st.pending) {
                st.names.push_back(declared(p.id, p.kind, code));
                if (rule == "ParamGroup") {
                    Name& routine = st.names[static_cast<size_t>(st.routines.back())];
                    routine.params.push_back(byReference);
                    routine.paramTypes.push_back(code);
                }
            }
            st.pending.clear();
        } else if (rule == "RoutineDecl") {
            // its parameters and locals go out of sight
            int depth = scope();
            st.routines.pop_back();
            std::erase_if(st.names, [&](const Name& n) { return n.depth >= depth; });
        }
    }

    // ---- the generation

    // Tries the choices in turn (in a random order) until one can be
    // generated; each failed one is undone whole.
    void attempt(std::vector<std::function<void()>> choices) {
        std::shuffle(choices.begin(), choices.end(), rng);
        for (auto& choice : choices) {
            State saved = st;
            std::vector<std::string> savedContext = context;
            try {
                choice();
                return;
            } catch (const CannotGenerate&) {
                st = saved;
                context = savedContext;
            }
        }
        throw CannotGenerate{};
    }

    // Generated if it can be, else left out.
    void optionally(const std::function<void()>& part) {
        State saved = st;
        std::vector<std::string> savedContext = context;
        try {
            part();
        } catch (const CannotGenerate&) {
            st = saved;
            context = savedContext;
        }
    }

    void symbol(const std::string& rule, int depth) {
        if (tokens.count(rule)) {
            emit(token(rule));
            return;
        }
        auto r = g.rules.find(rule);
        if (r == g.rules.end()) throw std::runtime_error("no rule " + rule);
        context.push_back(rule);
        size_t start = st.out.size();
        const Node& rhs = r->second;
        if (rhs.kind == Node::seq && rhs.items.size() == 1 && rhs.items[0].kind == Node::symbol &&
            rhs.items[0].text == "ident")
            name(rule);
        else if (!byHand(rule, depth + 1))
            node(rhs, depth + 1);
        context.pop_back();
        completed(rule, start);
        st.used.insert(rule);
    }

    void node(const Node& n, int depth) {
        bool deep = depth > maxDepth;
        switch (n.kind) {
        case Node::terminal: emit(spelled(n.text)); break;
        case Node::symbol: symbol(n.text, depth); break;
        case Node::seq:
            for (const Node& i : n.items) node(i, depth);
            break;
        case Node::opt:
            if (!deep && random(2)) optionally([&] { node(n.items[0], depth); });
            break;
        case Node::rep:
            if (!deep)
                for (int k = random(3); k > 0; --k) optionally([&] { node(n.items[0], depth); });
            break;
        case Node::alt: {
            std::vector<const Node*> order;
            for (const Node& i : n.items) order.push_back(&i);
            if (deep) {
                // the shallowest alternatives only, so that generation ends
                int least = height(*order[0]);
                for (const Node* i : order) least = std::min(least, height(*i));
                std::erase_if(order, [&](const Node* i) { return height(*i) > least; });
            }
            std::vector<std::function<void()>> choices;
            for (const Node* i : order) choices.push_back([&, i] { node(*i, depth); });
            attempt(choices);
            break;
        }
        }
    }

    // The depth of the shallowest sentence of each rule.
    int height(const Node& n) {
        switch (n.kind) {
        case Node::terminal: return 0;
        case Node::symbol: {
            auto h = heights.find(n.text);
            return h == heights.end() ? (tokens.count(n.text) ? 0 : 1000) : h->second;
        }
        case Node::opt:
        case Node::rep: return 0;
        case Node::seq: {
            int h = 0;
            for (const Node& i : n.items) h = std::max(h, height(i));
            return h;
        }
        case Node::alt: {
            int h = 1000;
            for (const Node& i : n.items) h = std::min(h, height(i));
            return h;
        }
        }
        return 1000;
    }

    void computeHeights() {
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& [rule, rhs] : g.rules) {
                int h = std::min(1000, height(rhs) + 1);
                auto it = heights.find(rule);
                if (it == heights.end() || h < it->second) {
                    heights[rule] = h;
                    changed = true;
                }
            }
        }
    }
};

// The error numbers of faults of the syntax: a symbol missing or out of
// place, a name of the wrong kind where the grammar names the kind, an
// argument of a standard procedure or a field width that does not fit
// where its place is part of the syntax. Errors of types and declarations
// (30, 31, 33, 38, 40 to 54 but 7, 58, 61) are not among them.
const std::set<int> syntaxErrors = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17,
                                    18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 35, 55, 57, 60};

std::vector<int> batchErrors(const std::string& source, int& status, std::string& reports) {
    CompileResult r = compileUnchecked(source, "", {"--batch", "T"});
    status = r.status;
    reports = r.err;
    std::vector<int> numbers;
    static const std::regex report(R"(: error (\d+): )");
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), report); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1]));
    return numbers;
}

} // namespace

// The Grammar section holds the whole grammar: every symbol a rule uses is
// a rule or a lexical symbol, every rule is reached from Program, and the
// other sections quote rules exactly as the Grammar section has them, each
// rule quoted at least once.
TEST(grammar, theSectionsQuoteTheGrammar) {
    Grammar g = documentedGrammar();
    ASSERT_TRUE(g.rules.count("Program"));
    std::set<std::string> used, reached = {"Program"};
    for (const auto& [rule, rhs] : g.rules) symbolsOf(rhs, used);
    for (const std::string& s : used) EXPECT_TRUE(g.rules.count(s) || tokens.count(s)) << s;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [rule, rhs] : g.rules) {
            if (!reached.count(rule)) continue;
            std::set<std::string> next;
            symbolsOf(rhs, next);
            for (const std::string& s : next) grew |= reached.insert(s).second;
        }
    }
    std::set<std::string> quoted;
    for (const auto& [heading, text] : ebnfBlocks()) {
        if (heading == "Grammar") continue;
        SCOPED_TRACE(heading);
        Grammar q = RuleReader(text).read();
        for (const std::string& rule : q.order) {
            quoted.insert(rule);
            ASSERT_TRUE(g.texts.count(rule)) << rule << " is not in the Grammar section";
            EXPECT_EQ(q.texts[rule], g.texts[rule]);
        }
    }
    for (const std::string& rule : g.order) {
        EXPECT_TRUE(reached.count(rule)) << rule << " is never used";
        EXPECT_TRUE(quoted.count(rule)) << rule << " is quoted by no section";
    }
}

// Each section that quotes rules shows them in a program, in it or in one
// of its subsections (tested to compile by reference.examplesCompile).
TEST(grammar, eachQuotingSectionHasAnExample) {
    std::vector<DocSection> sections = docSections(readDoc("language.md"));
    for (size_t i = 0; i < sections.size(); ++i) {
        const DocSection& s = sections[i];
        bool quotes = std::any_of(s.code.begin(), s.code.end(), [](const CodeBlock& c) { return c.info == "ebnf"; });
        if (!quotes || s.heading == "Grammar") continue;
        bool example = false;
        for (size_t j = i; j < sections.size() && (j == i || sections[j].level > s.level); ++j)
            for (const CodeBlock& c : sections[j].code) example |= c.info.starts_with("pgmc");
        EXPECT_TRUE(example) << s.heading << " quotes rules but shows no program";
    }
}

// The rules the generator writes by its own hand read as it writes them.
TEST(grammar, theRulesGeneratedByHand) {
    Grammar g = documentedGrammar();
    const std::map<std::string, std::string> expected = {
        {"ProcedureCall", R"x(ProcedureCall = ProcedureName [ "(" Argument { "," Argument } ")" ] | ReadCall | WriteCall .)x"},
        {"FunctionCall", R"x(FunctionCall = FunctionName [ "(" Argument { "," Argument } ")" ] .)x"},
        {"WriteItem", R"(WriteItem = Expression [ ":" Expression [ ":" Expression ] ] .)"},
        {"Argument", R"(Argument = Expression .)"},
    };
    for (const auto& [rule, text] : expected) EXPECT_EQ(g.texts[rule], text);
}

// Programs generated at random from the rules compile without a syntax
// error, and every rule is used by some of them.
TEST(grammar, generatedProgramsHaveNoSyntaxError) {
    Grammar g = documentedGrammar();
    ASSERT_FALSE(g.rules.empty());
    int programs = 0;
    std::set<int> reported;
    std::set<std::string> used;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::string source;
        try {
            Generator generator(g, seed);
            source = generator.program();
            used.insert(generator.rulesUsed().begin(), generator.rulesUsed().end());
        } catch (const CannotGenerate&) {
            continue;
        }
        ++programs;
        int status = 0;
        std::string reports;
        std::vector<int> errors = batchErrors(source, status, reports);
        EXPECT_NE(status, 1) << "a fatal stop, seed " << seed << "\n" << source << "\n" << reports;
        for (int e : errors) {
            reported.insert(e);
            if (syntaxErrors.count(e)) {
                ADD_FAILURE() << "error " << e << " in the program of seed " << seed << ":\n"
                              << source << "\n" << reports;
                break;
            }
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(programs, 300);
    for (const std::string& rule : g.order) EXPECT_TRUE(used.count(rule)) << rule << " was never generated";
}
