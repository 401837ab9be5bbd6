// UTF-8 helpers shared by the folder scan and the text search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo {

bool is_ascii(std::string_view text);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// Valid UTF-8 with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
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
// Every "\" replaced by "/".
std::string forward_slashes(std::string text);

}  // namespace orvo
