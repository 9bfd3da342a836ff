// A unified diff of two texts, line by line, as diff -u shows it.
#pragma once

#include <string>

namespace pgmc::fmt {

// The hunks that turn `before` into `after`, with three lines of context,
// under the headers "--- fromName" and "+++ toName"; empty when the texts
// are the same.
std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& fromName,
                        const std::string& toName);

} // namespace pgmc::fmt
