/*
 * Runs the compiler inside the test process and helps tests state and check what it produced.
 * compileUnchecked puts the source into in-memory files, runs the compiler with a scripted console
 * and an error log, and gathers the outcome in one result. The byte helpers build expected code,
 * and dialogueErrorNumbers recovers error numbers from console text alone.
 */
#include "tests/support/compile_run.h"

#include "base/errors.h"
#include "driver/compiler.h"
#include "pgmdis/disasm.h"

#include <cstdio>
#include <cstdlib>

namespace pgmc::test {

CompileResult compileUnchecked(const std::string& source, const std::string& keys,
                               std::vector<std::string> args,
                               std::initializer_list<std::pair<const std::string, std::string>> extra,
                               int afterKeys) {
    MemFiles fs(extra);
    fs.files["T.src"] = source;
    ScriptConsole con(keys, afterKeys);
    CompileResult r;
    // The log must exist before the run: its constructor installs it as the observer, and its
    // destructor puts the former one back on return.
    ErrorLog log;
    r.status = runCompiler(args, con, fs);
    r.errors = log.numbers;
    r.out = con.stdoutText;
    r.err = con.stderrText;
    r.pgmExists = fs.exists("T.pgm");
    r.pgm = fs.bytes("T.pgm");
    r.lst = fs.text("T.lst");
    r.keyReads = con.keyReads;
    // Status 0 alone is not enough, since a compilation that reported errors can also end with 0.
    r.clean = r.status == 0 && errorCount == 0;
    return r;
}

std::string program(const std::string& declarations, const std::string& body) {
    return "PROGRAM P;\n" + declarations + "\nBEGIN\n" + body + "\nEND.\n";
}

Bytes statementPart(const Bytes& pgm) {
    if (pgm.size() < 2) return {};
    size_t entry = static_cast<size_t>(pgm[0] | pgm[1] << 8);
    // Entry 3 in a 12-byte file gives bytes 8 to 10: 3 + 5 skips the enter instruction, and the
    // last byte is left out. A start beyond that last byte gives an empty result.
    if (entry + 5 > pgm.size() - 1) return {};
    return Bytes(pgm.begin() + static_cast<long>(entry) + 5, pgm.end() - 1);
}

std::string objectDifference(const Bytes& expected, const Bytes& actual) {
    if (expected == actual) return "";
    return "\ndisassembly, expected (-) and actual (+):\n" + dis::objectDiff(expected, actual);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// op(16, 300) gives 16, 44, 1, as 300 is 1 * 256 + 44.
Bytes op(uint8_t code, uint16_t operand) {
    return {code, static_cast<uint8_t>(operand & 0xFF), static_cast<uint8_t>(operand >> 8)};
}

Bytes word(uint16_t w) { return {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)}; }

std::string hex(const Bytes& b) {
    std::string s;
    char t[8];
    for (uint8_t x : b) {
        // The bytes are printed in decimal with a space between: 10 and 255 give "10 255".
        snprintf(t, sizeof t, "%s%u", s.empty() ? "" : " ", x);
        s += t;
    }
    return s;
}

std::string numbered(int n, const std::string& before, const std::string& after) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += before + std::to_string(i) + after;
    return s;
}

std::string repeat(const std::string& s, int n) {
    std::string r;
    // A negative n is taken as 0 here, because cast to size_t it would ask for a huge reserve.
    r.reserve(s.size() * static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

std::vector<int> dialogueErrorNumbers(const std::string& text) {
    // each report ends with its message line and the pause prompt
    std::vector<int> numbers;
    static const char prompt[] = "Press ENTER to continue, ESC to quit";
    size_t pos = 0;
    while ((pos = text.find(prompt, pos)) != std::string::npos) {
        size_t lineEnd = text.rfind('\n', pos - 1);
        size_t lineStart = lineEnd == std::string::npos ? 0 : text.rfind('\n', lineEnd - 1);
        std::string line = text.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                       lineEnd - (lineStart == std::string::npos ? 0 : lineStart + 1));
        size_t caret = line.rfind('^');
        std::string message = caret == std::string::npos ? line : line.substr(caret + 1);
        // without a caret the message follows the "******* " mark, which stands
        // behind the line number when the source line has no line end
        size_t mark = caret == std::string::npos ? message.rfind("******* ") : std::string::npos;
        if (mark != std::string::npos) message = message.substr(mark + 8);
        while (!message.empty() && message[0] == '\t') message.erase(0, 1);
        int found = 0;
        // The whole message must match; if two numbers share a text, the higher one wins. A
        // message that fits nothing is recorded as 0, so the list keeps one entry per report.
        for (int n = 1; n <= maxErrorNumber; ++n)
            if (message == errorText(n)) found = n;
        if (found == 0 && message.rfind("Unknown error ", 0) == 0) found = atoi(message.c_str() + 14);
        numbers.push_back(found);
        pos += sizeof prompt - 1;
    }
    return numbers;
}

} // namespace pgmc::test
