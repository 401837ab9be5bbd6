/*
 * Checks two steps of the layout code: breaking text into lines, and sizing an element's box from
 * those lines. Two tables drive two parameterized suites. The first passes text and a limit to
 * wrapText and compares the returned lines. The second builds one DiagramElement per case, runs
 * measureElement and compares the width, the height and the three lists of lines exactly. The
 * cases share no state, and the name in a case becomes the suffix of its test name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/layout.h"

namespace orvo {
namespace {

// The name must be unique within the table and made of letters, digits or underscores, because
// GoogleTest builds the test name from it.
struct WrapCase {
  const char* name;
  std::string text;
  // Counted in UTF-16 units, and a line may reach it: 12 + 1 + 13 = 26 units stay on one line,
  // while 13 + 1 + 13 = 27 are split. A single word longer than this is kept whole.
  std::size_t max;
  // Text without words expects an empty list, not a list with one empty line.
  std::vector<std::string> lines;
};

class WrapTextTest : public testing::TestWithParam<WrapCase> {};

// Greedy means a word joins the current line as long as it fits. With limit 5, "aa bb cc" fills
// "aa bb" exactly, and adding " cc" would make 8, so "cc" starts the next line.
TEST_P(WrapTextTest, WrapsGreedilyByUtf16Length) {
  EXPECT_EQ(wrapText(GetParam().text, GetParam().max), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTextTest,
    testing::Values(
        WrapCase{"Empty", "", 26, {}}, WrapCase{"OneLine", "Order API", 26, {"Order API"}},
        WrapCase{
            "TwoWordsOf13", "Abcdefghijklm Nopqrstuvwxyz", 26, {"Abcdefghijklm", "Nopqrstuvwxyz"}},
        WrapCase{
            "ExactlyAtLimit", "Abcdefghijkl Nopqrstuvwxyz", 26, {"Abcdefghijkl Nopqrstuvwxyz"}},
        WrapCase{
            "LongWordStaysWhole", std::string(40, 'x') + " y", 26, {std::string(40, 'x'), "y"}},
        WrapCase{"RunsOfSpaceCollapse", "a  \t b\n\nc", 26, {"a b c"}},
        WrapCase{"LeadingSpaceIgnored", "   a b", 26, {"a b"}},
        WrapCase{"TrailingSpaceLeavesOneSpace", "a b  ", 26, {"a b "}},
        WrapCase{"TrailingSpaceAtFullLineDropped",
                 std::string(26, 'x') + " ",
                 26,
                 {std::string(26, 'x')}},
        WrapCase{"OnlySpace", "  \t ", 26, {}},
        WrapCase{"NoBreakSpaceIsWhiteSpace", "a\u00a0b\u3000c", 3, {"a b", "c"}},
        // 13 Cyrillic letters are 26 bytes but 13 units: they wrap like Latin letters.
        WrapCase{"CyrillicCountsCharacters",
                 "\u0410\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b\u043c "
                 "\u0410\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b",
                 26,
                 {"\u0410\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b\u043c "
                  "\u0410\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b"}},
        // Outside the Basic Multilingual Plane a character counts two units.
        WrapCase{"AstralCharactersCountTwo",
                 "\U0001F600\U0001F600 ab",
                 6,
                 {"\U0001F600\U0001F600", "ab"}},
        WrapCase{"SmallLimit", "aa bb cc", 5, {"aa bb", "cc"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The type must be a word that elementTypeFromWord knows, since the result is dereferenced without
// a check.
DiagramElement element(std::string type, std::string name, std::string technology = "",
                       std::string description = "") {
  DiagramElement e;
  // All cases can share one id because each element is measured alone and is not put into a model.
  e.id = "x";
  e.type = *elementTypeFromWord(type);
  e.name = std::move(name);
  e.technology = std::move(technology);
  e.description = std::move(description);
  return e;
}

struct MeasureCase {
  const char* name;
  DiagramElement element;
  // The expected widths fit 7 per unit of the longest line plus 30, held between 200 and 260: 25
  // units give 205, 26 give 212, and 40 would give 310 but stop at 260.
  double width;
  // Never below 70 in these cases, even without a name. The type matters too: a database with one
  // name line and one technology line expects 86, where a container with the same lines expects
  // 70.
  double height;
  std::vector<std::string> nameLines;
  // The brackets are part of the wrapped text, so the opening one sits on the first line and the
  // closing one on the last.
  std::vector<std::string> techLines;
  std::vector<std::string> descLines;
};

class MeasureElementTest : public testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureElementTest, SizesTheBoxFromItsLines) {
  const MeasureCase& c = GetParam();
  const ElementMeasure m = measureElement(c.element);
  // Sizes are compared exactly, not within a tolerance; the expected values are whole numbers.
  EXPECT_EQ(m.width, c.width);
  EXPECT_EQ(m.height, c.height);
  EXPECT_EQ(m.nameLines, c.nameLines);
  EXPECT_EQ(m.techLines, c.techLines);
  EXPECT_EQ(m.descLines, c.descLines);
}

const std::string k25 = "abcdefghijklmnopqrstuvwxy";
// Parentheses matter here: with braces the string would hold two characters instead of 40 copies.
// Having no space, the word cannot be broken and reaches the width cap.
const std::string k40(40, 'w');

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureElementTest,
    testing::Values(
        MeasureCase{"ContainerWithTechnology",
                    element("container", "Order API", "Go"),
                    200,
                    70,
                    {"Order API"},
                    {"[Go]"},
                    {}},
        MeasureCase{"PersonWithDescription",
                    element("person", "Customer", "", "Places orders via web"),
                    200,
                    105,
                    {"Customer"},
                    {},
                    {"Places orders via web"}},
        MeasureCase{"Database",
                    element("database", "Orders DB", "Postgres"),
                    200,
                    86,
                    {"Orders DB"},
                    {"[Postgres]"},
                    {}},
        MeasureCase{"EmptyNameHasMinimumHeight", element("component", ""), 200, 70, {}, {}, {}},
        MeasureCase{"Longest25", element("container", k25), 205, 70, {k25}, {}, {}},
        MeasureCase{"Longest26", element("container", k25 + "z"), 212, 70, {k25 + "z"}, {}, {}},
        MeasureCase{"UnbreakableWordCapsWidth", element("container", k40), 260, 70, {k40}, {}, {}},
        // Technology wraps with its brackets (its first line of 25 gives the width);
        // 2 name, 2 tech and 4 description lines: 18 + 36 + (4 + 28) + (6 + 56) + 14.
        MeasureCase{"AllTextsWrap",
                    element("software_system", "Abcdefghijklm Nopqrstuvwxyz",
                            "Kafka Streams and Spring Boot",
                            "one two three four five six seven "
                            "eight nine ten eleven twelve thirteen fourteen"),
                    205,
                    162,
                    {"Abcdefghijklm", "Nopqrstuvwxyz"},
                    {"[Kafka Streams and Spring", "Boot]"},
                    {"one two three four five", "six seven eight nine ten",
                     "eleven twelve thirteen", "fourteen"}},
        MeasureCase{"WhiteSpaceDescriptionHasNoLines",
                    element("container", "A", "", "   "),
                    200,
                    70,
                    {"A"},
                    {},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvo
