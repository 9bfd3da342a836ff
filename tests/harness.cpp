#include "tests/harness.h"

#include "driver/compiler.h"
#include "driver/errors.h"
#include "pgmdis/disasm.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pgmc::test {

int ScriptConsole::readKey() {
    ++keyReads;
    if (inputPos < input.size()) return static_cast<unsigned char>(input[inputPos++]);
    return afterScript;
}

bool ScriptConsole::readLine(char* buf, int max) {
    int n = 0;
    while (n < max - 1 && inputPos < input.size()) {
        char c = input[inputPos++];
        buf[n++] = c;
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return n > 0;
}

namespace {

class MemTextOut : public TextOut {
public:
    explicit MemTextOut(std::string& into) : target(into) { target.clear(); }
    void write(const char* p, size_t n) override { target.append(p, n); }

private:
    std::string& target;
};

class MemBinaryOut : public BinaryOut {
public:
    MemBinaryOut(std::string& into, bool stopShort) : target(into), shortWrite(stopShort) {
        target.clear();
    }
    size_t write(const uint8_t* p, size_t n) override {
        size_t k = shortWrite && n > 0 ? n - 1 : n;
        target.append(reinterpret_cast<const char*>(p), k);
        return k;
    }

private:
    std::string& target;
    bool shortWrite;
};

} // namespace

std::unique_ptr<TextIn> MemFiles::openText(const std::string& name) {
    opened.push_back(name);
    auto it = files.find(name);
    if (it == files.end() || directories.count(name)) return nullptr;
    uint64_t id = static_cast<uint64_t>(std::distance(files.begin(), it)) + 1;
    return std::make_unique<MemoryTextIn>(it->second, id);
}

std::unique_ptr<TextOut> MemFiles::createText(const std::string& name) {
    if (unwritable.count(name) || directories.count(name)) return nullptr;
    return std::make_unique<MemTextOut>(files[name]);
}

std::unique_ptr<BinaryOut> MemFiles::createBinary(const std::string& name) {
    if (unwritable.count(name) || directories.count(name)) return nullptr;
    return std::make_unique<MemBinaryOut>(files[name], shortWrites.count(name) > 0);
}

Bytes MemFiles::bytes(const std::string& name) const {
    auto it = files.find(name);
    if (it == files.end()) return {};
    return Bytes(it->second.begin(), it->second.end());
}

std::string MemFiles::text(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
}

CompileResult compile(const std::string& source, const std::string& keys,
                      std::vector<std::string> args,
                      std::initializer_list<std::pair<const std::string, std::string>> extra) {
    MemFiles fs(extra);
    fs.files["T.src"] = source;
    ScriptConsole con(keys);
    CompileResult r;
    r.status = runCompiler(args, con, fs);
    r.out = con.stdoutText;
    r.err = con.stderrText;
    r.pgmExists = fs.exists("T.pgm");
    r.pgm = fs.bytes("T.pgm");
    r.lst = fs.text("T.lst");
    r.keyReads = con.keyReads;
    // every object file of a clean run must read as code and data throughout
    if (r.status == 0 && errorCount == 0 && !r.pgm.empty()) {
        std::vector<std::string> problems = dis::objectProblems(r.pgm);
        if (!problems.empty())
            ADD_FAILURE() << "object file does not disassemble cleanly: " << problems[0];
    }
    return r;
}

std::string program(const std::string& declarations, const std::string& body) {
    return "PROGRAM P;\n" + declarations + "\nBEGIN\n" + body + "\nEND.\n";
}

Bytes statementPart(const Bytes& pgm) {
    if (pgm.size() < 2) return {};
    size_t entry = static_cast<size_t>(pgm[0] | pgm[1] << 8);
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

Bytes op(uint8_t code, uint16_t operand) {
    return {code, static_cast<uint8_t>(operand & 0xFF), static_cast<uint8_t>(operand >> 8)};
}

Bytes word(uint16_t w) { return {static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)}; }

std::string hex(const Bytes& b) {
    std::string s;
    char t[8];
    for (uint8_t x : b) {
        snprintf(t, sizeof t, "%s%u", s.empty() ? "" : " ", x);
        s += t;
    }
    return s;
}

namespace {

std::string drain(int fd) {
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

} // namespace

BinaryRun runBinary(const std::string& dir, const std::vector<std::string>& args,
                    const std::string& input) {
    BinaryRun r;
    char outName[] = "/tmp/pgmc-run-out-XXXXXX", errName[] = "/tmp/pgmc-run-err-XXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    int in[2];
    if (out < 0 || err < 0 || pipe(in) != 0) return r;
    unlink(outName);
    unlink(errName);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in[0]);
        close(in[1]);
        if (chdir(dir.c_str()) != 0) _exit(120);
        std::vector<char*> argv{const_cast<char*>(PGMC_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PGMC_BINARY, argv.data());
        _exit(121);
    }
    close(in[0]);
    signal(SIGPIPE, SIG_IGN);
    for (size_t done = 0; done < input.size();) {
        ssize_t w = write(in[1], input.data() + done, input.size() - done);
        if (w <= 0) break;   // the compiler ended without reading it all
        done += static_cast<size_t>(w);
    }
    close(in[1]);
    int wstatus = 0;
    bool ended = false;
    for (int i = 0; i < 3000 && !ended; ++i) {
        ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!ended) usleep(10000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
    }
    r.status = ended && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = drain(out);
    r.err = drain(err);
    return r;
}

std::vector<int> errorNumbers(const std::string& text) {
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
        for (int n = 1; n <= maxErrorNumber; ++n)
            if (message == errorText(n)) found = n;
        if (found == 0 && message.rfind("Unknown error ", 0) == 0) found = atoi(message.c_str() + 14);
        numbers.push_back(found);
        pos += sizeof prompt - 1;
    }
    return numbers;
}

} // namespace pgmc::test
