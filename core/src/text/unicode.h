// UTF-8 helpers shared by the parser, the measuring and the renderer. Lengths are
// counted the way the UI's JavaScript counts them: in UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvo::text {

// Decodes the code point at `pos` and advances `pos`. Invalid bytes decode as
// U+FFFD and advance by one byte.
char32_t next_code_point(std::string_view s, std::size_t& pos);

// White space as JavaScript's \s and String.prototype.trim define it.
bool is_js_space(char32_t c);

// Characters that JavaScript's regular-expression `.` does not match.
bool is_js_line_terminator(char32_t c);

// True when every byte of the text belongs to a well-formed UTF-8 sequence
// (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// Number of UTF-16 code units of the text.
std::size_t utf16_length(std::string_view s);

// The text without leading and trailing JavaScript white space.
std::string_view trim_js_space(std::string_view s);

}  // namespace orvo::text
