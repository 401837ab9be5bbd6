// UTF-8 checks and lossy decoding, for file contents, names and the output of other programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo {

inline constexpr std::size_t kAllValidUtf8 = std::string_view::npos;

bool is_ascii(std::string_view text);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// Offset of the first byte that does not start a valid sequence; kAllValidUtf8 when none.
std::size_t first_invalid_utf8(std::string_view text);
// Valid UTF-8 with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace orvo
