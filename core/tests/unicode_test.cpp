/*
 * Checks UTF-8 decoding, JavaScript white space and line terminator classification, UTF-16 length
 * and trimming. The decoding cases form a table run through one parameterized test, which walks
 * each byte string with next_code_point and then compares is_valid_utf8 against what that walk
 * found. The remaining tests call the helpers directly with literal inputs.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::text {
namespace {

struct DecodeCase {
  const char* name;
  // Built from a literal without a length, so a case containing a NUL byte would be cut off there.
  std::string bytes;
  std::vector<char32_t> code_points;  // what repeated next_code_point yields
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, CodePointsAndValidity) {
  const DecodeCase& c = GetParam();
  std::vector<char32_t> got;
  // The loop has no step of its own: next_code_point advances pos. The fatal assertions end the
  // test if a call makes no progress, which would otherwise loop forever, or runs past the end.
  for (std::size_t pos = 0; pos < c.bytes.size();) {
    const std::size_t before = pos;
    got.push_back(next_code_point(c.bytes, pos));
    ASSERT_GT(pos, before);
    ASSERT_LE(pos, c.bytes.size());
  }
  EXPECT_EQ(got, c.code_points);
  // Valid exactly when no replacement character came from a bad byte.
  bool bad = false;
  // Decodes again to measure how many bytes each code point used. A genuine U+FFFD is EF BF BD,
  // three bytes wide, while a bad byte gives U+FFFD with a width of one.
  std::size_t pos = 0;
  for (char32_t cp : got) {
    const std::size_t before = pos;
    next_code_point(c.bytes, pos);
    if (cp == 0xFFFD && pos - before != 3) bad = true;
  }
  EXPECT_EQ(is_valid_utf8(c.bytes), !bad);
}

// In the malformed cases each rejected byte yields its own U+FFFD: F4 90 80 80 would be 0x110000,
// past the limit, and gives four. In E2 80 22 the quote survives after two. Case names become test
// name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Decode,
    testing::Values(DecodeCase{"Empty", "", {}}, DecodeCase{"Ascii", "a\x7f", {U'a', 0x7F}},
                    DecodeCase{"TwoBytes", "\xC3\xA9", {0xE9}},
                    DecodeCase{"ThreeBytes", "\xE2\x80\xA8", {0x2028}},
                    DecodeCase{"FourBytes", "\xF0\x9F\x90\x8D", {0x1F40D}},
                    DecodeCase{"ReplacementCharItself", "\xEF\xBF\xBD", {0xFFFD}},
                    DecodeCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
                    DecodeCase{
                        "AboveUnicode", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
                    DecodeCase{"OverlongSlash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
                    DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
                    DecodeCase{"Surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
                    DecodeCase{"StrayContinuation", "\x80x", {0xFFFD, U'x'}},
                    DecodeCase{"TruncatedAtEnd", "a\xE2\x80", {U'a', 0xFFFD, 0xFFFD}},
                    DecodeCase{"TruncatedBeforeAscii", "\xE2\x80\"", {0xFFFD, 0xFFFD, U'"'}},
                    DecodeCase{"InvalidLead", "\xFF\xF8", {0xFFFD, 0xFFFD}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsSpace, MatchesJavaScriptWhiteSpace) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A,
                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF})
    EXPECT_TRUE(is_js_space(c)) << std::hex << static_cast<unsigned>(c);
  // Includes near misses such as 0x200B, one past the accepted 0x200A.
  for (char32_t c : {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x85, 0x180E, 0x200B, 0x200C, 0x2060, 0xFFFD})
    EXPECT_FALSE(is_js_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(JsSpace, LineTerminators) {
  for (char32_t c : {0x0A, 0x0D, 0x2028, 0x2029})
    EXPECT_TRUE(is_js_line_terminator(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : {0x09, 0x0B, 0x0C, 0x20, 0x85, 0xA0})
    EXPECT_FALSE(is_js_line_terminator(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Utf16Length, CountsCodeUnits) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  // Five bytes, but é is a single unit, so 3 + 1 = 4.
  EXPECT_EQ(utf16_length("caf\xC3\xA9"), 4u);
  EXPECT_EQ(utf16_length("\xF0\x9F\x90\x8D!"), 3u);  // astral: a surrogate pair
  EXPECT_EQ(utf16_length("\xFF\xFE"), 2u);           // each bad byte is one U+FFFD
}

TEST(TrimJsSpace, StripsUnicodeWhiteSpaceOnly) {
  // Some literals are split before a or b because a hex escape would otherwise absorb those
  // letters as further digits.
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0\xEF\xBB\xBF"
       "a\xE3\x80\x80",
       "a"},
      {"\xE2\x80\xA8x\xE2\x80\xA9", "x"},
      {"\xC2\x85x\xC2\x85", "\xC2\x85x\xC2\x85"},  // NEL is not JavaScript white space
      {"a\xC2\xA0\xC2\xA0"
       "b",
       "a\xC2\xA0\xC2\xA0"
       "b"},
      {"\xFF ", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_js_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orvo::text
