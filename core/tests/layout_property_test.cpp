// Lays out a corpus of generated diagrams (core/tests/data/layout, made by
// make-corpus.sh) and checks what the renderer relies on. Each model is also
// varied: the direction rotates through all four, and a self-loop, reversed
// relationships (cycles) and an edge to an empty boundary are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout_check.h"
#include "orvo/layout.h"
#include "orvo/parser.h"

namespace orvo {
namespace {

using namespace layout_check;
namespace fs = std::filesystem;

// Throws if the directory is missing, because directory_iterator is used without an error code.
std::vector<std::string> corpus() {
  std::vector<std::string> files;
  for (const auto& entry :
       fs::directory_iterator(fs::path(ORVO_SOURCE_DIR) / "core/tests/data/layout"))
    if (entry.path().extension() == ".c4") files.push_back(entry.path().filename().string());
  // Directory order is unspecified, so sorting keeps the order of the tests the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

// A file that cannot be opened gives empty text and so a model without elements, which the corpus
// test rejects before it lays anything out.
DiagramModel load(const std::string& file) {
  std::ifstream in(fs::path(ORVO_SOURCE_DIR) / "core/tests/data/layout" / file);
  std::stringstream text;
  text << in.rdbuf();
  return parseDiagram(text.str());
}

// Changes the model in place. A model made only of boundaries gets the new direction and nothing
// else, as there is no element to attach the extra edges to.
void addVariations(DiagramModel& m, std::size_t variant) {
  static const Direction kDirections[] = {Direction::TB, Direction::LR, Direction::BT,
                                          Direction::RL};
  m.direction = kDirections[variant % 4];
  const DiagramElement* first = nullptr;
  for (const DiagramElement& e : m.elements)
    if (!e.isBoundary) {
      first = &e;
      break;
    }
  if (first == nullptr) return;
  // Copied because the push_back into m.elements below may reallocate and leave the pointer first
  // dangling.
  const std::string firstId = first->id;
  // Taken before the loop, which appends to the same vector; otherwise the added relationships
  // would be visited as well. With 10 relationships, numbers 0, 4 and 8 get a reversed twin.
  const std::size_t count = m.relationships.size();
  for (std::size_t k = 0; k < count; k += 4) {
    // A copy, not a reference: the original must keep its direction so that the two together form
    // a cycle.
    DiagramRelationship back = m.relationships[k];
    std::swap(back.from, back.to);
    back.label = "back " + back.label;
    m.relationships.push_back(back);
  }
  m.relationships.push_back({firstId, firstId, "loops", "", RelationshipStyle::Solid});
  DiagramElement empty;
  empty.id = "zz_empty";
  empty.type = ElementType::Boundary;
  empty.name = "Empty";
  empty.isBoundary = true;
  // The size before the push_back is the position the new element will take, so the index and the
  // vector stay in step.
  m.elementIndex[empty.id] = m.elements.size();
  m.elements.push_back(empty);
  m.relationships.push_back({firstId, "zz_empty", "feeds", "Go", RelationshipStyle::Solid});
}

struct Variant {
  std::string file;
  bool varied;
};

// UTF-16 code units of UTF-8 text.
std::size_t utf16Units(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;
    if ((c & 0xF8) == 0xF0) ++units;  // a four-byte sequence is a surrogate pair
  }
  return units;
}

class LayoutPropertyTest : public testing::TestWithParam<Variant> {};

// Every edge as drawn keeps out of the element boxes it does not end on (an empty boundary's
// frame counts as a box; a boundary it ends on is passed into, its members are not) and, in
// the directions whose layers run down or up, out of every boundary's label. Sideways the
// label lies along the frame's top side across the frame's first layers, and an edge from an
// earlier layer that enters the frame through that side near its left end crosses it; the
// layout keeps only the edges running inside the frame and its straightened lines off the
// label there, so sideways this is not checked.
void checkEdgePaths(const DiagramModel& m, const DiagramLayout& l,
                    const std::map<std::string, std::vector<std::string>>& members) {
  struct Obstacle {
    std::string id;
    Rect box;
    bool band;
  };
  std::vector<Obstacle> obstacles;
  const bool vertical = m.direction == Direction::TB || m.direction == Direction::BT;
  for (const DiagramElement& e : m.elements) {
    const LayoutNode& n = *l.node(e.id);
    const bool frame = e.isBoundary && members.count(e.id);
    if (!frame && !(e.isBoundary && n.width == 0)) obstacles.push_back({e.id, box(n), false});
    if (e.isBoundary && vertical)
      obstacles.push_back({e.id, labelBand(n, utf16Units(e.name)), true});
  }
  for (const LayoutEdge& e : l.edges) {
    const std::vector<Point> path = drawnPath(e.points);
    for (const Obstacle& o : obstacles) {
      if (!o.band && (o.id == e.source || o.id == e.target)) continue;
      EXPECT_FALSE(pathEnters(path, shrunk(o.box, 0.5)))
          << e.source << " -> " << e.target << " runs through "
          << (o.band ? "the label of " : "the box of ") << o.id;
    }
  }
}

void checkLayout(const DiagramModel& m) {
  const DiagramLayout l = layoutDiagram(m);

  ASSERT_TRUE(std::isfinite(l.width) && l.width > 0);
  ASSERT_TRUE(std::isfinite(l.height) && l.height > 0);
  const Rect drawing{0, 0, l.width, l.height};
  auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };

  // Members of every boundary, nested ones included.
  std::map<std::string, std::vector<std::string>> members;
  for (const DiagramElement& e : m.elements)
    for (auto p = e.parent; p; p = m.find(*p)->parent) members[*p].push_back(e.id);

  std::vector<Rect> boxes;
  for (const DiagramElement& e : m.elements) {
    const LayoutNode* n = l.node(e.id);
    ASSERT_NE(n, nullptr) << e.id;
    ASSERT_TRUE(finite({n->x, n->y}) && std::isfinite(n->width) && std::isfinite(n->height));
    EXPECT_TRUE(encloses(drawing, box(*n))) << e.id;
    if (e.isBoundary) {
      if (!members.count(e.id)) {
        // An empty frame around its label, kept clear like an element's box.
        EXPECT_GE(n->width, 28 + (12 + utf16Units(e.name)) * 7.5 - kEps) << e.id;
        EXPECT_EQ(n->height, 52) << e.id;
        boxes.push_back(box(*n));
        continue;
      }
      for (const std::string& id : members[e.id])
        EXPECT_TRUE(encloses(box(*n), box(*l.node(id)))) << id << " outside " << e.id;
      continue;
    }
    EXPECT_EQ(n->width, l.measures.at(e.id).width);
    EXPECT_EQ(n->height, l.measures.at(e.id).height);
    boxes.push_back(box(*n));
  }
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      ASSERT_FALSE(overlap(boxes[i], boxes[j])) << "element boxes " << i << " and " << j;

  // A frame holds no box that is not its member, and two frames are nested or apart.
  for (const auto& [frameId, inside] : members) {
    const Rect frame = box(*l.node(frameId));
    const std::set<std::string> in(inside.begin(), inside.end());
    for (const DiagramElement& e : m.elements) {
      if (e.id == frameId || in.count(e.id)) continue;
      const bool ancestor =
          std::find(members[e.id].begin(), members[e.id].end(), frameId) != members[e.id].end();
      const LayoutNode* n = l.node(e.id);
      if (ancestor || (e.isBoundary && n->width == 0)) continue;
      EXPECT_FALSE(overlap(frame, box(*n))) << e.id << " inside the frame of " << frameId;
    }
  }

  // One edge per ordered pair of defined ends, in order of first appearance, except
  // between a boundary with members and itself or something inside it.
  std::set<std::string> frames;
  for (const DiagramElement& e : m.elements)
    if (e.parent) frames.insert(*e.parent);
  const auto within = [&](const std::string& id, const std::string& frame) {
    const std::vector<std::string>& inside = members[frame];
    return id == frame || std::find(inside.begin(), inside.end(), id) != inside.end();
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  std::map<std::pair<std::string, std::string>, const DiagramRelationship*> drawn;
  std::size_t leftOut = 0;
  for (const DiagramRelationship& r : m.relationships) {
    if (!m.find(r.from) || !m.find(r.to)) continue;
    if ((frames.count(r.to) && within(r.from, r.to)) ||
        (frames.count(r.from) && within(r.to, r.from))) {
      ++leftOut;
      continue;
    }
    if (drawn.emplace(std::make_pair(r.from, r.to), &r).second) pairs.push_back({r.from, r.to});
  }
  ASSERT_EQ(l.edges.size(), pairs.size());
  EXPECT_EQ(l.problems.size(), leftOut);

  std::vector<Rect> labels;
  for (std::size_t k = 0; k < l.edges.size(); ++k) {
    const LayoutEdge& e = l.edges[k];
    EXPECT_EQ(std::make_pair(e.source, e.target), pairs[k]);
    ASSERT_TRUE(routedBetween(l, e, &m));
    for (const Point& p : e.points) {
      ASSERT_TRUE(finite(p));
      EXPECT_TRUE(encloses(drawing, {p.x, p.y, p.x, p.y})) << e.source << " -> " << e.target;
    }
    const Rect label = labelBox(e);
    EXPECT_TRUE(encloses(drawing, label));
    // Every line of the label drawn fits the reserved box by the measuring rule.
    const DiagramRelationship& rel = *drawn.at({e.source, e.target});
    const LabelMeasure lines = measureLabel(rel.label, rel.technology);
    for (const auto* list : {&lines.labelLines, &lines.techLines})
      for (const std::string& line : *list)
        EXPECT_LE(static_cast<double>(utf16Units(line)) * 6.2 + 14, e.labelWidth + kEps) << line;
    EXPECT_GE(e.labelHeight, 12.0 * static_cast<double>(lines.labelLines.size()) +
                                 11.0 * static_cast<double>(lines.techLines.size()) + 4);
    for (std::size_t i = 0; i < boxes.size(); ++i)
      ASSERT_FALSE(overlap(label, boxes[i])) << "label of " << e.source << " -> " << e.target;
    labels.push_back(label);
  }
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      ASSERT_FALSE(overlap(labels[i], labels[j])) << "labels " << i << " and " << j;

  checkEdgePaths(m, l, members);
}

TEST_P(LayoutPropertyTest, LayoutHoldsTheRendererInvariants) {
  DiagramModel m = load(GetParam().file);
  ASSERT_FALSE(m.elements.empty());
  // The hash picks one of four directions by its remainder. It is stable within a run, but another
  // standard library may give a file another direction.
  if (GetParam().varied) addVariations(m, std::hash<std::string>()(GetParam().file));
  checkLayout(m);
}

// Small random models with deeper nesting than the generator makes (up to five
// levels), edges between any two nodes (frames too), self-loops and empty boundaries.
DiagramModel randomModel(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const ElementType kTypes[] = {ElementType::Person, ElementType::Container,
                                       ElementType::Database, ElementType::Component};
  static const Direction kDirections[] = {Direction::TB, Direction::LR, Direction::BT,
                                          Direction::RL};
  DiagramModel m;
  m.direction = kDirections[seed % 4];
  std::vector<std::string> open;  // boundaries, innermost last
  std::vector<std::string> frames;
  const int count = 2 + pick(40);
  for (int i = 0; i < count; ++i) {
    DiagramElement e;
    e.id = "n" + std::to_string(i);
    if (!open.empty()) e.parent = open.back();
    const int roll = pick(10);
    if (roll < 2 && open.size() < 5) {
      e.type = ElementType::Boundary;
      e.isBoundary = true;
      open.push_back(e.id);
    } else {
      e.type = kTypes[pick(4)];
      if (roll == 9 && !open.empty()) open.pop_back();
    }
    e.name = std::string(static_cast<std::size_t>(1 + pick(30)), 'x');
    if (pick(2)) e.technology = "Go";
    m.elementIndex[e.id] = m.elements.size();
    m.elements.push_back(e);
  }
  // Any two elements, frames included: those between a frame and what it holds are
  // left out by the layout, the others run to the frame.
  std::vector<std::string> ends;
  for (const DiagramElement& e : m.elements) ends.push_back(e.id);
  const int edges = pick(2 * count + 1);
  for (int k = 0; k < edges; ++k) {
    DiagramRelationship r;
    r.from = ends[pick(static_cast<int>(ends.size()))];
    r.to = pick(8) == 0 ? r.from : ends[pick(static_cast<int>(ends.size()))];
    r.label = std::string(static_cast<std::size_t>(pick(35)), 'l');
    if (pick(3) == 0) r.technology = "HTTPS";
    m.relationships.push_back(r);
  }
  return m;
}

TEST(LayoutRandomModels, LayoutHoldsTheRendererInvariants) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    checkLayout(randomModel(seed));
    // Stops at the first failing seed, which the trace above names in the message.
    if (HasFatalFailure()) return;
  }
}

// The classic context diagram's customer is in the top layer in every order of the
// diagram's lines (its only cycle runs through the customer), and at the bottom with
// direction BT in every order too.
TEST(LayoutAuthorsOrder, TheCustomerStaysOnTopInEveryOrderOfTheLines) {
  std::ifstream in(fs::path(ORVO_SOURCE_DIR) / "core/tests/data/layout/bank-context.c4");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.rfind("title", 0) != 0 && line.rfind("direction", 0) != 0)
      lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  std::sort(lines.begin(), lines.end());
  std::size_t orders = 0;
  do {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    DiagramModel m = parseDiagram(text);
    for (const Direction direction : {Direction::TB, Direction::BT}) {
      m.direction = direction;
      const DiagramLayout l = layoutDiagram(m);
      const double customer = l.node("customer")->y;
      for (const char* other : {"banking", "email", "mainframe"}) {
        if (direction == Direction::TB) {
          ASSERT_LT(customer, l.node(other)->y) << other << " above the customer in\n" << text;
        } else {
          ASSERT_GT(customer, l.node(other)->y)
              << other << " below the customer with direction BT in\n"
              << text;
        }
      }
    }
    ++orders;
  } while (std::next_permutation(lines.begin(), lines.end()));
  EXPECT_EQ(orders, 40320u);
}

std::vector<Variant> variants() {
  std::vector<Variant> out;
  for (const std::string& file : corpus()) {
    out.push_back({file, false});
    out.push_back({file, true});
  }
  return out;
}

// The same layout whether or not a diagram of the same structure (other texts, so other
// box sizes) was laid out just before: the engine reuses the last ordering then.
void expectSameLayout(const DiagramLayout& a, const DiagramLayout& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  ASSERT_EQ(a.nodes.size(), b.nodes.size());
  for (const auto& [id, n] : a.nodes) {
    const LayoutNode* m = b.node(id);
    ASSERT_NE(m, nullptr) << id;
    EXPECT_TRUE(n.x == m->x && n.y == m->y && n.width == m->width && n.height == m->height) << id;
  }
  ASSERT_EQ(a.edges.size(), b.edges.size());
  for (std::size_t k = 0; k < a.edges.size(); ++k) {
    const LayoutEdge& e = a.edges[k];
    const LayoutEdge& f = b.edges[k];
    ASSERT_EQ(e.points.size(), f.points.size()) << e.source << " -> " << e.target;
    for (std::size_t i = 0; i < e.points.size(); ++i) {
      EXPECT_TRUE(e.points[i].x == f.points[i].x && e.points[i].y == f.points[i].y)
          << e.source << " -> " << e.target << " point " << i;
    }
    EXPECT_EQ(e.labelCentre.has_value(), f.labelCentre.has_value());
    if (e.labelCentre && f.labelCentre) {
      EXPECT_TRUE(e.labelCentre->x == f.labelCentre->x && e.labelCentre->y == f.labelCentre->y);
    }
  }
}

TEST(LayoutReuse, ASizeChangeLaysOutAsAFreshLayoutWould) {
  const DiagramModel unrelated = parseDiagram("person a \"A\"\n");
  for (const Variant& v : variants()) {
    SCOPED_TRACE(v.file + (v.varied ? " varied" : ""));
    DiagramModel m = load(v.file);
    if (v.varied) addVariations(m, 1);
    DiagramModel retexted = m;
    for (std::size_t k = 0; k < retexted.elements.size(); k += 2)
      retexted.elements[k].description += " with a much longer description than before";
    for (DiagramRelationship& r : retexted.relationships) r.label += " more";

    layoutDiagram(unrelated);
    const DiagramLayout fresh = layoutDiagram(m);
    layoutDiagram(unrelated);
    const DiagramLayout freshRetexted = layoutDiagram(retexted);
    const DiagramLayout reusedRetexted = layoutDiagram(retexted);  // the same again
    const DiagramLayout reused = layoutDiagram(m);                 // other sizes
    expectSameLayout(fresh, reused);
    expectSameLayout(freshRetexted, reusedRetexted);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, LayoutPropertyTest, testing::ValuesIn(variants()),
                         [](const auto& info) {
                           // Cuts the three characters of ".c4" and turns hyphens into
                           // underscores, which test names allow: a-b.c4 becomes a_b, or
                           // a_b_varied for the changed model.
                           std::string name = info.param.file.substr(0, info.param.file.size() - 3);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name + (info.param.varied ? "_varied" : "");
                         });

}  // namespace
}  // namespace orvo
