/*
 * Parses small diagram sources with parseDiagram and compares the result, rendered to text by
 * describe, with an expected text. Three tables of source and expected text feed one parameterized
 * test: statements, line handling with Unicode spaces, and scopes with redefinition. The plain
 * tests after them read the model's fields directly where the text is not enough, such as
 * defaults, the id index and the boundary flag, and one parses a complete example diagram from the
 * source tree. The last test leaves the parser aside and checks the conversions between words and
 * enum values. The tests share no state, so they can run in any order or alone.
 */
#include "orvo/parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "describe_model.h"

namespace orvo {
namespace {

// One table row. The expected text has one line per item: E for an element (id, type, name,
// technology, description, then "in" and the parent if it has one), R for a relationship, D for a
// drilldown and "!" for a diagnostic with line:column. A field left out of the source shows as "",
// so `person p "P"` becomes `E p person "P" "" ""`.
struct Case {
  // Ends up in the test's name through caseName, so it may hold only ASCII letters, digits and
  // underscores and must be unique within its table; GoogleTest refuses the table otherwise.
  const char* name;
  // Non-ASCII input is written as UTF-8 bytes in hex escapes. Such an escape swallows all hex
  // digits after it, so a literal is split where the next character is one: "\xA0" followed by
  // "foo" has to be two literals because f is a hex digit, while "\xA9z" can stay whole. The
  // string is built from a plain literal and so would end at a zero byte.
  std::string source;
  // Compared as a whole, including the newline that ends the last line. Model lines come before
  // the diagnostics, and values left at their default give no line, which is why an empty source
  // expects an empty text. Diagnostic wording and columns are part of the comparison, so rewording
  // a message in the parser means updating the rows that quote it.
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case and keep this signature. Without it a parameter would be printed as a dump of the struct's
// bytes, pointers included, instead of the row's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Empty because a row needs no setup; the base class supplies GetParam. The three tables
// instantiate this same fixture under different prefixes, giving names such as
// Statements/ParseCase.Model/Empty, so a row name may recur in another table but not in its own.
class ParseCase : public testing::TestWithParam<Case> {};

// Runs once per row, so a new parsing rule is normally covered by adding a row rather than a test
// body. For LastTitleWins the source "title A\ntitle B" is parsed, the second title replaces the
// first, and describe yields "title B\n".
TEST_P(ParseCase, Model) {
  const Case& c = GetParam();
  // Comparing the complete text means that an extra diagnostic or element fails a row just as a
  // missing one does. The raw source is added to the message because the row's name alone does not
  // show the input.
  EXPECT_EQ(describe(parseDiagram(c.source)), c.expected) << "source: " << c.source;
}

// Passed to the three instantiations in place of GoogleTest's default of numbering the parameters,
// so a test keeps its name, and filters keep matching it, when rows are inserted above it.
std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// The statements, tried in table order; the first match decides.
INSTANTIATE_TEST_SUITE_P(
    Statements, ParseCase,
    testing::Values(
        Case{"Empty", "", ""}, Case{"OnlyCommentsAndBlanks", "# a\n\n   \t\n  # b \"c\n", ""},
        Case{"TitleVerbatim", "title  My  \"big\" system", "title My  \"big\" system\n"},
        Case{"LastTitleWins", "title A\ntitle B", "title B\n"},
        Case{"TitleAloneUnrecognized", "title", "! 1:1 warning unrecognized line: title\n"},
        Case{"TitleBeatsRelationship", "title -> x \"y\"", "title -> x \"y\"\n"},
        Case{"TitleWithoutSpaceIsRelationship", "title->x \"y\"",
             "R title -> x \"y\" \"\" solid\n"},
        Case{"KeywordPrefixIsNotKeyword", "titles x",
             "! 1:1 warning unrecognized line: titles x\n"},
        Case{"DirectionUpperCased", "direction lr", "direction LR\n"},
        Case{"DirectionMixedCase", "direction bT", "direction BT\n"},
        Case{"DirectionUnknownKeepsValue", "direction RL\ndirection left",
             "direction RL\n! 2:1 error unknown direction \"left\"; expected one of LR, TB, RL, "
             "BT\n"},
        Case{"DirectionTwoWords", "direction L R",
             "! 1:1 warning unrecognized line: direction L R\n"},
        Case{"DirectionWordWithHyphen", "direction l-r",
             "! 1:1 warning unrecognized line: direction l-r\n"},
        Case{"ScaleInteger", "scale 75%", "scale 75%\n"},
        Case{"ScaleDecimal", "scale 12.5%", "scale 12.5%\n"},
        Case{"ScaleZero", "scale 0%", "scale 0%\n"},
        Case{"LastScaleWins", "scale 50%\nscale 150%", "scale 150%\n"},
        Case{"ScaleWithoutPercent", "scale 75", "! 1:1 warning unrecognized line: scale 75\n"},
        Case{"ScaleSpaceBeforePercent", "scale 75 %",
             "! 1:1 warning unrecognized line: scale 75 %\n"},
        Case{"ScaleSigned", "scale -5%", "! 1:1 warning unrecognized line: scale -5%\n"},
        Case{"ScaleDotWithoutFraction", "scale 12.%",
             "! 1:1 warning unrecognized line: scale 12.%\n"},
        Case{"ScaleLeadingDot", "scale .5%", "! 1:1 warning unrecognized line: scale .5%\n"},
        Case{"Drilldown", "drilldown api -> api.c4", "D api -> api.c4\n"},
        Case{"DrilldownNoSpacesAroundArrow", "drilldown api->sub/api.c4", "D api -> sub/api.c4\n"},
        Case{"DrilldownTargetIsAnyNonSpaceRun", "drilldown a -> ->x", "D a -> ->x\n"},
        Case{"DrilldownLastWinsInPlace",
             "drilldown a -> 1.c4\ndrilldown b -> 2.c4\ndrilldown a -> 3.c4",
             "D a -> 3.c4\nD b -> 2.c4\n"},
        Case{"DrilldownTargetWithSpace", "drilldown a -> my file.c4",
             "! 1:1 warning unrecognized line: drilldown a -> my file.c4\n"},
        Case{"DrilldownMissingTarget", "drilldown a ->",
             "! 1:1 warning unrecognized line: drilldown a ->\n"},
        Case{"DrilldownWithoutIdIsRelationship", "drilldown -> x \"y\"",
             "R drilldown -> x \"y\" \"\" solid\n"},
        Case{"RelationshipLabelAndTechnology", "a -> b \"calls\" \"gRPC\"",
             "R a -> b \"calls\" \"gRPC\" solid\n"},
        Case{"RelationshipNoSpacesAroundArrow", "a->b \"x\"", "R a -> b \"x\" \"\" solid\n"},
        Case{"RelationshipEmptyLabel", "a -> b \"\"", "R a -> b \"\" \"\" solid\n"},
        Case{"RelationshipUnquotedWordsIgnored", "a -> b via \"x\" then \"y\" \"z\"",
             "R a -> b \"x\" \"y\" solid\n"},
        Case{"RelationshipUnpairedQuoteIgnored", "a -> b \"x\" \"y", "R a -> b \"x\" \"\" solid\n"},
        Case{"RelationshipNoRest", "a -> b", "! 1:1 warning unrecognized line: a -> b\n"},
        Case{"RelationshipNeedsSpaceBeforeRest", "a -> b\"x\"",
             "! 1:1 warning unrecognized line: a -> b\"x\"\n"},
        Case{"RelationshipMissingLabel", "a -> b async",
             "! 1:1 error relationship \"a -> b\" missing quoted label\n"},
        Case{"RelationshipOnlyUnpairedQuote", "a->b \"x",
             "! 1:1 error relationship \"a -> b\" missing quoted label\n"},
        Case{"AsyncAnyCase", "a -> b \"calls\" \"gRPC\" ASYNC",
             "R a -> b \"calls\" \"gRPC\" dashed\n"},
        Case{"AsyncInsideQuotesIsSolid", "a -> b \"async\"", "R a -> b \"async\" \"\" solid\n"},
        Case{"AsyncBeforeFields", "a -> b async \"x\"", "R a -> b \"x\" \"\" dashed\n"},
        Case{"AsyncTouchingFieldIsWord", "a -> b \"x\"async", "R a -> b \"x\" \"\" dashed\n"},
        Case{"AsyncPartOfWord", "a -> b \"x\" asynchronous async_x xasync",
             "R a -> b \"x\" \"\" solid\n"},
        Case{"AsyncGluedToWordAfterField", "a -> b \"x\"xasync", "R a -> b \"x\" \"\" solid\n"},
        Case{"AsyncNextToPunctuation", "a -> b \"x\" (async)", "R a -> b \"x\" \"\" dashed\n"},
        Case{"AsyncAfterUnpairedQuote", "a -> b \"x\" \"async", "R a -> b \"x\" \"\" dashed\n"},
        Case{"AsyncBetweenQuotedFieldsJoined", "a -> b \"x\"\"y\"async\"z\"",
             "R a -> b \"x\" \"y\" dashed\n"},
        Case{"TypeWordAsSourceUnrecognized", "database -> api \"x\"",
             "! 1:1 warning unrecognized line: database -> api \"x\"\n"},
        Case{"TypeWordAsTargetAccepted", "api -> database \"x\"",
             "R api -> database \"x\" \"\" solid\n"},
        Case{"UndefinedIdsAccepted", "ghost -> nobody \"x\"\ndrilldown nobody -> n.c4",
             "R ghost -> nobody \"x\" \"\" solid\nD nobody -> n.c4\n"},
        Case{"ElementAllFields", "container api \"API\" \"Go\" \"Serves orders\"",
             "E api container \"API\" \"Go\" \"Serves orders\"\n"},
        Case{"ElementEmptyName", "person u \"\"", "E u person \"\" \"\" \"\"\n"},
        Case{"ElementUnquotedWordBetweenFields", "container api \"API\" Go \"x\"",
             "E api container \"API\" \"x\" \"\"\n"},
        Case{"ElementUnquotedTail", "container api \"API\" Go",
             "! 1:1 warning unrecognized line: container api \"API\" Go\n"},
        Case{"ElementUnquotedBeforeName", "container api Go \"API\"",
             "! 1:1 warning unrecognized line: container api Go \"API\"\n"},
        Case{"ElementFieldsAfterThirdIgnored", "component c \"a\" \"b\" \"c\" \"d\"",
             "E c component \"a\" \"b\" \"c\"\n"},
        Case{"ElementLastUnpairedQuoteInsideSpan", "person p \"a\"b\"",
             "E p person \"a\" \"\" \"\"\n"},
        Case{"ElementSingleQuote", "person p \"a",
             "! 1:1 warning unrecognized line: person p \"a\n"},
        Case{"ElementNeedsSpaceBeforeQuote", "boundary b\"B\" {",
             "! 1:1 warning unrecognized line: boundary b\"B\" {\n"},
        Case{"ElementNoId", "person \"x\"", "! 1:1 warning unrecognized line: person \"x\"\n"},
        Case{"ElementHyphenInId", "person user-1 \"U\"",
             "! 1:1 warning unrecognized line: person user-1 \"U\"\n"},
        Case{"KeywordsCaseSensitive", "Title X\nPerson p \"P\"",
             "! 1:1 warning unrecognized line: Title X\n"
             "! 2:1 warning unrecognized line: Person p \"P\"\n"},
        Case{"UnknownTypeWord", "service s \"S\"",
             "! 1:1 warning unrecognized line: service s \"S\"\n"},
        Case{"TwoBracesUnrecognized", "boundary b \"B\" { {",
             "! 1:1 warning unrecognized line: boundary b \"B\" { {\n"},
        Case{"BraceWithoutSpace", "boundary b \"B\"{\n}", "E b boundary \"B\" \"\" \"\"\n"},
        Case{"BraceOnNonBoundary", "container c \"C\" {\nperson p \"P\"\n}",
             "E c container \"C\" \"\" \"\"\nE p person \"P\" \"\" \"\"\n"
             "! 1:1 warning '{' opens a nested scope only on 'boundary'; got 'container'\n"
             "! 3:1 warning stray '}' with no open boundary\n"},
        Case{"LoneOpenBrace", "{", "! 1:1 warning unrecognized line: {\n"},
        Case{"DoubleCloseBrace", "}}", "! 1:1 warning unrecognized line: }}\n"}),
    caseName);

// Comments, trimming, line splitting and columns.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCase,
    testing::Values(
        Case{"CommentEndsTitle", "title Issue #42", "title Issue\n"},
        Case{"HashInsideQuotesKept", "title \"Issue #42\"", "title \"Issue #42\"\n"},
        Case{"HashInsideField", "person p \"a # b\" # note", "E p person \"a # b\" \"\" \"\"\n"},
        Case{"QuotesToggleFromLineStart", "person p \"a\" \"b # c",
             "! 1:1 warning unrecognized line: person p \"a\" \"b # c\n"},
        Case{"CommentAfterCloseBrace", "boundary b \"B\" {\n} # end",
             "E b boundary \"B\" \"\" \"\"\n"},
        Case{"CommentOnlyAfterIndent", "    # indented comment", ""},
        Case{"ColumnCountsSpaces", "\n    foo", "! 2:5 warning unrecognized line: foo\n"},
        Case{"ColumnTabIsOne", "\t\tfoo", "! 1:3 warning unrecognized line: foo\n"},
        Case{"ColumnIgnoresUnicodeSpace", "\xC2\xA0  foo",
             "! 1:1 warning unrecognized line: foo\n"},
        Case{"ColumnStopsAtUnicodeSpace",
             "  \xC2\xA0"
             "foo",
             "! 1:3 warning unrecognized line: foo\n"},
        Case{"CrLfLines", "title A\r\nperson p \"P\"\r\nfoo\r\n",
             "title A\nE p person \"P\" \"\" \"\"\n! 3:1 warning unrecognized line: foo\n"},
        Case{"CrBeforeCrLfStaysInLine", "title A\r\r\nfoo",
             "title A\n! 2:1 warning unrecognized line: foo\n"},
        Case{"LoneCrIsNotABreak", "person p \"P\"\rperson q \"Q\"\nfoo",
             "! 1:1 warning unrecognized line: person p \"P\"\rperson q \"Q\"\n"
             "! 2:1 warning unrecognized line: foo\n"},
        Case{"LoneCrStopsTitleDot", "title A\rB", "! 1:1 warning unrecognized line: title A\rB\n"},
        Case{"LoneCrAsTitleSpace", "title\rB", "title B\n"},
        Case{"LoneCrInsideRelationshipRest", "a -> b \"x\"\r\"y\"",
             "! 1:1 warning unrecognized line: a -> b \"x\"\r\"y\"\n"},
        Case{"LoneCrBeforeRelationshipRest", "a -> b\r\"x\"", "R a -> b \"x\" \"\" solid\n"},
        Case{"LoneCrInsideElementSpan", "person p \"a\"\r\"b\"",
             "! 1:1 warning unrecognized line: person p \"a\"\r\"b\"\n"},
        Case{"LoneCrBeforeElementBrace", "boundary b \"B\"\r{\n}",
             "E b boundary \"B\" \"\" \"\"\n"},
        Case{"LoneCrTrimmed", "title A\r", "title A\n"},
        Case{"LineSeparatorInsideSpan", "person p \"a\xE2\x80\xA8\"",
             "! 1:1 warning unrecognized line: person p \"a\xE2\x80\xA8\"\n"},
        Case{"ParagraphSeparatorInTitle", "title a\xE2\x80\xA9z",
             "! 1:1 warning unrecognized line: title a\xE2\x80\xA9z\n"},
        Case{"NelIsNotSpace", "title X\xC2\x85", "title X\xC2\x85\n"},
        Case{"NelInsideTitleMatchesDot", "title a\xC2\x85z", "title a\xC2\x85z\n"},
        Case{"NelDoesNotSeparate", "person p\xC2\x85\"P\"",
             "! 1:1 warning unrecognized line: person p\xC2\x85\"P\"\n"},
        Case{"NoBreakSpaceTrimmed", "\xC2\xA0title X\xC2\xA0", "title X\n"},
        Case{"ByteOrderMarkTrimmed", "\xEF\xBB\xBFtitle X\n\xEF\xBB\xBF", "title X\n"},
        Case{"IdeographicSpaceTrimmed", "\xE3\x80\x80}\xE3\x80\x80",
             "! 1:1 warning stray '}' with no open boundary\n"},
        Case{"UnicodeSpacesSeparateTokens",
             "title\xC2\xA0X\nperson\xE3\x80\x80p\xEF\xBB\xBF\"P\"\n"
             "a\xE2\x80\x83->\xE2\x80\x83"
             "b\xE2\x80\xAF\"x\"\xE3\x80\x80"
             "async\ndrilldown\xC2\xA0p\xC2\xA0->\xC2\xA0p.c4",
             "title X\nE p person \"P\" \"\" \"\"\nR a -> b \"x\" \"\" dashed\nD p -> p.c4\n"},
        Case{"UnicodeSpaceInDrilldownTarget", "drilldown a -> x\xE3\x80\x80y",
             "! 1:1 warning unrecognized line: drilldown a -> x\xE3\x80\x80y\n"},
        Case{"UnicodeSpaceInDirectionAfterWord", "direction LR\xC2\xA0x",
             "! 1:1 warning unrecognized line: direction LR\xC2\xA0x\n"},
        Case{"NonAsciiIdNotAWord", "person caf\xC3\xA9 \"C\"\n\xC3\xA9 -> b \"x\"",
             "! 1:1 warning unrecognized line: person caf\xC3\xA9 \"C\"\n"
             "! 2:1 warning unrecognized line: \xC3\xA9 -> b \"x\"\n"},
        Case{"NonAsciiInFieldsAndTargets",
             "title Gr\xC3\xBC\xC3\x9F"
             "e\nperson p \"\xE2\x9C\x93\" \"\xF0\x9F\x90\x8D\"\ndrilldown p -> caf\xC3\xA9.c4",
             "title Gr\xC3\xBC\xC3\x9F"
             "e\nE p person \"\xE2\x9C\x93\" \"\xF0\x9F\x90\x8D\" \"\"\nD p -> caf\xC3\xA9.c4\n"},
        Case{"InvalidBytesDoNotBreakParsing", "person p \"\xFF\xC3\"\n\xFE",
             "E p person \"\xFF\xC3\" \"\" \"\"\n! 2:1 warning unrecognized line: \xFE\n"}),
    caseName);

// Boundaries, nesting and redefinition.
INSTANTIATE_TEST_SUITE_P(
    Scopes, ParseCase,
    testing::Values(
        Case{"NestedParents",
             "boundary outer \"O\" {\n  boundary inner \"I\" {\n    container a \"A\"\n  }\n"
             "  container b \"B\"\n}\ncontainer c \"C\"",
             "E outer boundary \"O\" \"\" \"\"\nE inner boundary \"I\" \"\" \"\" in outer\n"
             "E a container \"A\" \"\" \"\" in inner\nE b container \"B\" \"\" \"\" in outer\n"
             "E c container \"C\" \"\" \"\"\n"},
        Case{"BoundaryWithoutBraceGroupsNothing", "boundary b \"B\"\nperson p \"P\"",
             "E b boundary \"B\" \"\" \"\"\nE p person \"P\" \"\" \"\"\n"},
        Case{"StrayClose", "person p \"P\"\n  }",
             "E p person \"P\" \"\" \"\"\n! 2:3 warning stray '}' with no open boundary\n"},
        Case{"UnclosedOnTrailingEmptyLine", "boundary outer \"O\" {\n  boundary inner \"I\" {\n",
             "E outer boundary \"O\" \"\" \"\"\nE inner boundary \"I\" \"\" \"\" in outer\n"
             "! 3:1 warning unclosed boundary(ies): outer, inner\n"},
        Case{"UnclosedWithoutTrailingNewline", "  boundary b \"B\" {",
             "E b boundary \"B\" \"\" \"\"\n! 1:1 warning unclosed boundary(ies): b\n"},
        Case{"UnclosedWarningComesLast", "boundary b \"B\" {\nfoo\n# end",
             "E b boundary \"B\" \"\" \"\"\n! 2:1 warning unrecognized line: foo\n"
             "! 3:1 warning unclosed boundary(ies): b\n"},
        Case{"RedefinitionKeepsPlaceAndMoves",
             "person a \"A1\"\nperson b \"B\"\nboundary g \"G\" {\n  database a \"A2\" \"SQL\"\n}",
             "E a database \"A2\" \"SQL\" \"\" in g\nE b person \"B\" \"\" \"\"\n"
             "E g boundary \"G\" \"\" \"\"\n! 4:3 warning element id \"a\" redefined\n"},
        Case{"RedefinedBoundaryStillOpensScope",
             "boundary g \"G1\" {\n}\nboundary g \"G2\" {\nperson p \"P\"\n}",
             "E g boundary \"G2\" \"\" \"\"\nE p person \"P\" \"\" \"\" in g\n"
             "! 3:1 warning element id \"g\" redefined\n"},
        Case{"BoundaryRedefinedAsBoxLosesFlag", "boundary g \"G\"\ncontainer g \"C\"",
             "E g container \"C\" \"\" \"\"\n! 2:1 warning element id \"g\" redefined\n"},
        Case{"BoundaryInsideItself", "boundary g \"G\" {\n  boundary g \"G\" {\n  }\n}",
             "E g boundary \"G\" \"\" \"\" in g\n! 2:3 warning element id \"g\" redefined\n"}),
    caseName);

// The Empty row shows only that nothing is printed for an empty source; this test pins the values
// behind that, which code using the model gets when the source leaves a statement out.
TEST(ParseDiagram, DefaultsOfEmptyText) {
  const DiagramModel m = parseDiagram("");
  EXPECT_EQ(m.title, "");
  EXPECT_EQ(m.direction, Direction::TB);
  // An unset scale is the absence of a value, not a number: "scale 0%" is accepted and kept as 0,
  // so zero could not stand for "not given".
  EXPECT_FALSE(m.scale.has_value());
  EXPECT_TRUE(m.elements.empty());
  EXPECT_TRUE(m.elementIndex.empty());
  EXPECT_TRUE(m.relationships.empty());
  EXPECT_TRUE(m.drilldowns.empty());
  EXPECT_TRUE(m.diagnostics.empty());
}

// The element list and the index from id to list position must stay in step. Here a takes position
// 0 and b position 1, then the second a overwrites position 0 with a container. Appending it
// instead would make three elements and change the order, which the row
// RedefinitionKeepsPlaceAndMoves also pins.
TEST(ParseDiagram, IndexFollowsRedefinition) {
  const DiagramModel m = parseDiagram("person a \"A\"\nperson b \"B\"\ncontainer a \"A2\"");
  ASSERT_EQ(m.elements.size(), 2u);
  ASSERT_EQ(m.elementIndex.size(), 2u);
  // Fatal on failure, since the next line dereferences the result of the same lookup.
  ASSERT_NE(m.find("a"), nullptr);
  EXPECT_EQ(m.find("a")->type, ElementType::Container);
  EXPECT_EQ(m.find("b")->name, "B");
  // An id without a definition gives a null pointer. Callers have to expect this, because the
  // parser accepts relationships and drilldowns that name undefined ids.
  EXPECT_EQ(m.find("c"), nullptr);
}

// Opens in binary mode so that line endings reach the parser as stored, with no CR LF translation
// on platforms that do it in text mode. A file that cannot be opened raises no error here: nothing
// is copied and the result is an empty string, the same as for an empty file, so the caller has to
// check for that.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Takes a realistic diagram through the parser in one go, with statement kinds the tables mostly
// test one by one. The expected text mirrors examples/online-shop.c4, so an edit to that file's
// statements has to be repeated here.
TEST(ParseDiagram, ExampleFileParsesCleanly) {
  const std::string source = readFile(std::string(ORVO_SOURCE_DIR) + "/examples/online-shop.c4");
  // Stops when the file is missing or unreadable. Otherwise the empty text would parse into an
  // empty model and the failure would look like a parser error.
  ASSERT_FALSE(source.empty());
  const DiagramModel m = parseDiagram(source);
  // The absence of "!" lines is part of the check: the example must parse without a diagnostic.
  // The three elements ending in "in backend" and payments without it show that the boundary
  // closes before payments. The fields are positional, so shop, which has a description but no
  // technology, shows "" in the technology place.
  EXPECT_EQ(describe(m),
            "title OLTP system context\n"
            "direction LR\n"
            "E user person \"Customer\" \"\" \"Places orders via web\"\n"
            "E shop software_system \"Online Shop\" \"\" \"Customer-facing e-commerce app\"\n"
            "E backend boundary \"Backend\" \"\" \"\"\n"
            "E api container \"Order API\" \"Go\" \"\" in backend\n"
            "E worker container \"Worker\" \"Go\" \"\" in backend\n"
            "E db database \"Orders DB\" \"Postgres\" \"\" in backend\n"
            "E payments external_system \"Payment Gateway\" \"Stripe\" \"\"\n"
            "R user -> shop \"browses, places orders\" \"\" solid\n"
            "R shop -> api \"calls\" \"HTTPS/JSON\" solid\n"
            "R api -> db \"reads/writes\" \"\" solid\n"
            "R api -> worker \"enqueues\" \"Kafka\" dashed\n"
            "R worker -> payments \"charges\" \"REST\" solid\n"
            "D api -> api.c4\n");
  // The flag is a field of its own beside the element type, and the layout tests branch on the
  // flag, so it is checked in addition to the type word in the text above.
  EXPECT_TRUE(m.find("backend")->isBoundary);
}

TEST(ParseDiagram, LineCountOfTextEndingInLineFeed) {
  // The split of "a\n\n" has three pieces; the unclosed warning sits on the last one.
  const DiagramModel m = parseDiagram("boundary b \"B\" {\n\n");
  // Guards the indexing below, and also shows that the blank lines add no diagnostics of their
  // own.
  ASSERT_EQ(m.diagnostics.size(), 1u);
  EXPECT_EQ(m.diagnostics[0].line, 3);
  // The unclosed warning is about the end of the text and not a token, so its column is 1 even if
  // the boundary's line is indented, as UnclosedWithoutTrailingNewline shows. Warnings about a
  // line's content use the column where that content starts, such as 2:3 for StrayClose.
  EXPECT_EQ(m.diagnostics[0].column, 1);
}

// The words of the closed sets read back to the value they were written from, and
// nothing else reads as one (the keywords are case-sensitive; directions arrive
// upper-cased).
TEST(ModelWords, RoundTripAndRejectOthers) {
  // Goes from word to value and back, so two words read as the same value would fail for one of
  // them. The loop follows the word list: a new element type is covered only once its word is in
  // kElementTypeWords.
  for (std::string_view word : kElementTypeWords)
    EXPECT_EQ(toString(*elementTypeFromWord(word)), word);
  for (std::string_view word : kDirectionWords) EXPECT_EQ(toString(*directionFromWord(word)), word);
  // Each probe rules out a looser match: "Person" ignoring case, "boundary " trimming the end, and
  // "system" accepting part of a word such as software_system.
  for (std::string_view word : {"Person", "", "boundary ", "system"})
    EXPECT_FALSE(elementTypeFromWord(word)) << word;
  // "lr" is refused here although "direction lr" parses, because the upper-casing happens before
  // this lookup. "LRX" shows that the whole word has to match, not just its start.
  for (std::string_view word : {"lr", "LRX", ""}) EXPECT_FALSE(directionFromWord(word)) << word;
  // Styles and severities are checked in the writing direction only, with one value for each.
  // These are the spellings seen in the tables: "dashed" at the end of R lines and "error" in
  // diagnostics.
  EXPECT_EQ(toString(RelationshipStyle::Dashed), "dashed");
  EXPECT_EQ(toString(Severity::Error), "error");
}

}  // namespace
}  // namespace orvo
