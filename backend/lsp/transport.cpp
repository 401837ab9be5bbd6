/*
 * Turns a byte stream into message bodies and bodies back into framed messages. `next` pulls lines
 * through `headerLine` until an empty one closes the block, then reads exactly the announced
 * number of bytes. The two share only the position of `in_`, which may stand in the middle of a
 * message after a TransportError.
 */
#include "lsp/transport.h"

#include <charconv>

namespace orvo {

namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 30;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> MessageReader::headerLine() {
  // Read a byte at a time (stdio buffers it): a block read would wait for input that the
  // client sends only after our answer.
  std::string line;
  // An int, so that EOF stays distinct from a 0xFF byte.
  int c;
  while ((c = std::getc(in_)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (line.size() >= kMaxHeaderBytes) throw TransportError("header line too long");
    line += static_cast<char>(c);
  }
  // Only an end right after a line break counts as an orderly one here; `next` then decides
  // whether it also fell between messages.
  if (!line.empty()) throw TransportError("input ended inside a message header");
  return std::nullopt;
}

std::optional<std::string> MessageReader::next() {
  std::optional<std::size_t> length;
  bool any = false;
  while (true) {
    const std::optional<std::string> line = headerLine();
    if (!line) {
      if (any) throw TransportError("input ended inside a message header");
      return std::nullopt;
    }
    if (line->empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    const std::string_view text(*line);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) throw TransportError("malformed header line");
    // Other headers still need a colon, and a repeated Content-Length overrides the earlier one.
    if (!equalsIgnoringCase(text.substr(0, colon), "Content-Length")) continue;
    std::string_view value = text.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    std::size_t n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // "12x" parses as 12 but stops before the x, so the pointer test rejects it; an empty value
    // fails through `ec`. The size bound holds before the body is allocated.
    if (ec != std::errc() || ptr != value.data() + value.size() || n > kMaxBodyBytes)
      throw TransportError("invalid Content-Length");
    length = n;
  }
  if (!length) throw TransportError("message without Content-Length");
  std::string body(*length, '\0');
  if (std::fread(body.data(), 1, body.size(), in_) != body.size())
    throw TransportError("input ended inside a message body");
  return body;
}

void writeMessage(std::FILE* out, std::string_view body) {
  // The length counts bytes, not characters: "é" in UTF-8 adds 2.
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::fwrite(header.data(), 1, header.size(), out);
  std::fwrite(body.data(), 1, body.size(), out);
  std::fflush(out);
}

}  // namespace orvo
