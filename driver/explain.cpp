#include "driver/explain.h"

#include "base/console.h"

#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

#ifndef PGMC_ERROR_INDEX
#define PGMC_ERROR_INDEX "/usr/local/share/doc/pgmc/errors.html"
#endif
#ifndef PGMC_ERROR_INDEX_IN_PREFIX
#define PGMC_ERROR_INDEX_IN_PREFIX "share/doc/pgmc/errors.html"
#endif

namespace pgmc {

const char* const installedErrorIndex = PGMC_ERROR_INDEX;

const ErrorIndexEntry* errorIndexEntry(int number) {
    if (number <= 0) return nullptr;
    for (int i = 0; i < errorIndexCount; ++i)
        if (errorIndexEntries[i].number == number) return &errorIndexEntries[i];
    return nullptr;
}

const char* errorExplanation(int number) {
    const ErrorIndexEntry* e = errorIndexEntry(number);
    return e ? e->text : nullptr;
}

namespace {

// (Paths are put together by hand and looked at with stat: the file system
// library would bring the stream and locale library into every run of the
// compiler, and its relocations into every start.)
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& dir, const char* rest) {
    return dir.empty() || dir.back() == '/' ? dir + rest : dir + "/" + rest;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The HTML index that exists for the running program: the one of the
// installation it belongs to (a package installs below /usr whatever prefix
// the build was configured with), the one of the build tree it was built in
// (docs/ beside the program, or beside its directory for the tools built in
// a directory of their own), or the one of the configured prefix; "" when
// there is none.
std::string existingErrorIndex() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir = parentOf(std::string(self, static_cast<size_t>(n)));
        for (const std::string& p : {joined(parentOf(dir), PGMC_ERROR_INDEX_IN_PREFIX), joined(dir, "docs/errors.html"),
                                     joined(parentOf(dir), "docs/errors.html")})
            if (isRegularFile(p)) return p;
    }
    if (isRegularFile(installedErrorIndex)) return installedErrorIndex;
    return "";
}

std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const char explainUsage[] = "usage: pgmc --explain [N | NAME]\n";

// The list of the index: the numbers with their messages, the fatal stops
// by their names, and the HTML page when there is one.
void listEntries() {
    conWrite("The error index (pgmc --explain N for one entry, pgmc-errors(7) for all):\n");
    for (int i = 0; i < errorIndexCount; ++i) {
        const ErrorIndexEntry& e = errorIndexEntries[i];
        if (e.number > 0) conPrintf("%4d  %s\n", e.number, e.title);
    }
    conWrite("Fatal stops (pgmc --explain NAME):\n");
    for (int i = 0; i < errorIndexCount; ++i) {
        const ErrorIndexEntry& e = errorIndexEntries[i];
        if (e.number == 0 && e.anchor) conPrintf("  %-22s %s\n", e.anchor, e.title);
    }
    std::string page = errorIndexPage();
    if (!page.empty()) conPrintf("In a browser: file://%s\n", page.c_str());
}

} // namespace

std::string errorIndexPage() { return existingErrorIndex(); }

std::string errorIndexAnchor(const ErrorIndexEntry& e) {
    return e.anchor ? std::string(e.anchor) : "error-" + std::to_string(e.number);
}

std::string errorIndexUrl(int number) {
    std::string page = errorIndexPage();
    std::string url = "file://" + (page.empty() ? std::string(installedErrorIndex) : page);
    if (const ErrorIndexEntry* e = errorIndexEntry(number))
        url += "#" + errorIndexAnchor(*e);
    return url;
}

bool isExplainRequest(const std::string& word) {
    return word == "--explain" || word.starts_with("--explain=");
}

int explainCommand(const std::vector<std::string>& words) {
    // --explain N, --explain=N: one word names the entry, and no more follow
    std::vector<std::string> what(words.begin() + 1, words.end());
    if (words[0] != "--explain") what.insert(what.begin(), words[0].substr(strlen("--explain=")));
    if (what.size() > 1) {
        conError(("pgmc: --explain takes one number or name, not also " + what[1].substr(0, 40) + "\n").c_str());
        conError(explainUsage);
        return 1;
    }
    if (what.empty()) {
        listEntries();
        return 0;
    }
    const ErrorIndexEntry* entry = nullptr;
    const std::string& name = what[0];
    if (!name.empty() && name.size() <= 4 && name.find_first_not_of("0123456789") == std::string::npos) {
        entry = errorIndexEntry(std::stoi(name));
    } else {
        std::string anchor = lowerCase(name);
        for (int i = 0; i < errorIndexCount && !entry; ++i)
            if (errorIndexEntries[i].number == 0 && errorIndexEntries[i].anchor &&
                anchor == errorIndexEntries[i].anchor)
                entry = &errorIndexEntries[i];
    }
    if (!entry) {
        conError(("pgmc: the error index has no entry " + name.substr(0, 40) +
                  "; pgmc --explain lists the numbers\n").c_str());
        return 1;
    }
    conWrite(entry->text);
    return 0;
}

} // namespace pgmc
