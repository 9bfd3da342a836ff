// The pgmdis command: options, reading the file, the listing or the errors.
#pragma once

#include <string>
#include <vector>

namespace pgmc::dis {

// args are the command-line words after the program's own name. The listing
// goes to `out`, messages to `err`. Returns the exit status: 0 for a listing,
// 1 when the file cannot be read or is no well-formed object file, 2 for a
// wrong command line.
int runPgmdis(const std::vector<std::string>& args, std::string& out, std::string& err);

} // namespace pgmc::dis
