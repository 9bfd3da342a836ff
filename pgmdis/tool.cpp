/*
 * Runs the command from its argument words to an exit status, appending to two strings instead of
 * printing. The options are read first, then the one named file is loaded whole into memory, with
 * a second try under the .pgm extension, and the bytes go to one of the two disassemblers. A
 * listing is produced only when the result has no errors; otherwise the messages go to err and out
 * gets nothing.
 */
#include "pgmdis/tool.h"

#include "pgmdis/disasm.h"
#include "driver/compiler.h"

#include <cstdio>

namespace pgmc::dis {

namespace {

const char* const usageText =
    "usage: pgmdis [--raw] NAME[.pgm]\n"
    "Prints an object file of pgmc as instructions and data: one line per\n"
    "instruction or datum with its address, its bytes in hex and what they mean,\n"
    "each routine headed by its entry address. Control is followed from the entry\n"
    "address; bytes that no path of control reaches are shown as data.\n"
    "NAME without an extension reads NAME.pgm when NAME itself does not exist.\n"
    "\n"
    "  --raw          a plain linear dump: every byte from offset 2 on read as an\n"
    "                 instruction where it is one, no control followed\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 listing written, 1 the file cannot be read or is not a\n"
    "well-formed object file, 2 wrong command line.\n";

enum class ReadResult { ok, cannotOpen, cannotRead, tooLong };

// Replaces the contents of bytes once the file is open; on cannotOpen they stay untouched. Reading
// stops as soon as the limit is passed, so at most 65536 + 8192 bytes are held however long the
// file is.
ReadResult readFile(const std::string& path, Bytes& bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return ReadResult::cannotOpen;
    bytes.clear();
    uint8_t buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > maxObjectSize) break;
    }
    // The error flag must be fetched before fclose, which ends the stream's life. A read error
    // takes precedence over the length.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return ReadResult::cannotRead;
    return bytes.size() > maxObjectSize ? ReadResult::tooLong : ReadResult::ok;
}

// Only a dot after the last slash counts: "../prog" and "dir.d/prog" have no extension, while
// "prog.pgm" and ".prog" do.
bool hasExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

int runPgmdis(const std::vector<std::string>& args, std::string& out, std::string& err) {
    bool raw = false;
    bool optionsDone = false;
    std::vector<std::string> names;
    for (const std::string& a : args) {
        // A lone "-" is taken as a file name, and so is every word after "--". Words are handled
        // in order, so --help or --version returns before a later wrong option is seen.
        if (!optionsDone && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsDone = true;
            } else if (a == "-h" || a == "--help") {
                out += usageText;
                return 0;
            } else if (a == "--version") {
                out += std::string("pgmdis ") + pgmcVersionNumber + "\n";
                return 0;
            } else if (a == "--raw") {
                raw = true;
            } else {
                err += "pgmdis: unknown option " + a + "\n" + "Try pgmdis --help\n";
                return 2;
            }
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 1) {
        err += names.empty() ? "pgmdis: no object file given\n" : "pgmdis: one object file at a time\n";
        err += "usage: pgmdis [--raw] NAME[.pgm]\n";
        return 2;
    }
    std::string path = names[0];
    Bytes bytes;
    ReadResult r = readFile(path, bytes);
    if (r == ReadResult::cannotOpen && !hasExtension(path)) {
        std::string withExtension = path + ".pgm";
        ReadResult again = readFile(withExtension, bytes);
        // The new path is adopted as soon as that file opens, even if reading it then fails, so
        // the message names the right file. When neither opens, the message keeps the name as
        // given.
        if (again != ReadResult::cannotOpen) {
            path = withExtension;
            r = again;
        }
    }
    switch (r) {
    case ReadResult::cannotOpen:
        err += "pgmdis: cannot open " + path + "\n";
        return 1;
    case ReadResult::cannotRead:
        err += "pgmdis: cannot read " + path + "\n";
        return 1;
    case ReadResult::tooLong:
        err += "pgmdis: " + path + ": more than " + std::to_string(maxObjectSize) +
               " bytes, too long for an object file\n";
        return 1;
    case ReadResult::ok:
        break;
    }
    Disassembly d = raw ? rawDisassemble(bytes) : disassemble(bytes);
    if (!d.ok()) {
        for (const std::string& e : d.errors) err += "pgmdis: " + path + ": " + e + "\n";
        err += "pgmdis: " + path + " is not a well-formed object file (--raw shows its bytes as they are)\n";
        return 1;
    }
    out += formatListing(d, path);
    return 0;
}

} // namespace pgmc::dis
