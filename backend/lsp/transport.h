// The language server protocol's framing: each message is a header block ("Content-Length: N",
// other headers ignored, CRLF line ends, an empty line) followed by N bytes of JSON.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvo {

struct TransportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MessageReader {
 public:
  explicit MessageReader(std::FILE* in) : in_(in) {}
  // The next message's body; nullopt at the end of the input. Throws TransportError for a
  // header block without a valid Content-Length or a body cut short.
  std::optional<std::string> next();

 private:
  // One header line without its CRLF; nullopt at the end of the input.
  std::optional<std::string> headerLine();

  std::FILE* in_;
};

// Writes one message and flushes it.
void writeMessage(std::FILE* out, std::string_view body);

}  // namespace orvo
