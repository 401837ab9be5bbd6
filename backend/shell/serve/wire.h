// The encodings the server's handshake and the page's messages need: SHA-1 (the WebSocket
// accept key, nothing secret) and base64.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::serve {

std::array<std::uint8_t, 20> sha1(std::string_view data);
std::string base64_encode(const std::uint8_t* data, std::size_t size);
// Nothing for text that is not base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key.
std::string websocket_accept(std::string_view key);

}  // namespace orvo::serve
