/*
 * Checks the SVG text produced for diagrams, from single numbers up to a whole document. Number
 * formatting, XML escaping and path smoothing are tested directly through tables. The remaining
 * tests build a model and a layout by hand, pass both to renderDiagramSvg and search the returned
 * string for exact fragments. No layout engine runs, so each expected coordinate follows by
 * arithmetic from the sizes and centres written in the test. Since text is compared and not
 * parsed, a change of attribute order, spacing or rounding in the renderer fails these tests.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvo/layout.h"
#include "orvo/model.h"
#include "orvo/render.h"
#include "render/number_format.h"

namespace orvo {
namespace {

// ---- number text ----

struct NumberCase {
  // The input, with the two texts wanted for it: the shortest digits that read back as the same
  // double, and the form with exactly one decimal.
  double value;
  const char* shortest;
  const char* fixed1;
};

// Runs once per table row. The two formats are checked on the same input because they round by
// different rules and can disagree in the last digit.
class NumberFormatTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormatTest, MatchesJavaScriptText) {
  const NumberCase& c = GetParam();
  std::string shortest, fixed;
  // Both functions write into a string passed by the caller, so each gets its own empty one.
  render::appendNumber(shortest, c.value);
  render::appendFixed1(fixed, c.value);
  EXPECT_EQ(shortest, c.shortest);
  EXPECT_EQ(fixed, c.fixed1);
  // NaN compares unequal to itself, so the round trip is checked for finite values only. It holds
  // for -0.0 as well: the text "0" parses to 0, which equals -0.0.
  if (std::isfinite(c.value)) {
    EXPECT_EQ(std::strtod(shortest.c_str(), nullptr), c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberFormatTest,
    ::testing::Values(
        NumberCase{0, "0", "0.0"}, NumberCase{-0.0, "0", "0.0"}, NumberCase{413, "413", "413.0"},
        NumberCase{206.5, "206.5", "206.5"}, NumberCase{412.3, "412.3", "412.3"},
        NumberCase{-7.25, "-7.25", "-7.3"},  // exact half: away from zero
        NumberCase{0.25, "0.25", "0.3"},     // exact half
        NumberCase{0.05, "0.05", "0.1"},     // 0.05000000000000000277 lies above the half
        NumberCase{0.15, "0.15", "0.1"},     // 0.14999999999999999445 lies below the half
        NumberCase{1.45, "1.45", "1.4"},     // 1.4499999999999999556
        NumberCase{2.675, "2.675", "2.7"},
        NumberCase{-0.04, "-0.04", "-0.0"},  // toFixed keeps the sign
        NumberCase{0.1 + 0.2, "0.30000000000000004", "0.3"},
        NumberCase{1.0 / 3.0, "0.3333333333333333", "0.3"},
        NumberCase{123.456789012345, "123.456789012345", "123.5"},
        NumberCase{1234.5678901234567, "1234.5678901234567", "1234.6"},
        // Neighbours of a power of two, where the gap below is half the gap above
        NumberCase{std::nextafter(1024.0, 0.0), "1023.9999999999999", "1024.0"},
        NumberCase{std::nextafter(1024.0, 2048.0), "1024.0000000000002", "1024.0"},
        NumberCase{0.0010000000000000002, "0.0010000000000000002", "0.0"},
        NumberCase{0.00841, "0.00841", "0.0"},
        NumberCase{9.5367431640625e-7, "0.00000095367431640625", "0.0"},
        NumberCase{99.95, "99.95", "100.0"},  // 99.9500000000000028 rounds up with a carry
        NumberCase{1e-7, "0.0000001", "0.0"}, NumberCase{1.5e-10, "0.00000000015", "0.0"},
        NumberCase{1e21, "1000000000000000000000", "1000000000000000000000.0"},
        // Integers beyond 2^53 print their shortest digits; the fixed form is exact
        NumberCase{1152921504606846976.0, "1152921504606847000", "1152921504606846976.0"},
        NumberCase{123456789012.5, "123456789012.5", "123456789012.5"},
        NumberCase{4503599627370495.5, "4503599627370495.5", "4503599627370495.5"},
        NumberCase{562949953421312.25, "562949953421312.2", "562949953421312.3"},
        NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"}));

// ---- escaping and path smoothing ----

TEST(EscapeXmlTest, ReplacesTheFourCharactersAndWhatXmlCannotHold) {
  // A control character maps to U+2400 plus its code, so 0x08 becomes U+2408. Existing entities
  // get no special treatment: the ampersand of "&amp;" is escaped again. The literal with 0x01 is
  // split in two because a hex escape takes in every hex digit that follows, and "b" is one. The
  // last row is a UTF-8 sequence cut short after two bytes, which must pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"A&B <x>", "A&amp;B &lt;x&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"&amp;", "&amp;amp;"},
      {"it's «ok» — Ωμέγα", "it's «ok» — Ωμέγα"},
      {"", ""},
      // Control characters become their control pictures; tab and CR stay.
      {"a\x01"
       "b\x1f",
       "a\u2401b\u241f"},
      {"\x08<", "\u2408&lt;"},
      {"t\tr\r", "t\tr\r"},
      // The noncharacters U+FFFE and U+FFFF become U+FFFD; their neighbours stay.
      {"x\uFFFDy\uFFEF", "x\uFFFDy\uFFEF"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF!", "\uFFFD\uFFFD!"},
      {"\xEF\xBF", "\xEF\xBF"},
  };
  // The input is printed on failure, since the rows have no names.
  for (const auto& [in, expected] : cases) EXPECT_EQ(escapeXml(in), expected) << in;
}

TEST(SmoothEdgePathTest, Table) {
  // Each inner point is the control point of a quadratic curve that ends halfway to the next
  // point; a straight line then runs to the last point. With (30,40) followed by (50,20) the first
  // curve ends at (40,30). The last inner point follows the same rule, so (1,1) before (2,2) ends
  // its curve at (1.5,1.5). Two points give a plain line, and fewer give an empty string.
  // Coordinates use the one-decimal form: 100.25 becomes 100.3, but -3.05 becomes -3.0 because its
  // double lies slightly nearer to zero.
  const std::pair<std::vector<Point>, const char*> cases[] = {
      {{}, ""},
      {{{1, 2}}, ""},
      {{{0, 0}, {100.25, -3.05}}, "M 0.0,0.0 L 100.3,-3.0"},
      {{{10, 20}, {30, 40}, {50, 20}, {70, 40}},
       "M 10.0,20.0 Q 30.0,40.0 40.0,30.0 Q 50.0,20.0 60.0,30.0 L 70.0,40.0"},
      {{{0, 0}, {1, 1}, {2, 2}}, "M 0.0,0.0 Q 1.0,1.0 1.5,1.5 L 2.0,2.0"},
  };
  for (const auto& [points, expected] : cases) EXPECT_EQ(smoothEdgePath(points), expected);
}

// ---- documents ----

DiagramElement element(const std::string& id, const std::string& type, const std::string& name,
                       std::optional<std::string> parent = std::nullopt) {
  DiagramElement e;
  e.id = id;
  // The result is dereferenced without a check, so callers must pass a type word that
  // elementTypeFromWord knows, such as "container" or "boundary".
  e.type = *elementTypeFromWord(type);
  e.name = name;
  e.parent = std::move(parent);
  // Derived from the type, so the flag and the type agree in the elements built here.
  e.isBoundary = e.type == ElementType::Boundary;
  return e;
}

// Appends an element and records its position under its id. The index entry must be written first:
// before the push, size() is the position the new element will take, and e.id has not been moved
// from yet. Adding an id twice would keep both elements but point the index at the later one.
void add(DiagramModel& model, DiagramElement e) {
  model.elementIndex[e.id] = model.elements.size();
  model.elements.push_back(std::move(e));
}

DiagramRelationship relationship(const std::string& from, const std::string& to,
                                 const std::string& label, const std::string& technology = "",
                                 const std::string& style = "solid") {
  // Only the exact word "dashed" selects the dashed style; any other word gives a solid line.
  return DiagramRelationship{
      from, to, label, technology,
      style == "dashed" ? RelationshipStyle::Dashed : RelationshipStyle::Solid};
}

// Stands in for text measuring: the box size plus the name, technology and description already
// broken into lines. The renderer prints these lines, so technology text must carry its brackets
// here, as in "[Postgres]".
ElementMeasure measure(double w, double h, std::vector<std::string> name,
                       std::vector<std::string> tech = {}, std::vector<std::string> desc = {}) {
  return ElementMeasure{w, h, std::move(name), std::move(tech), std::move(desc)};
}

// Builds a routed edge between two element ids. The points run from source to target, and without
// a label centre the edge is drawn with no label.
LayoutEdge edge(const std::string& s, const std::string& t, std::vector<Point> points,
                std::optional<Point> labelCentre = std::nullopt) {
  LayoutEdge e;
  e.source = s;
  e.target = t;
  e.points = std::move(points);
  e.labelCentre = labelCentre;
  return e;
}

// Plain substring search, so a needle should include enough of its surroundings to be unique, such
// as the closing quote of an attribute.
bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  // Resumes one character after the start of the last match, not after its end, so overlapping
  // matches count too.
  for (auto p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1))
    ++n;
  return n;
}

struct SizeCase {
  // Also becomes the test's name, so it must be unique in the table and use only letters, digits
  // and underscores.
  const char* name;
  double width;
  double height;
  const char* title;
  const char* viewBox;
  const char* titleText;  // nullptr: no title element
};

// Uses a model without elements, so the output depends only on the title and the layout size.
class DocumentSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DocumentSizeTest, ViewBoxAndTitle) {
  const SizeCase& c = GetParam();
  DiagramModel model;
  model.title = c.title;
  DiagramLayout layout;
  layout.width = c.width;
  layout.height = c.height;
  const std::string svg = renderDiagramSvg(model, layout);
  // The quotes on both sides make the match exact; without the closing one, "0 0 100 136" would
  // also match a longer number.
  EXPECT_TRUE(contains(svg, std::string("viewBox=\"") + c.viewBox + "\"")) << svg;
  if (c.titleText != nullptr) {
    EXPECT_TRUE(contains(svg, c.titleText)) << svg;
  } else {
    // With no elements in the model, the title is the one text that could carry this font size, so
    // its absence proves that no title was written.
    EXPECT_FALSE(contains(svg, "font-size=\"15\"")) << svg;
  }
  // The diagram starts below the title band whether or not there is a title.
  EXPECT_TRUE(contains(svg, "<g transform=\"translate(0, 36)\">\n</g>\n</svg>")) << svg;
}

// Serves as a layout size that is not a number, which must lead to the fallback size.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentSizeTest,
    ::testing::Values(SizeCase{"EmptyModelFallsBack", kNaN, kNaN, "", "0 0 800 636", nullptr},
                      SizeCase{"FallbackTitleCentred", kNaN, kNaN, "Hello", "0 0 800 636",
                               "<text x=\"400\" y=\"22\" text-anchor=\"middle\" font-size=\"15\" "
                               "font-weight=\"700\" fill=\"#737373\">Hello</text>"},
                      SizeCase{
                          "FractionalWidthRoundsUp",
                          412.3,
                          200.01,
                          "T&C",
                          "0 0 413 237",
                          "<text x=\"206.5\" y=\"22\"",
                      },
                      SizeCase{"EscapedTitle", 100, 100, "a<b", "0 0 100 136", ">a&lt;b</text>"},
                      SizeCase{"ZeroWidthFallsBack", 0, 300, "", "0 0 800 636", nullptr},
                      SizeCase{"NegativeHeightFallsBack", 300, -1, "", "0 0 800 636", nullptr},
                      SizeCase{"InfiniteFallsBack", std::numeric_limits<double>::infinity(), 10, "",
                               "0 0 800 636", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderDocumentTest, WidthAndHeightAttributesMatchViewBox) {
  DiagramModel model;
  DiagramLayout layout;
  layout.width = 10.5;
  layout.height = 20;
  const std::string svg = renderDiagramSvg(model, layout);
  // Searching backwards from position 0 can match only at the very start, so this requires the
  // document to begin with the tag, with nothing before it. The 10.5 by 20 layout gives 11 by 56
  // in both the viewBox and the size attributes.
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 11 56\" "
                      "width=\"11\" height=\"56\" font-family=\"Inter, -apple-system, Segoe UI, "
                      "Roboto, sans-serif\" preserveAspectRatio=\"xMidYMid meet\">",
                      0),
            0u)
      << svg;
}

// A two-element diagram with one edge, reused by the edge cases.
struct EdgeFixture {
  // Tests change the model and the layout before calling render(). The fixture holds no
  // relationship, so each test adds those it needs; a relationship from "a" to "b" supplies the
  // style and label of the one routed edge.
  DiagramModel model;
  DiagramLayout layout;
  EdgeFixture() {
    // Elements are added in the order "a", "b", and a test on drawing order relies on it.
    add(model, element("a", "container", "A"));
    add(model, element("b", "container", "B"));
    layout.width = 400;
    layout.height = 300;
    // A node is given as centre x, centre y, width and height. Box "a" therefore spans y 15 to 85
    // and "b" spans 215 to 285, which is why the edge below runs from y 85 to y 215.
    layout.nodes["a"] = {100, 50, 200, 70};
    layout.nodes["b"] = {100, 250, 200, 70};
    layout.measures["a"] = measure(200, 70, {"A"});
    layout.measures["b"] = measure(200, 70, {"B"});
    layout.edges.push_back(edge("a", "b", {{100, 85}, {100, 150}, {100, 215}}, Point{100, 150}));
  }
  // Renders afresh on each call, so changes made between two calls show up in the second.
  std::string render() const { return renderDiagramSvg(model, layout); }
};

TEST(RenderEdgeTest, SolidWithTechnology) {
  EdgeFixture f;
  f.model.relationships.push_back(relationship("a", "b", "reads/writes", "SQL"));
  // The label box is 6.2 wide per character of its longest line plus 14: "reads/writes" has 12
  // characters, so 74.4 + 14 = 88.4. One label line takes a height of 17 and a technology line
  // adds 13, giving 30. The box is centred on the label centre (100,150), which puts its corner at
  // 55.8, 135. In the path, the curve ends at 182.5, halfway between 150 and 215.
  EXPECT_TRUE(
      contains(f.render(),
               "<g class=\"edge\">\n"
               "<path d=\"M 100.0,85.0 Q 100.0,150.0 100.0,182.5 L 100.0,215.0\" fill=\"none\" "
               "stroke=\"#475569\" stroke-width=\"1.4\" marker-end=\"url(#c4-arrow)\"/>\n"
               "<g class=\"edge-label\">\n"
               "<rect x=\"55.8\" y=\"135\" width=\"88.4\" height=\"30\" rx=\"3\" fill=\"#ffffff\" "
               "stroke=\"#cbd5e1\" stroke-width=\"0.8\"/>\n"
               "<text x=\"100\" y=\"149\" text-anchor=\"middle\" font-size=\"10\" fill=\"#334155\" "
               "font-weight=\"500\">reads/writes</text>\n"
               "<text x=\"100\" y=\"161\" text-anchor=\"middle\" font-size=\"9\" fill=\"#64748b\" "
               "font-style=\"italic\">[SQL]</text>\n"
               "</g>\n</g>\n"))
      << f.render();
}

TEST(RenderEdgeTest, DashedWithoutTechnology) {
  EdgeFixture f;
  f.model.relationships.push_back(relationship("a", "b", "enqueues", "", "dashed"));
  // A dashed relationship adds the edge-async class and a dash pattern. Without technology the box
  // is 17 high, and the label also drops the font-weight attribute it has when a technology line
  // follows. "enqueues" has 8 characters: 49.6 + 14 = 63.6.
  EXPECT_TRUE(contains(
      f.render(),
      "<g class=\"edge edge-async\">\n"
      "<path d=\"M 100.0,85.0 Q 100.0,150.0 100.0,182.5 L 100.0,215.0\" fill=\"none\" "
      "stroke=\"#475569\" stroke-width=\"1.4\" stroke-dasharray=\"7 4\" "
      "marker-end=\"url(#c4-arrow)\"/>\n"
      "<g class=\"edge-label\">\n"
      "<rect x=\"68.2\" y=\"141.5\" width=\"63.6\" height=\"17\" rx=\"3\" fill=\"#ffffff\" "
      "stroke=\"#cbd5e1\" stroke-width=\"0.8\"/>\n"
      "<text x=\"100\" y=\"154\" text-anchor=\"middle\" font-size=\"10\" "
      "fill=\"#334155\">enqueues</text>\n"
      "</g>\n</g>\n"))
      << f.render();
}

struct LabelCase {
  const char* name;
  // An owning string, because one row builds its label at run time from 40 repeated characters; a
  // plain pointer to that temporary would be left dangling.
  std::string label;
  std::string technology;
  const char* expectedRect;  // nullptr: no label group
};

// Varies only the label and technology on the fixture's edge, so differences in the box come from
// the text.
class RenderEdgeLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RenderEdgeLabelTest, LabelBox) {
  const LabelCase& c = GetParam();
  EdgeFixture f;
  f.model.relationships.push_back(relationship("a", "b", c.label, c.technology));
  const std::string svg = f.render();
  if (c.expectedRect == nullptr) {
    // Without a label the edge itself must still be drawn, and a technology alone does not open a
    // label box.
    EXPECT_FALSE(contains(svg, "edge-label")) << svg;
    EXPECT_TRUE(contains(svg, "<g class=\"edge\">")) << svg;
  } else {
    EXPECT_TRUE(contains(svg, c.expectedRect)) << svg;
  }
}

// Widths follow 6.2 per UTF-16 unit plus 14. The cut word has a longest line of 28, so 173.6 + 14
// = 187.6, and its second line adds 12 to the height of 17. "[Kafka]" counts its brackets: 7 units
// give 57.4, more than the two of "ab". The emoji counts as two units: 12.4 + 14 = 26.4.
INSTANTIATE_TEST_SUITE_P(Table, RenderEdgeLabelTest,
                         ::testing::Values(
                             // A word of 40 characters is cut into lines of 28 and 12:
                             // the box is as wide as 28 and one line step higher.
                             LabelCase{"LongWordCut", std::string(40, 'x'), "",
                                       " y=\"135.5\" width=\"187.6\" height=\"29\""},
                             LabelCase{"TechnologyWiderThanLabel", "ab", "Kafka",
                                       "<rect x=\"71.3\" y=\"135\" width=\"57.4\" height=\"30\""},
                             // Cyrillic counts UTF-16 units, not bytes: 5 characters
                             LabelCase{"CyrillicLabel", "пишет", "", "width=\"45\" height=\"17\""},
                             // Outside the BMP one character is two units
                             LabelCase{"AstralLabel", "\xF0\x9F\x98\x80", "",
                                       "width=\"26.4\" height=\"17\""},
                             LabelCase{"EmptyLabelNoBox", "", "Kafka", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long label wraps into lines inside its box, the technology's lines under them.
TEST(RenderEdgeTest, LongLabelAndTechnologyWrapInsideTheirBox) {
  EdgeFixture f;
  // Adding "makes" would bring the first line to 33 characters, over the limit of 28, so it breaks
  // after "and". That leaves 27 characters, and 167.4 + 14 = 181.4 is the box width. The height is
  // 17 + 12 for the second label line + 13 for the technology = 42, so the top lies at 150 - 21 =
  // 129.
  f.model.relationships.push_back(relationship(
      "a", "b", "Views account balances, and makes payments using", "HTTPS/JSON over the VPN"));
  const std::string svg = f.render();
  EXPECT_TRUE(contains(svg, " y=\"129\" width=\"181.4\" height=\"42\" rx=\"3\"")) << svg;
  EXPECT_TRUE(
      contains(svg,
               "<text x=\"100\" y=\"143\" text-anchor=\"middle\" font-size=\"10\" fill=\"#334155\" "
               "font-weight=\"500\">Views account balances, and</text>\n"
               "<text x=\"100\" y=\"155\" text-anchor=\"middle\" font-size=\"10\" fill=\"#334155\" "
               "font-weight=\"500\">makes payments using</text>\n"
               "<text x=\"100\" y=\"167\" text-anchor=\"middle\" font-size=\"9\" fill=\"#64748b\" "
               "font-style=\"italic\">[HTTPS/JSON over the VPN]</text>\n"
               "</g>\n"))
      << svg;
}

TEST(RenderEdgeTest, RepeatedPairShowsFirstRelationship) {
  EdgeFixture f;
  // The reversed relationship comes first to show that direction matters in the lookup. Of the two
  // from "a" to "b", the earlier one supplies label, style and technology together, with nothing
  // merged in from the later one.
  f.model.relationships.push_back(relationship("b", "a", "back"));
  f.model.relationships.push_back(relationship("a", "b", "first", "", "dashed"));
  f.model.relationships.push_back(relationship("a", "b", "longer label", "HTTP"));
  const std::string svg = f.render();
  EXPECT_TRUE(contains(svg, ">first</text>")) << svg;
  EXPECT_TRUE(contains(svg, "edge edge-async")) << svg;
  EXPECT_FALSE(contains(svg, "longer label")) << svg;
  EXPECT_FALSE(contains(svg, ">back<")) << svg;  // no edge b -> a in the layout
  EXPECT_FALSE(contains(svg, "[HTTP]")) << svg;
}

TEST(RenderEdgeTest, EdgeWithFewerThanTwoPointsOrNoLabelCentre) {
  EdgeFixture f;
  f.model.relationships.push_back(relationship("a", "b", "calls"));
  // One point cannot form a line, so the whole edge group is left out along with its label. The
  // needle below has no closing quote, so it would also catch edge-async and edge-label.
  f.layout.edges[0].points.resize(1);
  EXPECT_FALSE(contains(f.render(), "class=\"edge")) << f.render();

  EdgeFixture g;
  g.model.relationships.push_back(relationship("a", "b", "calls"));
  // Without a label centre there is nowhere to put the box: the path stays and the label is
  // dropped.
  g.layout.edges[0].labelCentre.reset();
  EXPECT_TRUE(contains(g.render(), "<g class=\"edge\">")) << g.render();
  EXPECT_FALSE(contains(g.render(), "edge-label")) << g.render();
}

TEST(RenderLayerTest, FramesUnderEdgesUnderBoxes) {
  EdgeFixture f;
  // The boundary is added last, so its frame can come first in the output only if the renderer
  // draws by layer and not simply in model order.
  add(f.model, element("grp", "boundary", "Group"));
  f.model.elements[0].parent = "grp";
  f.layout.nodes["grp"] = {100, 50, 240, 130};
  f.model.relationships.push_back(relationship("a", "b", "x"));
  const std::string svg = f.render();
  const auto boundary = svg.find("class=\"boundary\"");
  const auto edge = svg.find("class=\"edge\"");
  const auto node = svg.find("class=\"node ");
  // Stops here if the frame is missing. A missing edge would still pass the first comparison, as
  // npos is the largest value, but it fails the second one.
  ASSERT_NE(boundary, std::string::npos);
  EXPECT_LT(boundary, edge);
  EXPECT_LT(edge, node);
  // Boxes within one layer keep the order of the model.
  EXPECT_LT(svg.find("data-id=\"a\""), svg.find("data-id=\"b\""));
}

// ---- element markup ----

TEST(RenderElementTest, DrillablePersonWithEscapedTexts) {
  DiagramModel model;
  add(model, element("user", "person", "A&B <x>"));
  // The target contains quotes to show that the data-drill attribute is escaped like the visible
  // texts.
  model.drilldowns.push_back({"user", "docs/\"q\".c4"});
  DiagramLayout layout;
  layout.width = 256;
  layout.height = 161;
  layout.nodes["user"] = {128, 80.5, 200, 105};
  layout.measures["user"] = measure(200, 105, {"A&B <x>"}, {}, {"Places orders via web"});
  const std::string svg = renderDiagramSvg(model, layout);
  // The 200 by 105 node centred at (128,80.5) has its top at 28. The head circle is centred 18
  // below that, and the body rectangle starts 36 below it and takes the remaining 105 - 36 = 69.
  // The drill mark sits 13 in from the right edge and 13 down from the top of the whole node, at
  // (215,41), so it is beside the head and not on the body.
  EXPECT_TRUE(contains(
      svg,
      "<g class=\"node node-person drillable\" data-id=\"user\" "
      "data-drill=\"docs/&quot;q&quot;.c4\">\n"
      "<circle cx=\"128\" cy=\"46\" r=\"14\" fill=\"#08427b\" stroke=\"#052e56\" "
      "stroke-width=\"1.4\" filter=\"url(#c4-shadow)\"/>\n"
      "<rect x=\"28\" y=\"64\" width=\"200\" height=\"69\" rx=\"8\" ry=\"8\" fill=\"#08427b\" "
      "stroke=\"#052e56\" stroke-width=\"1.4\" filter=\"url(#c4-shadow)\"/>\n"
      "<text x=\"128\" y=\"78\" text-anchor=\"middle\" font-size=\"9.5\" font-style=\"italic\" "
      "fill=\"#ffffff\" fill-opacity=\"0.75\">«Person»</text>\n"
      "<text x=\"128\" y=\"94\" text-anchor=\"middle\" font-size=\"13\" font-weight=\"700\" "
      "fill=\"#ffffff\">A&amp;B &lt;x&gt;</text>\n"
      "<text x=\"128\" y=\"114\" text-anchor=\"middle\" font-size=\"10.5\" fill=\"#ffffff\" "
      "fill-opacity=\"0.95\">Places orders via web</text>\n"
      "<g class=\"drill-chevron\" pointer-events=\"none\">\n"
      "<circle cx=\"215\" cy=\"41\" r=\"8\" fill=\"rgba(255,255,255,0.28)\" stroke=\"#ffffff\" "
      "stroke-width=\"1\" stroke-opacity=\"0.5\"/>\n"
      "<path d=\"M 212 38 L 217 41 L 212 44\" fill=\"none\" stroke=\"#ffffff\" "
      "stroke-width=\"1.6\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
      "</g>\n</g>\n"))
      << svg;
}

TEST(RenderElementTest, LastDrilldownTargetWinsAndOthersAreNotDrillable) {
  DiagramModel model;
  add(model, element("a", "container", "A"));
  add(model, element("b", "container", "B"));
  // Two targets for one element: the later entry replaces the earlier one and must not add a
  // second mark.
  model.drilldowns.push_back({"a", "old.c4"});
  model.drilldowns.push_back({"a", "new.c4"});
  DiagramLayout layout;
  layout.width = layout.height = 500;
  // No measures are given in this test, so boxes must be drawn even when their text lines are
  // absent.
  layout.nodes["a"] = {100, 100, 200, 70};
  layout.nodes["b"] = {100, 300, 200, 70};
  const std::string svg = renderDiagramSvg(model, layout);
  EXPECT_TRUE(contains(svg, "data-id=\"a\" data-drill=\"new.c4\">")) << svg;
  EXPECT_TRUE(contains(svg, "<g class=\"node node-container\" data-id=\"b\">")) << svg;
  EXPECT_EQ(count(svg, "drill-chevron"), 1u);
}

// A picture for a document: no drilldown marks, and the background painted first.
TEST(RenderDocumentTest, ExportLeavesOutDrillMarksAndPaintsTheBackground) {
  DiagramModel model;
  add(model, element("a", "container", "A"));
  model.drilldowns.push_back({"a", "a.c4"});
  DiagramLayout layout;
  layout.width = layout.height = 300;
  layout.nodes["a"] = {100, 100, 200, 70};
  SvgOptions options;
  // Turning the marks off must remove the class, the data-drill attribute and the chevron. The
  // bare word "drill" below covers them, and the target "a.c4" does not contain it.
  options.drillMarks = false;
  options.background = "#ffffff";
  const std::string svg = renderDiagramSvg(model, layout, options);
  EXPECT_FALSE(contains(svg, "drill")) << svg;
  EXPECT_TRUE(contains(svg, "<g class=\"node node-container\" data-id=\"a\">")) << svg;
  EXPECT_TRUE(contains(svg,
                       "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
                       "<g transform"))
      << svg;
  // With default options no background is painted. The needle is specific to that rectangle, since
  // the shadow filter uses other percentages.
  EXPECT_FALSE(contains(renderDiagramSvg(model, layout), "height=\"100%\""));
}

TEST(RenderElementTest, DatabaseCylinderWithTechnology) {
  DiagramModel model;
  add(model, element("db", "database", "Orders DB"));
  DiagramLayout layout;
  layout.width = 300;
  layout.height = 200;
  layout.nodes["db"] = {128.5, 71, 200, 86};
  layout.measures["db"] = measure(200, 86, {"Orders DB"}, {"[Postgres]"});
  const std::string svg = renderDiagramSvg(model, layout);
  // The node's top is 71 - 43 = 28. The lid ellipse is centred 10 lower, at 38, and the outline
  // starts and ends its sides 10 inside the top and bottom. Text starts further down than in a
  // plain box, 32 below the top, to clear the lid.
  EXPECT_TRUE(contains(
      svg,
      "<g class=\"node node-database\" data-id=\"db\">\n"
      "<path d=\"M 28.5 38 Q 28.5 28 128.5 28 Q 228.5 28 228.5 38 L 228.5 104 Q 228.5 114 "
      "128.5 114 Q 28.5 114 28.5 104 Z\" fill=\"#438dd5\" stroke=\"#2e6295\" "
      "stroke-width=\"1.4\" filter=\"url(#c4-shadow)\"/>\n"
      "<ellipse cx=\"128.5\" cy=\"38\" rx=\"100\" ry=\"10\" fill=\"rgba(255,255,255,0.12)\" "
      "stroke=\"#2e6295\" stroke-width=\"1.2\"/>\n"
      "<text x=\"128.5\" y=\"60\" text-anchor=\"middle\" font-size=\"9.5\" "
      "font-style=\"italic\" fill=\"#ffffff\" fill-opacity=\"0.75\">«Database»</text>\n"
      "<text x=\"128.5\" y=\"76\" text-anchor=\"middle\" font-size=\"13\" font-weight=\"700\" "
      "fill=\"#ffffff\">Orders DB</text>\n"
      "<text x=\"128.5\" y=\"94\" text-anchor=\"middle\" font-size=\"10\" fill=\"#ffffff\" "
      "fill-opacity=\"0.9\">[Postgres]</text>\n"
      "</g>\n"))
      << svg;
}

struct PaletteCase {
  // Serves three purposes: the type word given to the model, the suffix of the CSS class, and the
  // name of the test.
  const char* type;
  const char* fill;
  const char* stroke;
  const char* text;
  const char* stereotype;
};

// Draws each type at the same place and size, so only colours, class and stereotype vary between
// rows.
class RenderPaletteTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(RenderPaletteTest, BoxColoursAndStereotype) {
  const PaletteCase& c = GetParam();
  DiagramModel model;
  add(model, element("e", c.type, "E"));
  DiagramLayout layout;
  layout.width = layout.height = 300;
  layout.nodes["e"] = {150, 150, 200, 70};
  layout.measures["e"] = measure(200, 70, {"E"});
  const std::string svg = renderDiagramSvg(model, layout);
  // The 200 by 70 box centred at (150,150) has its corner at (50,115). Matching the geometry along
  // with the colours ties them to this box and not to another shape.
  EXPECT_TRUE(contains(svg, std::string("<rect x=\"50\" y=\"115\" width=\"200\" height=\"70\" "
                                        "rx=\"6\" ry=\"6\" fill=\"") +
                                c.fill + "\" stroke=\"" + c.stroke + "\""))
      << svg;
  // The text colour is checked on the stereotype line, the one with an opacity of 0.75. Component
  // is the row with dark text on a light fill.
  EXPECT_TRUE(contains(svg, std::string("fill=\"") + c.text + "\" fill-opacity=\"0.75\">«" +
                                c.stereotype + "»</text>"))
      << svg;
  EXPECT_TRUE(contains(svg, std::string("class=\"node node-") + c.type + "\"")) << svg;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RenderPaletteTest,
    ::testing::Values(
        PaletteCase{"software_system", "#1168bd", "#0b4884", "#ffffff", "Software System"},
        PaletteCase{"external_system", "#8c8c8c", "#5f5f5f", "#ffffff", "External System"},
        PaletteCase{"container", "#438dd5", "#2e6295", "#ffffff", "Container"},
        PaletteCase{"component", "#85bbf0", "#5d82a8", "#0b3558", "Component"}),
    [](const auto& info) { return std::string(info.param.type); });

TEST(RenderElementTest, TextLineSteps) {
  DiagramModel model;
  add(model, element("c", "component", "x"));
  DiagramLayout layout;
  layout.width = layout.height = 400;
  layout.nodes["c"] = {100, 100, 200, 150};
  // The model's name is "x", yet the lines expected below are "n1" and "n2": the box shows the
  // measured lines, not the model's own text.
  layout.measures["c"] = measure(200, 150, {"n1", "n2"}, {"[t1", "t2]"}, {"d1", "d2"});
  const std::string svg = renderDiagramSvg(model, layout);
  // top 25: stereotype 43, names 59 75, +2 → techs 93 106, +4 → descs 123 136
  const std::pair<const char*, const char*> lines[] = {
      {"43", "«Component»"}, {"59", "n1"},  {"75", "n2"},  {"93", "[t1"},
      {"106", "t2]"},        {"123", "d1"}, {"136", "d2"},
  };
  std::size_t last = 0;
  for (const auto& [y, text] : lines) {
    // Each search starts at the previous hit, so the lines must appear in this order as well as at
    // these heights.
    const auto at = svg.find(std::string("y=\"") + y + "\"", last);
    // Must stop the test on a miss, because the position is used in the next searches.
    ASSERT_NE(at, std::string::npos) << y << "\n" << svg;
    // Takes the end of the tag that holds this y value and requires the text to start right after
    // it, so a line at the right height with the wrong words fails.
    EXPECT_EQ(svg.find(text, at), svg.find('>', at) + 1) << text;
    last = at;
  }
}

TEST(RenderBoundaryTest, FrameAndEmptyBoundary) {
  DiagramModel model;
  // The double space and the angle brackets check that a boundary name keeps its spacing and is
  // escaped.
  add(model, element("outer", "boundary", "Back  <end>"));
  add(model, element("empty", "boundary", "Nothing"));
  add(model, element("api", "container", "API", "outer"));
  DiagramLayout layout;
  layout.width = layout.height = 500;
  layout.nodes["outer"] = {150, 120.5, 260.2, 140};
  // A boundary without children has zero size, but its frame and label must still be written.
  layout.nodes["empty"] = {400.25, 300, 0, 0};
  layout.nodes["api"] = {150, 130, 200, 70};
  const std::string svg = renderDiagramSvg(model, layout);
  // The left edge is 150 - 260.2 / 2, which in doubles prints as 19.900000000000006: these
  // coordinates use the shortest round-trip form, without rounding. The label sits 14 right of and
  // 22 below the corner.
  EXPECT_TRUE(contains(svg,
                       "<g class=\"boundary\">\n"
                       "<rect x=\"19.900000000000006\" y=\"50.5\" width=\"260.2\" height=\"140\" "
                       "rx=\"10\" ry=\"10\" fill=\"none\" stroke=\"#475569\" stroke-width=\"1.4\" "
                       "stroke-dasharray=\"7 5\"/>\n"
                       "<text x=\"33.900000000000006\" y=\"72.5\" font-size=\"12\" "
                       "font-weight=\"600\" fill=\"#334155\" letter-spacing=\"0.5\">"
                       "«boundary»  Back  &lt;end&gt;</text>\n</g>\n"))
      << svg;
  EXPECT_TRUE(contains(svg, "<rect x=\"400.25\" y=\"300\" width=\"0\" height=\"0\" rx=\"10\""))
      << svg;
  // The same offsets apply to the empty frame: 400.25 + 14 and 300 + 22.
  EXPECT_TRUE(contains(svg, "<text x=\"414.25\" y=\"322\"")) << svg;
  EXPECT_EQ(count(svg, "class=\"node "), 1u);  // boundaries are not drawn as boxes
}

// ---- golden document ----

TEST(RenderGoldenTest, SmallCompleteDocument) {
  DiagramModel model;
  model.title = "Shop";
  add(model, element("sys", "boundary", "Shop"));
  add(model, element("user", "person", "User"));
  add(model, element("api", "container", "API", "sys"));
  // This value does not reach the output by itself; the "[Go]" shown in the box comes from the
  // measure below.
  model.elements[2].technology = "Go";
  model.relationships.push_back(relationship("user", "api", "uses", "", "dashed"));
  model.drilldowns.push_back({"api", "api.c4"});

  DiagramLayout layout;
  layout.width = 256;
  layout.height = 361.5;
  // The boundary encloses the "api" box, while the "user" box ends at 133, above the frame's top
  // at 207.5. The edge runs from 133 to 244.5, the top of "api", and so crosses the frame.
  layout.nodes["sys"] = {128, 268.5, 232, 122};
  layout.nodes["user"] = {128, 80.5, 200, 105};
  layout.nodes["api"] = {128, 279.5, 200, 70};
  layout.measures["user"] = measure(200, 105, {"User"});
  layout.measures["api"] = measure(200, 70, {"API"}, {"[Go]"});
  layout.edges.push_back(
      edge("user", "api", {{128, 133}, {128, 188.75}, {128, 244.5}}, Point{128, 188.75}));

  // The custom raw string delimiter is needed because the text contains a closing parenthesis
  // followed by a quote, as in the url(...) attributes, which would end a plain raw string early.
  // The final line break belongs to the expected document. Path points are rounded to one decimal,
  // so 188.75 shows as 188.8, whereas the label box keeps 180.25 in full.
  const std::string expected =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 398" width="256" height="398" font-family="Inter, -apple-system, Segoe UI, Roboto, sans-serif" preserveAspectRatio="xMidYMid meet">
<defs>
<marker id="c4-arrow" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto-start-reverse"><path d="M 0,0 L 10,5 L 0,10 Z" fill="#475569"/></marker>
<filter id="c4-shadow" x="-5%" y="-5%" width="110%" height="115%"><feGaussianBlur in="SourceAlpha" stdDeviation="1.2"/><feOffset dx="0" dy="1" result="o"/><feComponentTransfer><feFuncA type="linear" slope="0.22"/></feComponentTransfer><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>
</defs>
<text x="128" y="22" text-anchor="middle" font-size="15" font-weight="700" fill="#737373">Shop</text>
<g transform="translate(0, 36)">
<g class="boundary">
<rect x="12" y="207.5" width="232" height="122" rx="10" ry="10" fill="none" stroke="#475569" stroke-width="1.4" stroke-dasharray="7 5"/>
<text x="26" y="229.5" font-size="12" font-weight="600" fill="#334155" letter-spacing="0.5">«boundary»  Shop</text>
</g>
<g class="edge edge-async">
<path d="M 128.0,133.0 Q 128.0,188.8 128.0,216.6 L 128.0,244.5" fill="none" stroke="#475569" stroke-width="1.4" stroke-dasharray="7 4" marker-end="url(#c4-arrow)"/>
<g class="edge-label">
<rect x="108.6" y="180.25" width="38.8" height="17" rx="3" fill="#ffffff" stroke="#cbd5e1" stroke-width="0.8"/>
<text x="128" y="192.75" text-anchor="middle" font-size="10" fill="#334155">uses</text>
</g>
</g>
<g class="node node-person" data-id="user">
<circle cx="128" cy="46" r="14" fill="#08427b" stroke="#052e56" stroke-width="1.4" filter="url(#c4-shadow)"/>
<rect x="28" y="64" width="200" height="69" rx="8" ry="8" fill="#08427b" stroke="#052e56" stroke-width="1.4" filter="url(#c4-shadow)"/>
<text x="128" y="78" text-anchor="middle" font-size="9.5" font-style="italic" fill="#ffffff" fill-opacity="0.75">«Person»</text>
<text x="128" y="94" text-anchor="middle" font-size="13" font-weight="700" fill="#ffffff">User</text>
</g>
<g class="node node-container drillable" data-id="api" data-drill="api.c4">
<rect x="28" y="244.5" width="200" height="70" rx="6" ry="6" fill="#438dd5" stroke="#2e6295" stroke-width="1.4" filter="url(#c4-shadow)"/>
<text x="128" y="262.5" text-anchor="middle" font-size="9.5" font-style="italic" fill="#ffffff" fill-opacity="0.75">«Container»</text>
<text x="128" y="278.5" text-anchor="middle" font-size="13" font-weight="700" fill="#ffffff">API</text>
<text x="128" y="296.5" text-anchor="middle" font-size="10" fill="#ffffff" fill-opacity="0.9">[Go]</text>
<g class="drill-chevron" pointer-events="none">
<circle cx="215" cy="257.5" r="8" fill="rgba(255,255,255,0.28)" stroke="#ffffff" stroke-width="1" stroke-opacity="0.5"/>
<path d="M 212 254.5 L 217 257.5 L 212 260.5" fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
</g>
</g>
</g>
</svg>
)svg";
  // Compares the entire document, so an intended change to any markup used here must be repeated
  // in the text above, byte for byte.
  EXPECT_EQ(renderDiagramSvg(model, layout), expected);
}

}  // namespace
}  // namespace orvo
