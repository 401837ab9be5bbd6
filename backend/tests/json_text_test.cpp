#include "support/json.h"

#include <gtest/gtest.h>

#include "commands/command.h"

namespace orvo {
namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndKeepsTheRest) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"", R"("")"},
      {"plain/path.c4", R"("plain/path.c4")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"tab\there\nline\r", R"("tab\there\nline\r")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"Шаг é", "\"Шаг é\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

TEST(JsonText, EveryAsciiCharacterReadsBack) {
  std::string all;
  for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
  std::string out;
  append_json_string(out, all);
  EXPECT_EQ(Json::parse(out).get<std::string>(), all);
}

// Long runs are checked eight bytes at a time: a character to escape at any offset of a long
// text, beside multi-byte characters, is still found.
TEST(JsonText, EveryAsciiCharacterAtEveryOffsetOfALongTextReadsBack) {
  const std::string base = "Шаг/path-to/diagram é.c4";
  for (std::size_t at = 0; at < base.size(); ++at) {
    if ((static_cast<unsigned char>(base[at]) & 0xC0) == 0x80) continue;  // inside a character
    for (int c = 1; c < 128; ++c) {
      std::string text = base;
      text.insert(at, 1, static_cast<char>(c));
      std::string out;
      append_json_string(out, text);
      ASSERT_EQ(Json::parse(out).get<std::string>(), text) << "character " << c << " at " << at;
    }
  }
}

}  // namespace
}  // namespace orvo
