// The error index: what each error number and each fatal stop means, as
// docs/errors.md explains it, for `pgmc --explain N` and the language
// server's hover.
#pragma once

#include <string>

namespace pgmc {

struct ErrorIndexEntry {
    int number;           // the error number; 0 for a fatal stop
    const char* title;    // the message as the compiler prints it
    const char* anchor;   // the entry's anchor in the HTML index: "error-33"
    const char* text;     // the entry as plain text, lines of at most 76 characters
};

// Every entry in the order of the index: the errors by number, then the
// fatal stops.
extern const ErrorIndexEntry errorIndexEntries[];
extern const int errorIndexCount;

// The entry of error number, or null when the index has none.
const ErrorIndexEntry* errorIndexEntry(int number);
// Its plain text, or null.
const char* errorExplanation(int number);

// Where the HTML index is installed, as the build was configured.
extern const char* const installedErrorIndex;
// The file: URL of the entry of error number in the index: the one beside
// the running program's installation when there is one (a package installs
// below /usr whatever the configured prefix), else the configured one; for
// a number without an entry the index itself.
std::string errorIndexUrl(int number);

} // namespace pgmc
