// pgmfmt: lays out programs in the one layout, checked by the compiler.
#include "driver/compiler.h"
#include "pgmfmt/diff.h"
#include "pgmfmt/format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const usageText =
    "usage: pgmfmt [-w] [-l] [-d] [FILE]...\n"
    "Lays out each FILE (a program, or an include file's declarations or\n"
    "statements) in the one layout, and checks by compiling both that the\n"
    "new text compiles to the same object file (or the same errors). Without\n"
    "FILE it reads standard input and writes standard output.\n"
    "\n"
    "  -w, --write    rewrite each FILE in place\n"
    "  -l, --check    list the files that are not formatted; exit status 1 if any\n"
    "  -d, --diff     show the changes as a unified diff\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 all formatted, 1 --check found a file to change, 2 a file\n"
    "could not be read, written or formatted exactly (it is left as it is).\n";

// A single write may take only part of the bytes, so the loop goes on from done until all are out,
// and a call interrupted by a signal is tried again. An empty string succeeds without any call. On
// failure errno is left as write set it, which rewrite turns into its reason.
bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Messages go to standard error, so that standard output carries only laid out text, file names or
// a diff.
void say(const std::string& s) { writeAll(2, s + "\n"); }

// Appends to what the string already holds, until read reports the end with 0. Bytes are added by
// count, so NULs in the input survive; after a failure the part read so far stays in the string.
bool readAll(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        into.append(buf, static_cast<size_t>(n));
    }
}

// The new text into a temporary file beside the file (the target of a
// link), with the file's mode, renamed over it: an interrupted run leaves
// the old text or the new one, never part of either.
bool rewrite(const std::string& name, const std::string& text, std::string& why) {
    std::error_code ec;
    // Resolving links first makes the rename replace the file a link points to; renaming over the
    // link's own name would turn the link into a plain file.
    std::filesystem::path target = std::filesystem::canonical(name, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        why = strerror(errno);
        return false;
    }
    // appended piece by piece (g++ 12 warns falsely of overlap in a + b + c at -O3)
    std::string temp = target.parent_path().string();
    // The same directory means the same file system, which rename needs. For /src/a.txt the
    // pattern becomes /src/.a.txt.pgmfmt-XXXXXX.
    temp += "/.";
    temp += target.filename().string();
    temp += ".pgmfmt-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable array ending in NUL;
    // rename and unlink below then use that name.
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        why = strerror(errno);
        return false;
    }
    // The steps stop at the first failure, so errno belongs to the step that failed. fsync comes
    // before the rename so that the name does not pass to a file whose data has not reached the
    // disk.
    bool ok = fchmod(fd, st.st_mode & 07777) == 0 && writeAll(fd, text) && fsync(fd) == 0;
    if (!ok) why = strerror(errno);
    // The close runs in every case, but its error is reported only when nothing failed earlier,
    // which keeps the first reason in why.
    if (close(fd) != 0 && ok) {
        ok = false;
        why = strerror(errno);
    }
    if (ok && rename(pattern.data(), target.c_str()) != 0) {
        ok = false;
        why = strerror(errno);
    }
    if (!ok) unlink(pattern.data());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // the texts, symbols and lines of a large program are held a few times
    // over: taken from the heap, and kept there for the next file, rather
    // than mapped and unmapped for each
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    bool write = false, check = false, diff = false;
    std::vector<std::string> files;
    // Cleared by "--", after which even a name such as -w is taken as a file.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-w" || a == "--write")) {
            write = true;
        } else if (options && (a == "-l" || a == "--check")) {
            check = true;
        } else if (options && (a == "-d" || a == "--diff")) {
            diff = true;
        } else if (options && (a == "-h" || a == "--help")) {
            writeAll(1, usageText);
            return 0;
        } else if (options && a == "--version") {
            writeAll(1, std::string("pgmfmt ") + pgmc::pgmcVersionNumber + "\n");
            // A lone "-" is too short to match here and is taken as a file name.
            return 0;
        } else if (options && a.size() > 1 && a[0] == '-') {
            say("pgmfmt: unknown option " + a);
            writeAll(2, usageText);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() && write) {
        say("pgmfmt: -w needs FILE: standard input cannot be rewritten");
        return 2;
    }
    int status = 0;
    // From here on an empty name stands for standard input.
    if (files.empty()) files.push_back("");
    // every file read first: an include file named with its program is
    // laid out in the program's context
    std::vector<pgmc::fmt::Source> sources(files.size());
    std::vector<bool> readable(files.size(), false);
    std::vector<std::string> companions;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i];
        pgmc::fmt::Source& src = sources[i];
        src.name = name.empty() ? "<standard input>" : name;
        src.path = name;
        if (name.empty()) {
            readable[i] = readAll(0, src.text);
        } else {
            int fd = open(name.c_str(), O_RDONLY);
            struct stat st;
            bool statted = fd >= 0 && fstat(fd, &st) == 0;
            // Opening a directory for reading succeeds, so the kind is checked here. errno is set
            // after the close, which could change it, and gives the message below its text.
            if (statted && !S_ISREG(st.st_mode)) {
                close(fd);
                fd = -1;
                errno = EISDIR;
            }
            if (fd >= 0) {
                // The size only saves regrowing the string; readAll still reads to the real end.
                if (statted) src.text.reserve(static_cast<size_t>(st.st_size));
                readable[i] = readAll(fd, src.text);
                close(fd);
            }
        }
        if (!readable[i]) {
            say(src.name + ":1:1: cannot be read: " + strerror(errno));
            status = 2;
        } else if (!name.empty()) {
            companions.push_back(pgmc::fmt::canonicalPath(name));
        }
    }
    std::vector<pgmc::fmt::Outcome> outcomes(files.size());
    std::map<std::string, pgmc::fmt::Outcome> included;
    // All files are laid out before any is written or printed. With "part.inc main.pgm" the
    // program comes second, yet its result for part.inc must be in the map before part.inc is
    // handled, and no include file may change on disk meanwhile.
    for (size_t i = 0; i < files.size(); ++i)
        if (readable[i]) outcomes[i] = pgmc::fmt::formatSource(sources[i], companions, &included);
    for (size_t i = 0; i < files.size(); ++i) {
        if (!readable[i]) continue;
        const pgmc::fmt::Source& src = sources[i];
        const std::string& name = files[i];
        pgmc::fmt::Outcome& o = outcomes[i];
        // The outcome found through the program replaces the one from laying out the fragment
        // alone, even if that one failed.
        if (o.fragment && !name.empty()) {
            auto it = included.find(pgmc::fmt::canonicalPath(name));
            if (it != included.end()) o = it->second;
        }
        if (!o.formatted) {
            say(o.message);
            status = 2;
            // As a plain filter the original text is still passed on, so the output is not cut
            // short by a failure.
            if (!write && !check && !diff) writeAll(1, o.text);
            continue;
        }
        if (check && o.changed()) {
            writeAll(1, src.name + "\n");
            // Only 0 becomes 1, so an earlier 2 is kept.
            if (status == 0) status = 1;
        }
        if (diff && o.changed()) writeAll(1, pgmc::fmt::unifiedDiff(src.text, o.text, src.name + ".orig", src.name));
        // A file already in the layout is not touched, so its modification time stays.
        if (write && o.changed()) {
            std::string why;
            if (!rewrite(name, o.text, why)) {
                say(src.name + ":1:1: cannot be written: " + why);
                status = 2;
            }
        }
        if (!write && !check && !diff) writeAll(1, o.text);
    }
    return status;
}
