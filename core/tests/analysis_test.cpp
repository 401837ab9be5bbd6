// The parts of the language analysis that the shared table of cases does not show: the
// parser's outline, the conversions between UTF-16 positions and bytes, and path resolution.
#include "orvo/analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "orvo/model_json.h"

namespace orvo {
namespace {

std::string spanText(const std::string& text, SourceSpan span) {
  return text.substr(span.begin, span.end - span.begin);
}

// One line per statement: kind, line, and the text of its word, id and target.
std::string describeOutline(const std::string& text) {
  SourceOutline outline;
  parseDiagram(text, outline);
  constexpr const char* kinds[] = {"close",     "title",        "direction", "scale",
                                   "drilldown", "relationship", "element",   "unrecognized"};
  std::string out;
  for (const auto& st : outline.statements) {
    out += std::to_string(st.line) + " " + kinds[static_cast<int>(st.kind)] + " [" +
           spanText(text, st.word) + "|" + spanText(text, st.id) + "|" + spanText(text, st.target) +
           "]" + (st.opensScope ? " {" : "") + "\n";
  }
  return out;
}

TEST(Outline, NamesWhereEachStatementsPartsStand) {
  const std::string text =
      "title T\n"
      "  boundary b \"B\" {  # group\n"
      "\tcontainer api \"API\"\n"
      "}\n"
      "\n"
      "api->b \"x\" async\n"
      "web -> api async\n"
      "direction sideways\n"
      "drilldown api -> ../a b.c4\n"
      "drilldown api -> ./a.c4\n"
      "Container x \"X\"";
  EXPECT_EQ(describeOutline(text),
            "1 title [title||]\n"
            "2 element [boundary|b|] {\n"
            "3 element [container|api|]\n"
            "4 close [||]\n"
            "6 relationship [api|api|b]\n"
            "7 relationship [web|web|api]\n"
            "8 direction [direction||sideways]\n"
            "9 unrecognized [drilldown||]\n"
            "10 drilldown [drilldown|api|./a.c4]\n"
            "11 unrecognized [Container||]\n");
}

// The outline changes nothing in the model: every text of the layout corpus parses to the same
// JSON either way.
TEST(Outline, LeavesTheModelAsItIs) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(ORVO_SOURCE_DIR "/core/tests/data/layout")) {
    if (entry.path().extension() != ".c4") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SourceOutline outline;
    EXPECT_EQ(modelToJson(parseDiagram(text.str(), outline)), modelToJson(parseDiagram(text.str())))
        << entry.path();
    ++files;
  }
  EXPECT_GT(files, 50);
}

TEST(Positions, CountUtf16UnitsAndClampToTheLine) {
  // "é" is 2 bytes and 1 unit; "😀" 4 bytes and 2 units; CRLF ends line 1.
  const DocumentAnalysis doc("aé😀b\r\nxy\n");
  const struct {
    TextPosition position;
    std::uint32_t offset;
    TextPosition back;  // the position of that offset
  } cases[] = {
      {{1, 1}, 0, {1, 1}},  {{1, 2}, 1, {1, 2}}, {{1, 3}, 3, {1, 3}},
      {{1, 4}, 3, {1, 3}},   // inside the surrogate pair: the character's start
      {{1, 5}, 7, {1, 5}},   // after the emoji
      {{1, 6}, 8, {1, 6}},   // end of line, before CR
      {{1, 99}, 8, {1, 6}},  // past the end of the line: its end
      {{2, 3}, 12, {2, 3}},  //
      {{3, 1}, 13, {3, 1}},  // the empty last line
      {{9, 1}, 13, {3, 1}},  // past the last line: the end of the text
      {{0, 5}, 0, {1, 1}},   // before the first line
  };
  for (const auto& c : cases) {
    const std::uint32_t offset = doc.offsetOf(c.position);
    EXPECT_EQ(offset, c.offset) << c.position.line << ":" << c.position.column;
    EXPECT_EQ(doc.positionOf(offset), c.back) << c.position.line << ":" << c.position.column;
  }
}

TEST(DrilldownPaths, ResolveLikeTheWindowAndLeadBack) {
  const struct {
    const char* document;
    const char* target;
    std::optional<std::string> resolved;
  } cases[] = {
      {"sys/context.c4", "api.c4", "sys/api.c4"},
      {"sys/context.c4", "../shared/db.c4", "shared/db.c4"},
      {"sys/context.c4", "./x/../api.c4", "sys/api.c4"},
      {"sys/context.c4", "sub\\api.c4", "sys/sub/api.c4"},
      {"sys/context.c4", "/api.c4", "sys/api.c4"},  // joined with "/", as the window does
      {"context.c4", "../outside.c4", std::nullopt},
      {"sys/context.c4", "../../x.c4", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveDrilldown(c.document, c.target), c.resolved) << c.document << " " << c.target;
    if (c.resolved) {
      EXPECT_EQ(resolveDrilldown(c.document, relativeTarget(c.document, *c.resolved)), c.resolved)
          << c.document << " " << c.target;
    }
  }
  EXPECT_EQ(relativeTarget("a/b/c.c4", "a/x/y.c4"), "../x/y.c4");
  EXPECT_EQ(relativeTarget("c.c4", "a/y.c4"), "a/y.c4");
  EXPECT_EQ(relativeTarget("a/c.c4", "a.c4"), "../a.c4");
}

}  // namespace
}  // namespace orvo
