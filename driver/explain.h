// The error index: what each error number and each fatal stop means, as
// docs/errors.md explains it, for `pgmc --explain N` and the language
// server's hover.
#pragma once

#include <string>
#include <vector>

namespace pgmc {

struct ErrorIndexEntry {
    int number;           // the error number; 0 for a fatal stop
    const char* title;    // the message as the compiler prints it
    const char* anchor;   // the entry's anchor in the HTML index; null for "error-N"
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
// The entry's anchor in the HTML index ("error-N" for a numbered entry
// whose table row leaves it out).
std::string errorIndexAnchor(const ErrorIndexEntry& e);

// Where the HTML index is installed, as the build was configured.
extern const char* const installedErrorIndex;
// The HTML index that exists for the running program, "" when there is
// none: the one of its installation (a package installs below /usr whatever
// the configured prefix), of the build tree it was built in, or of the
// configured prefix.
std::string errorIndexPage();
// The file: URL of the entry of error number in the index: the page above,
// or the configured one when none exists; for a number without an entry
// the index itself.
std::string errorIndexUrl(int number);

// --explain, or --explain=N.
bool isExplainRequest(const std::string& word);
// `pgmc --explain [N | NAME]` with the words from the option on: the list of
// the index, or the entry of error N or of a fatal stop by its name (in any
// letter case); the exit status (1 for no such entry, or for more than one
// word).
int explainCommand(const std::vector<std::string>& words);

} // namespace pgmc
