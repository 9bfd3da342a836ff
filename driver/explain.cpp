#include "driver/explain.h"

#include <climits>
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

// The index of the installation the running program belongs to: a package
// installs below /usr whatever prefix the build was configured with, so the
// index beside the program's own prefix wins over the configured path.
std::string errorIndexPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        // the folder above the program's own: /usr for /usr/bin/pgmc
        std::string prefix(self, static_cast<size_t>(n));
        for (int up = 0; up < 2; ++up) {
            size_t slash = prefix.find_last_of('/');
            prefix = slash == std::string::npos ? "" : slash == 0 ? "/" : prefix.substr(0, slash);
        }
        std::string beside = prefix + (prefix.empty() || prefix.back() == '/' ? "" : "/") +
                             PGMC_ERROR_INDEX_IN_PREFIX;
        struct stat st;
        if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return beside;
    }
    return installedErrorIndex;
}

} // namespace

std::string errorIndexUrl(int number) {
    std::string url = "file://" + errorIndexPath();
    if (const ErrorIndexEntry* e = errorIndexEntry(number)) url += std::string("#") + e->anchor;
    return url;
}

} // namespace pgmc
