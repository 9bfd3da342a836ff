// One run of a real binary in a directory of its own, with its standard
// descriptors set up as a test needs them.
#pragma once

#include <string>
#include <vector>

namespace pgmc::test {

struct BinaryOptions {
    std::string binary;                 // the program to run
    std::string dir = ".";              // its working directory
    std::vector<std::string> args;      // the words after its name
    std::string input;                  // written into a pipe on standard input
    bool closeIn = false, closeOut = false, closeErr = false;   // closed instead
    bool merge = false;                 // standard error into standard output's file
    int mask = 022;                     // the umask
    bool unprivileged = false;          // run as uid and gid 65534 when started as root
    long fileLimit = 0;                 // > 0: no file written grows beyond this many bytes
    // > 0: this signal is sent to the program once the file signalWhen
    // (relative to dir) exists, as timeout or a CI runner would send it
    int signal = 0;
    std::string signalWhen;
    int timeoutSeconds = 30;
};

// Standard output and standard error are captured apart, through pipes read
// while the program runs (so a file size limit does not cap them). status: the exit status; 128 + the signal for a run ended
// by a signal; -1 for a run that had not ended after the timeout (it is
// killed). 120 to 124 mean the child could not be set up (directory,
// user, exec).
struct BinaryRun {
    int status = -1;
    std::string out, err;
};

BinaryRun runProgram(const BinaryOptions& options);

// Reads from fd into seen until `text` has arrived (true) or nothing more
// comes for five seconds (false): a pipe or a pseudo-terminal's master.
bool awaitOutput(int fd, std::string& seen, const std::string& text);

// A whole file's bytes ("" when it cannot be read), and a file written
// with text.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

} // namespace pgmc::test
