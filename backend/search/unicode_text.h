// Unicode text helpers of the folder scan and the text search (ICU where case matters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/path_text.h"
#include "support/utf8.h"

namespace orvo {

// Unicode default full lower-case mapping of the whole text (final sigma included).
// `text` must be valid UTF-8.
std::string unicode_lower(std::string_view text);
// Lower-cases A-Z in place; other bytes stay.
void ascii_lower_in_place(std::string& text);
// Number of Unicode scalar values in valid UTF-8.
std::size_t count_scalars(std::string_view text);
// Byte length of the first `count` scalar values of valid UTF-8 (all of it when shorter).
std::size_t scalar_prefix_bytes(std::string_view text, std::size_t count);
// `text` without its trailing Unicode white space.
std::string_view trim_end_white_space(std::string_view text);

}  // namespace orvo
