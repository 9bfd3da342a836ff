// Base protocol: messages with a Content-Length header, read from a stream
// and framed for writing.
#pragma once

#include <istream>
#include <string>

namespace pgmc::lsp {

const size_t maxMessageSize = 64u << 20;   // a megabyte document of NULs takes 6
const size_t maxHeaderLine = 8192;

class MessageReader {
public:
    explicit MessageReader(std::istream& input, size_t maxContent = maxMessageSize)
        : in(input), limit(maxContent) {}
    enum Result { message, malformed, end };
    // The next message's content; `malformed` when its header is unusable
    // (its content, if any could be found, is skipped), `end` at the end of
    // input.
    Result next(std::string& body, std::string& problem);

private:
    std::istream& in;
    size_t limit;   // longer contents are skipped
};

std::string frame(const std::string& body);

} // namespace pgmc::lsp
