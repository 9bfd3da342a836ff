#include "driver/explain.h"

#include <filesystem>
#include <system_error>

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
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = self.parent_path().parent_path() / PGMC_ERROR_INDEX_IN_PREFIX;
        if (fs::is_regular_file(beside, ec)) return beside.string();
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
