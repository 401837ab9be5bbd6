// UTF-8 checks and lossy decoding for bytes that come from git or its output.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every invalid sequence (each maximal invalid prefix) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvo
