#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout_check.h"
#include "orvo/layout.h"

namespace orvo {
namespace {

using namespace layout_check;

// Builds models the way the parser would: elements in definition order, each
// with the innermost open boundary as its parent.
struct ModelBuilder {
  DiagramModel m;
  // Stores parent as given, without looking it up, so a test can name a boundary that is defined
  // later or is its own parent. type must be a word elementTypeFromWord knows, because the result
  // is dereferenced unchecked.
  ModelBuilder& el(const std::string& id, std::optional<std::string> parent = std::nullopt,
                   const std::string& type = "container", const std::string& name = "") {
    DiagramElement e;
    e.id = id;
    e.type = *elementTypeFromWord(type);
    e.name = name.empty() ? "Element " + id : name;
    e.parent = std::move(parent);
    e.isBoundary = e.type == ElementType::Boundary;
    // Taken before push_back, when the size equals the position the element is about to get.
    m.elementIndex[id] = m.elements.size();
    m.elements.push_back(std::move(e));
    return *this;
  }
  ModelBuilder& boundary(const std::string& id, std::optional<std::string> parent = std::nullopt) {
    return el(id, std::move(parent), "boundary");
  }
  // The ends are plain ids and need not exist, which the tests on undefined ends use.
  ModelBuilder& rel(const std::string& from, const std::string& to,
                    const std::string& label = "uses", const std::string& technology = "") {
    DiagramRelationship r;
    r.from = from;
    r.to = to;
    r.label = label;
    r.technology = technology;
    m.relationships.push_back(r);
    return *this;
  }
  ModelBuilder& direction(const std::string& d) {
    m.direction = *directionFromWord(d);
    return *this;
  }
};

TEST(LayoutDiagram, PlacesATwoElementDiagramWithItsLabelOnTheEdge) {
  const DiagramModel m = ModelBuilder().el("a").el("b").rel("a", "b", "reads/writes").m;
  const DiagramLayout l = layoutDiagram(m);

  ASSERT_EQ(l.nodes.size(), 2u);
  ASSERT_EQ(l.measures.size(), 2u);
  for (const char* id : {"a", "b"}) {
    EXPECT_EQ(l.node(id)->width, l.measures.at(id).width);
    EXPECT_EQ(l.node(id)->height, l.measures.at(id).height);
  }
  EXPECT_GT(l.node("b")->y, l.node("a")->y);
  ASSERT_EQ(l.edges.size(), 1u);
  const LayoutEdge& e = l.edges[0];
  EXPECT_EQ(e.source, "a");
  EXPECT_EQ(e.target, "b");
  EXPECT_EQ(e.label, "reads/writes");
  EXPECT_TRUE(routedBetween(l, e, &m));
  // The label box sits between the two boxes.
  EXPECT_GT(labelBox(e).top, box(*l.node("a")).bottom);
  EXPECT_LT(labelBox(e).bottom, box(*l.node("b")).top);
  // The drawing starts at the margins and covers everything plus the margins.
  EXPECT_DOUBLE_EQ(std::min(box(*l.node("a")).left, box(*l.node("b")).left), 28);
  EXPECT_DOUBLE_EQ(box(*l.node("a")).top, 28);
  EXPECT_DOUBLE_EQ(l.height, box(*l.node("b")).bottom + 28);
}

struct LabelCase {
  // Doubles as the test name suffix, which GoogleTest requires to be unique and limited to
  // letters, digits and underscores.
  const char* name;
  std::string label;
  std::string technology;
  // 6.2 per character plus 14, up to 190. A technology counts two characters more than its text,
  // so Kafka gives 7 * 6.2 + 14 = 57.4, and the wider of label and technology decides. Forty
  // letters would come to 262 and are capped.
  double width;
  // 18 for a label alone, even an empty one, and 30 once there is a technology.
  double height;
};

class LabelBoxTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelBoxTest, SizesTheLabelBoxFromLabelAndTechnology) {
  const LabelCase& c = GetParam();
  const DiagramLayout l =
      layoutDiagram(ModelBuilder().el("a").el("b").rel("a", "b", c.label, c.technology).m);
  ASSERT_EQ(l.edges.size(), 1u);
  EXPECT_DOUBLE_EQ(l.edges[0].labelWidth, c.width);
  EXPECT_EQ(l.edges[0].labelHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelBoxTest,
    testing::Values(LabelCase{"LabelOnly", "reads/writes", "", 12 * 6.2 + 14, 18},
                    LabelCase{"ShortTechnology", "reads/writes", "SQL", 12 * 6.2 + 14, 30},
                    // Longer labels wrap at word breaks into lines of at most 28
                    // characters; a longer word is cut.
                    LabelCase{"LongWordCut", std::string(40, 'l'), "", 28 * 6.2 + 14, 18 + 12},
                    LabelCase{"LongLabelWraps",
                              "Gets account information from, and makes payments using", "",
                              24 * 6.2 + 14, 18 + 12 + 12},
                    LabelCase{"WrappedLabelWithTechnology",
                              "Views account balances, and makes payments using", "HTTPS",
                              27 * 6.2 + 14, 30 + 12},
                    LabelCase{"LongTechnologyWraps", "uses", "HTTPS/JSON over the corporate VPN",
                              20 * 6.2 + 14, 30 + 11},
                    LabelCase{"TechnologyOnly", "", "Kafka", 57.4, 30},
                    LabelCase{"TechnologyWiderThanLabel", "a", "HTTPS/JSON", 12 * 6.2 + 14, 30},
                    LabelCase{"EmptyLabel", "", "", 14, 18},
                    LabelCase{"CyrillicCountsCharacters", "\u0447\u0438\u0442\u0430\u0435\u0442",
                              "", 6 * 6.2 + 14, 18}),
    [](const auto& info) { return std::string(info.param.name); });

// A label needs a layer strictly between its ends: an edge that skips a layer of
// elements puts its label on that layer; only edges between neighbouring layers
// open a label layer, one that all of them across the same gap share.
TEST(LayoutDiagram, LabelsShareLayersInsteadOfAddingOne) {
  const DiagramModel m = ModelBuilder()
                             .el("a")
                             .el("b")
                             .el("c")
                             .el("d")
                             .rel("a", "b")
                             .rel("b", "c")
                             .rel("a", "c")
                             .rel("a", "d")
                             .rel("d", "c")
                             .m;
  const DiagramLayout l = layoutDiagram(m);
  // Throws when there is no such edge, so that a missing one fails the test instead of being
  // dereferenced.
  auto edge = [&](const char* from, const char* to) -> const LayoutEdge& {
    for (const LayoutEdge& e : l.edges)
      if (e.source == from && e.target == to) return e;
    throw std::runtime_error("no edge");
  };
  auto labelY = [&](const char* from, const char* to) { return edge(from, to).labelCentre->y; };
  // a, then b and d, then c: a -> c carries its label on the layer of b and d.
  EXPECT_DOUBLE_EQ(l.node("b")->y, l.node("d")->y);
  EXPECT_DOUBLE_EQ(labelY("a", "c"), l.node("b")->y);
  // The edges of each gap share one label layer.
  EXPECT_DOUBLE_EQ(labelY("a", "b"), labelY("a", "d"));
  EXPECT_DOUBLE_EQ(labelY("b", "c"), labelY("d", "c"));
  EXPECT_LT(labelY("a", "b"), l.node("b")->y);
  EXPECT_GT(labelY("b", "c"), l.node("b")->y);
}

TEST(LayoutDiagram, RepeatedPairKeepsFirstPlaceAndTheFirstLabelBox) {
  const DiagramModel m = ModelBuilder()
                             .el("a")
                             .el("b")
                             .el("c")
                             .rel("a", "b", "x")
                             .rel("b", "c", "y")
                             .rel("a", "b", "longer label")
                             .m;
  const DiagramLayout l = layoutDiagram(m);
  ASSERT_EQ(l.edges.size(), 2u);
  EXPECT_EQ(l.edges[0].source, "a");
  EXPECT_EQ(l.edges[0].target, "b");
  // The box holds the label that is drawn: the first relationship's.
  EXPECT_EQ(l.edges[0].label, "x");
  EXPECT_DOUBLE_EQ(l.edges[0].labelWidth, 1 * 6.2 + 14);
  EXPECT_EQ(l.edges[1].source, "b");
  EXPECT_EQ(l.edges[1].target, "c");
  EXPECT_EQ(l.edge("a", "b"), &l.edges[0]);
  for (const LayoutEdge& e : l.edges) EXPECT_TRUE(routedBetween(l, e, &m));
}

TEST(LayoutDiagram, SkipsRelationshipsWithUndefinedEnds) {
  const DiagramLayout l =
      layoutDiagram(ModelBuilder().el("a").rel("a", "ghost").rel("ghost", "a").m);
  EXPECT_TRUE(l.edges.empty());
  EXPECT_TRUE(std::isfinite(l.width));
  // Skipped edges must leave no trace in the size: the node's width plus 28 on each side.
  EXPECT_DOUBLE_EQ(l.width, l.node("a")->width + 56);
}

TEST(LayoutDiagram, ModelWithoutNodesHasNoUsableSize) {
  // Neither id is in the model, so nothing is left to place. The size is then NaN, and a caller
  // has to test for that, since a comparison such as width <= 0 is false for NaN.
  const DiagramLayout l = layoutDiagram(ModelBuilder().rel("a", "b").m);
  EXPECT_TRUE(std::isnan(l.width));
  EXPECT_TRUE(std::isnan(l.height));
  EXPECT_TRUE(l.nodes.empty());
  EXPECT_TRUE(l.edges.empty());
}

TEST(LayoutDiagram, SelfLoopRunsBesideItsNode) {
  const DiagramModel m =
      ModelBuilder().el("a").el("b").rel("a", "a", "self").rel("a", "b").rel("b", "a").m;
  const DiagramLayout l = layoutDiagram(m);
  const LayoutEdge* loop = l.edge("a", "a");
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(routedBetween(l, *loop, &m));
  const Rect a = box(*l.node("a"));
  // Label box beside the node, at its height, not over it or over anything else.
  EXPECT_GE(labelBox(*loop).left, a.right);
  EXPECT_GT(loop->labelCentre->y, a.top);
  EXPECT_LT(loop->labelCentre->y, a.bottom);
  EXPECT_FALSE(overlap(labelBox(*loop), box(*l.node("b"))));
  for (const LayoutEdge& e : l.edges) EXPECT_TRUE(routedBetween(l, e, &m));
}

TEST(LayoutDiagram, CyclesKeepEveryEdgeRunningFromSourceToTarget) {
  const DiagramModel m =
      ModelBuilder().el("a").el("b").el("c").rel("a", "b").rel("b", "c").rel("c", "a").m;
  const DiagramLayout l = layoutDiagram(m);
  ASSERT_EQ(l.edges.size(), 3u);
  for (const LayoutEdge& e : l.edges) EXPECT_TRUE(routedBetween(l, e, &m));
}

struct DirectionCase {
  const char* direction;
  // Centre coordinate that must grow along the chain a -> b -> c, and its sign.
  bool alongX;
  // 1 or -1, multiplied into the coordinate so that one less-than check serves all four
  // directions. In BT, y values 300, 200, 100 become -300, -200, -100, which grow.
  int sign;
};

class DirectionTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, LayersFollowTheDirection) {
  const DirectionCase& c = GetParam();
  auto chain = [&](int length) {
    ModelBuilder b;
    b.direction(c.direction);
    // Four ids, so length may be at most 4.
    static const char* const kIds[] = {"n0", "n1", "n2", "n3"};
    for (int i = 0; i < length; ++i) {
      b.el(kIds[i]);
      if (i > 0) b.rel(kIds[i - 1], kIds[i]);
    }
    return layoutDiagram(b.m);
  };
  const DiagramLayout l = chain(3);
  auto along = [&](const char* id) { return c.sign * (c.alongX ? l.node(id)->x : l.node(id)->y); };
  EXPECT_LT(along("n0"), along("n1"));
  EXPECT_LT(along("n1"), along("n2"));
  for (const LayoutEdge& e : l.edges) EXPECT_TRUE(routedBetween(l, e));
  // Another layer makes the drawing longer along the direction only.
  const DiagramLayout longer = chain(4);
  if (c.alongX) {
    EXPECT_GT(longer.width, l.width);
    EXPECT_DOUBLE_EQ(longer.height, l.height);
  } else {
    EXPECT_GT(longer.height, l.height);
    EXPECT_DOUBLE_EQ(longer.width, l.width);
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, DirectionTest,
                         testing::Values(DirectionCase{"TB", false, 1},
                                         DirectionCase{"BT", false, -1},
                                         DirectionCase{"LR", true, 1},
                                         DirectionCase{"RL", true, -1}),
                         [](const auto& info) { return std::string(info.param.direction); });

TEST(LayoutDiagram, FramesEncloseTheirMembersAndNestedFrames) {
  const DiagramModel m = ModelBuilder()
                             .el("user", std::nullopt, "person")
                             .boundary("outer")
                             .el("api", "outer")
                             .boundary("inner", "outer")
                             .el("db", "inner", "database")
                             .el("cache", "inner")
                             .el("mail", std::nullopt, "external_system")
                             .rel("user", "api")
                             .rel("api", "db", "reads", "SQL")
                             .rel("api", "cache")
                             .rel("cache", "mail")
                             .rel("user", "db")
                             .m;
  const DiagramLayout l = layoutDiagram(m);
  const Rect outer = box(*l.node("outer")), inner = box(*l.node("inner"));
  for (const char* id : {"api", "db", "cache"})
    EXPECT_TRUE(encloses(outer, box(*l.node(id)))) << id;
  for (const char* id : {"db", "cache"}) EXPECT_TRUE(encloses(inner, box(*l.node(id)))) << id;
  EXPECT_TRUE(encloses(outer, inner));
  for (const char* id : {"user", "mail"}) EXPECT_FALSE(overlap(outer, box(*l.node(id)))) << id;
  EXPECT_FALSE(overlap(inner, box(*l.node("api"))));
  for (const LayoutEdge& e : l.edges) EXPECT_TRUE(routedBetween(l, e, &m));
}

// A boundary whose label is longer than its members are wide gets a frame that holds the
// label, in every direction, without running into its neighbours.
class LongBoundaryNameTest : public testing::TestWithParam<const char*> {};

TEST_P(LongBoundaryNameTest, FrameIsAtLeastAsWideAsItsLabel) {
  const std::string name = "Internet Banking System of the Big Bank plc (retail)";
  const DiagramModel m = ModelBuilder()
                             .direction(GetParam())
                             .el("user", std::nullopt, "person")
                             .el("bank", std::nullopt, "boundary", name)
                             .el("web", "bank")
                             .el("side", std::nullopt, "external_system")
                             .el("mail", std::nullopt, "external_system")
                             .el("inner", "bank", "boundary", name + " inner")
                             .el("db", "inner", "database")
                             .rel("user", "web")
                             .rel("web", "db")
                             .rel("web", "mail")
                             .rel("user", "side")
                             .m;
  const DiagramLayout l = layoutDiagram(m);
  // "«boundary»", two spaces and the name, at 7.5 per character between insets of 14.
  const auto labelWidth = [](const std::string& text) {
    return 14 + (12 + static_cast<double>(text.size())) * 7.5 + 14;
  };
  const Rect bank = box(*l.node("bank")), inner = box(*l.node("inner"));
  EXPECT_GE(bank.right - bank.left, labelWidth(name));
  EXPECT_GE(inner.right - inner.left, labelWidth(name + " inner"));
  EXPECT_TRUE(encloses(bank, inner));
  for (const char* id : {"web", "db"}) EXPECT_TRUE(encloses(bank, box(*l.node(id)))) << id;
  for (const char* id : {"user", "side", "mail"})
    EXPECT_FALSE(overlap(bank, box(*l.node(id)))) << id;
  for (const LayoutEdge& e : l.edges) {
    EXPECT_TRUE(routedBetween(l, e, &m));
    if (e.source == "user" && e.target == "side") {
      EXPECT_FALSE(overlap(bank, labelBox(e)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Directions, LongBoundaryNameTest, testing::Values("TB", "BT", "LR", "RL"));

// A boundary without members (one just opened) is an empty frame that holds its label,
// so the label stays inside the drawing; edges end on the frame.
TEST(LayoutDiagram, EmptyBoundaryIsAFrameAroundItsLabel) {
  const DiagramModel m = ModelBuilder().el("a").boundary("empty").rel("a", "empty").m;
  const DiagramLayout l = layoutDiagram(m);
  const LayoutNode* empty = l.node("empty");
  ASSERT_NE(empty, nullptr);
  // "«boundary»  Element empty": 25 characters at 7.5 between insets of 14.
  EXPECT_DOUBLE_EQ(empty->width, 14 + 25 * 7.5 + 14);
  EXPECT_EQ(empty->height, 52);
  EXPECT_GT(empty->y, l.node("a")->y);
  EXPECT_LE(box(*empty).right, l.width - 28);
  EXPECT_LE(box(*empty).bottom, l.height - 28);
  ASSERT_EQ(l.edges.size(), 1u);
  EXPECT_TRUE(routedBetween(l, l.edges[0], &m));
}

// A relationship to or from a boundary with members runs to the frame, from outside
// it, in either direction and between two frames.
TEST(LayoutDiagram, RelationshipsToABoundaryRunToItsFrame) {
  const DiagramModel m = ModelBuilder()
                             .el("user", std::nullopt, "person")
                             .boundary("shop")
                             .el("web", "shop")
                             .el("db", "shop", "database")
                             .boundary("bank")
                             .el("ledger", "bank")
                             .el("mail", std::nullopt, "external_system")
                             .rel("user", "shop", "buys from")
                             .rel("web", "db")
                             .rel("shop", "mail", "sends e-mail using")
                             .rel("shop", "bank", "pays through")
                             .rel("mail", "user", "notifies")
                             .m;
  const DiagramLayout l = layoutDiagram(m);
  EXPECT_TRUE(l.problems.empty());
  ASSERT_EQ(l.edges.size(), 5u);
  for (const LayoutEdge& e : l.edges) {
    EXPECT_TRUE(routedBetween(l, e, &m));
    // Every bend and the label lie outside the frames the edge ends on.
    for (const char* frame : {"shop", "bank"}) {
      if (e.source != frame && e.target != frame) continue;
      const Rect f = box(*l.node(frame));
      for (std::size_t k = 1; k + 1 < e.points.size(); ++k)
        EXPECT_FALSE(overlap(f, {e.points[k].x, e.points[k].y, e.points[k].x, e.points[k].y}) ||
                     overlap(f, labelBox(e)))
            << e.source << " -> " << e.target;
    }
  }
  // Into a frame from above, out of it below.
  EXPECT_LT(l.node("user")->y, box(*l.node("shop")).top);
  EXPECT_GT(box(*l.node("mail")).top, box(*l.node("shop")).top);
}

// Arrows end on the shape as drawn: on a person's head or body and on a database's
// curved top, never in the empty corners of their boxes.
TEST(LayoutDiagram, EdgesEndOnTheDrawnShapes) {
  const DiagramModel m = ModelBuilder()
                             .el("a")
                             .el("b")
                             .el("c")
                             .el("p", std::nullopt, "person")
                             .el("d", std::nullopt, "database")
                             .rel("a", "p")
                             .rel("b", "p")
                             .rel("c", "p")
                             .rel("a", "d")
                             .rel("b", "d")
                             .rel("c", "d")
                             .m;
  const DiagramLayout l = layoutDiagram(m);
  for (const LayoutEdge& e : l.edges) {
    ASSERT_TRUE(routedBetween(l, e, &m));
    const LayoutNode& n = *l.node(e.target);
    const Point end = e.points.back();
    if (e.target == "p") {
      // Within the head's circle or at or below the body's top.
      const bool onHead = std::hypot(end.x - n.x, end.y - (box(n).top + 18)) <= 14 + 1e-6;
      EXPECT_TRUE(onHead || end.y >= box(n).top + 36 - 1e-6) << end.x << ", " << end.y;
    } else {
      // The curved top meets the box's top line only in its middle.
      EXPECT_TRUE(end.y > box(n).top + 1e-9 || std::abs(end.x - n.x) < 1e-6)
          << end.x << ", " << end.y;
    }
  }
}

struct FailureCase {
  const char* name;
  DiagramModel model;
  const char* mentions;
};

class LayoutFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LayoutFailureTest, ThrowsLayoutError) {
  try {
    layoutDiagram(GetParam().model);
    // Reached when nothing was thrown. An exception of another type passes the catch below, and
    // GoogleTest reports it as a failure.
    FAIL() << "no LayoutError";
  } catch (const LayoutError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().mentions), std::string::npos) << e.what();
  }
}

// Boundaries nested `depth` deep, the innermost holding one element.
// An id: a letter and a number (appended, which keeps GCC 12's -Wrestrict quiet).
std::string numbered(char letter, int i) {
  return std::string(1, letter).append(std::to_string(i));
}

DiagramModel nested(int depth) {
  ModelBuilder b;
  // Starts empty, so the outermost boundary has no parent, and with depth 0 the element stands at
  // the top level.
  std::optional<std::string> parent;
  for (int i = 0; i < depth; ++i) {
    b.boundary(numbered('b', i), parent);
    parent = numbered('b', i);
  }
  b.el("c", parent);
  return b.m;
}

// Every pair of k elements related once, from the earlier to the later.
DiagramModel complete(int k) {
  ModelBuilder b;
  for (int i = 0; i < k; ++i) b.el(numbered('n', i));
  // Gives k * (k - 1) / 2 edges without a cycle, 780 for k = 40. Each element relates to the next,
  // so with edges pointing forward all k need layers of their own, and the edges together span at
  // least k * (k * k - 1) / 6 layer steps, 10660 for 40.
  for (int i = 0; i < k; ++i)
    for (int j = i + 1; j < k; ++j) b.rel(numbered('n', i), numbered('n', j));
  return b.m;
}

// Shapes whose layered graph grows with the square of the nesting depth or the cube
// of the element count still lay out while they are of a reasonable size.
TEST(LayoutDiagram, DeepNestingAndDenseGraphsOfReasonableSize) {
  for (const DiagramModel& m : {nested(150), complete(40)}) {
    const DiagramLayout layout = layoutDiagram(m);
    // NaN would fail here as well.
    EXPECT_GT(layout.width, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutFailureTest,
    // Past the size the preview can lay out at once: a clear error.
    testing::Values(FailureCase{"NestedSixteenHundredDeep", nested(1600), "too large to lay out"},
                    FailureCase{"CompleteGraphOf141", complete(141), "too large to lay out"}),
    [](const auto& info) { return std::string(info.param.name); });

// What cannot be drawn is left out with an error naming its line; the rest is laid out.
struct LeftOutCase {
  const char* name;
  DiagramModel model;
  std::size_t edges;
  const char* mentions;
};

class LeftOutTest : public testing::TestWithParam<LeftOutCase> {};

TEST_P(LeftOutTest, LeavesItOutNamingItsLine) {
  const LeftOutCase& c = GetParam();
  const DiagramLayout l = layoutDiagram(c.model);
  ASSERT_EQ(l.problems.size(), 1u);
  EXPECT_EQ(l.problems[0].severity, Severity::Error);
  EXPECT_EQ(l.problems[0].line, 7);
  EXPECT_NE(l.problems[0].message.find(c.mentions), std::string::npos) << l.problems[0].message;
  EXPECT_EQ(l.edges.size(), c.edges);
  EXPECT_EQ(l.nodes.size(), c.model.elements.size());
  EXPECT_TRUE(std::isfinite(l.width) && l.width > 0);
}

// The model with line 7 on its last relationship.
DiagramModel atLine7(ModelBuilder b) {
  b.m.relationships.back().line = 7;
  return b.m;
}

DiagramModel boundaryInsideItself() {
  ModelBuilder b;
  b.boundary("b", "b").el("c", "b");
  b.m.elements[0].line = 7;
  return b.m;
}

DiagramModel parentCycle() {
  ModelBuilder b;
  b.boundary("b1", "b2").boundary("b2", "b1").el("x", "b2");
  b.m.elements[0].line = b.m.elements[1].line = 7;  // either may be drawn outside
  return b.m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOutTest,
    testing::Values(
        LeftOutCase{
            "EdgeFromMemberToItsBoundary",
            atLine7(ModelBuilder().el("a").boundary("b").el("c", "b").rel("a", "c").rel("c", "b")),
            1, "\"c\" lies inside the boundary \"b\""},
        LeftOutCase{
            "EdgeFromBoundaryToNestedMember",
            atLine7(ModelBuilder().boundary("b").boundary("n", "b").el("c", "n").rel("b", "c")), 0,
            "\"c\" lies inside the boundary \"b\""},
        LeftOutCase{"SelfLoopOnBoundaryWithMembers",
                    atLine7(ModelBuilder().boundary("b").el("c", "b").rel("b", "b")), 0,
                    "cannot point to itself"},
        LeftOutCase{"ParentCycle", parentCycle(), 0, "nested inside itself"},
        LeftOutCase{"BoundaryInsideItself", boundaryInsideItself(), 0, "nested inside itself"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvo
