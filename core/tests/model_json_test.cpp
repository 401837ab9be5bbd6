/*
 * Pins the exact JSON text that modelToJson writes for a diagram model. Some models come from
 * parseDiagram, so parser results and their diagnostics pass through the writer too, while others
 * are filled by hand to reach strings the parser would not produce. Comparison is by text, not by
 * parsed JSON, so key order, spacing and escape form are all part of what is checked.
 */
#include "orvo/model_json.h"

#include <gtest/gtest.h>

#include <string>

#include "orvo/parser.h"

namespace orvo {
namespace {

// An unset scale is written as null, and empty collections still appear.
TEST(ModelJson, DefaultModel) {
  EXPECT_EQ(modelToJson(DiagramModel{}),
            R"({"title":"","direction":"TB","scale":null,"elements":[],"relationships":[],)"
            R"("drilldowns":{},"diagnostics":[]})");
}

TEST(ModelJson, EveryFieldInOrder) {
  const DiagramModel m = parseDiagram(
      "title T\ndirection lr\nscale 75%\nboundary g \"G\" {\n  container api \"API\" \"Go\" "
      "\"Serves\"\n}\nperson u \"U\"\nu -> api \"calls\" \"HTTP\" async\nu -> api \"x\"\n"
      "drilldown api -> api.c4\ndrilldown u -> u.c4\nfoo");
  EXPECT_EQ(
      modelToJson(m),
      R"({"title":"T","direction":"LR","scale":"75%","elements":[)"
      R"({"id":"g","type":"boundary","name":"G","technology":"","description":"","parent":null,"isBoundary":true},)"
      R"({"id":"api","type":"container","name":"API","technology":"Go","description":"Serves","parent":"g","isBoundary":false},)"
      R"({"id":"u","type":"person","name":"U","technology":"","description":"","parent":null,"isBoundary":false}],)"
      R"("relationships":[{"from":"u","to":"api","label":"calls","technology":"HTTP","style":"dashed"},)"
      R"({"from":"u","to":"api","label":"x","technology":"","style":"solid"}],)"
      R"("drilldowns":{"api":"api.c4","u":"u.c4"},)"
      R"("diagnostics":[{"severity":"warning","line":12,"column":1,"message":"unrecognized line: foo"}]})");
}

TEST(ModelJson, StringEscaping) {
  const struct {
    const char* name;
    // A std::string with an explicit length can carry a zero byte, which a C string would cut off.
    std::string in;
    std::string out;
  } cases[] = {
      {"Plain", "abc", R"("abc")"},
      {"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
      {"ControlCharacters", std::string("\x01\t\n\r\x1f", 5),
       R"("\u0001\u0009\u000a\u000d\u001f")"},
      {"Nul", std::string("a\0b", 3), R"("a\u0000b")"},
      {"DelUnchanged", "\x7f", "\"\x7f\""},
      {"MultiByteKept", "caf\xC3\xA9 \xF0\x9F\x90\x8D \xE2\x80\xA8",
       "\"caf\xC3\xA9 \xF0\x9F\x90\x8D \xE2\x80\xA8\""},
      {"ValidReplacementCharKept", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"InvalidBytesReplaced",
       "a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      {"OverlongReplacedPerByte", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"SurrogateReplaced", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    DiagramModel m;
    m.title = c.in;
    // Puts the same text in key and value position, so both are shown to be escaped alike.
    m.drilldowns.emplace_back(c.in, c.in);
    const std::string json = modelToJson(m);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The comma proves that the string ended where expected.
    EXPECT_EQ(json.rfind("{\"title\":" + c.out + ",", 0), 0u) << c.name << ": " << json;
    EXPECT_NE(json.find("\"drilldowns\":{" + c.out + ":" + c.out + "}"), std::string::npos)
        << c.name << ": " << json;
  }
}

TEST(ModelJson, ParsedTextWithControlCharacters) {
  // A lone CR and a vertical tab survive into the message and must be escaped.
  const DiagramModel m = parseDiagram("x\ry\x0bz");
  // Compares from the diagnostics key to the end of the text, leaving the earlier fields to the
  // other tests.
  EXPECT_EQ(modelToJson(m).substr(modelToJson(m).find("\"diagnostics\"")),
            R"("diagnostics":[{"severity":"warning","line":1,"column":1,)"
            R"("message":"unrecognized line: x\u000dy\u000bz"}]})");
}

}  // namespace
}  // namespace orvo
