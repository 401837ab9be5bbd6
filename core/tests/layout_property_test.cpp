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

class LayoutPropertyTest : public testing::TestWithParam<Variant> {};

// ASSERT macros need a void function and leave only this one, so a caller that loops must test
// HasFatalFailure itself.
void checkLayout(const DiagramModel& m) {
  const DiagramLayout l = layoutDiagram(m);

  // Checked first because later comparisons against a drawing of NaN or infinite size would mean
  // nothing.
  ASSERT_TRUE(std::isfinite(l.width) && l.width > 0);
  ASSERT_TRUE(std::isfinite(l.height) && l.height > 0);
  const Rect drawing{0, 0, l.width, l.height};
  auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };

  // Members of every boundary, nested ones included.
  std::map<std::string, std::vector<std::string>> members;
  // Climbs the parent chain and enters the element under each ancestor: with a in inner in outer,
  // inner gets a, and outer gets both inner and a. Parents must exist and the chain must not loop,
  // or the climb fails or does not end.
  for (const DiagramElement& e : m.elements)
    for (auto p = e.parent; p; p = m.find(*p)->parent) members[*p].push_back(e.id);

  std::vector<Rect> boxes;
  for (const DiagramElement& e : m.elements) {
    const LayoutNode* n = l.node(e.id);
    ASSERT_NE(n, nullptr) << e.id;
    ASSERT_TRUE(finite({n->x, n->y}) && std::isfinite(n->width) && std::isfinite(n->height));
    EXPECT_TRUE(encloses(drawing, box(*n))) << e.id;
    if (e.isBoundary) {
      // Must come before members[e.id] below, which inserts an empty list for a boundary that has
      // none. A boundary without members has no frame, hence zero size.
      if (!members.count(e.id)) {
        EXPECT_TRUE(n->width == 0 && n->height == 0) << e.id;
      }
      for (const std::string& id : members[e.id])
        EXPECT_TRUE(encloses(box(*n), box(*l.node(id)))) << id << " outside " << e.id;
      // Frames are left out of boxes because they are meant to surround elements and would fail
      // the overlap check.
      continue;
    }
    // Layout may move a box but not resize it: the size must be the measured one, exactly.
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
      // True when e is a boundary around this frame, where overlap is expected. The lookup may
      // insert an empty list while members is being iterated, which std::map allows without
      // invalidating the iterator.
      const bool ancestor =
          std::find(members[e.id].begin(), members[e.id].end(), frameId) != members[e.id].end();
      const LayoutNode* n = l.node(e.id);
      if (ancestor || (e.isBoundary && n->width == 0)) continue;
      EXPECT_FALSE(overlap(frame, box(*n))) << e.id << " inside the frame of " << frameId;
    }
  }

  // One edge per ordered pair of defined ends, in order of first appearance.
  std::vector<std::pair<std::string, std::string>> pairs;
  // The insert fails for a repeated pair, so two relationships from a to b give one edge, while b
  // to a is a pair of its own.
  std::set<std::pair<std::string, std::string>> seen;
  for (const DiagramRelationship& r : m.relationships)
    if (m.find(r.from) && m.find(r.to) && seen.insert({r.from, r.to}).second)
      pairs.push_back({r.from, r.to});
  // Has to stop the test on a mismatch, since pairs[k] is indexed by edge number below.
  ASSERT_EQ(l.edges.size(), pairs.size());

  std::vector<Rect> labels;
  for (std::size_t k = 0; k < l.edges.size(); ++k) {
    const LayoutEdge& e = l.edges[k];
    EXPECT_EQ(std::make_pair(e.source, e.target), pairs[k]);
    ASSERT_TRUE(routedBetween(l, e));
    for (const Point& p : e.points) {
      ASSERT_TRUE(finite(p));
      EXPECT_TRUE(encloses(drawing, {p.x, p.y, p.x, p.y})) << e.source << " -> " << e.target;
    }
    // A label must stay inside the drawing and clear of element boxes and other labels. Frames are
    // not in boxes, so a label may lie over a frame.
    const Rect label = labelBox(e);
    EXPECT_TRUE(encloses(drawing, label));
    for (std::size_t i = 0; i < boxes.size(); ++i)
      ASSERT_FALSE(overlap(label, boxes[i])) << "label of " << e.source << " -> " << e.target;
    labels.push_back(label);
  }
  for (std::size_t i = 0; i < labels.size(); ++i)
    for (std::size_t j = i + 1; j < labels.size(); ++j)
      ASSERT_FALSE(overlap(labels[i], labels[j])) << "labels " << i << " and " << j;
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
// levels), edges between any two non-frame nodes, self-loops and empty boundaries.
DiagramModel randomModel(unsigned seed) {
  // The sequence of mt19937 is fixed by the C++ standard, and pick uses a plain remainder instead
  // of a library distribution, so a failing seed can be replayed on another platform.
  std::mt19937 rng(seed);
  // Gives 0 to n - 1; n must be above zero.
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
    // Set before a new boundary is pushed onto open, so a boundary cannot become its own parent.
    if (!open.empty()) e.parent = open.back();
    // Of ten rolls, 0 and 1 open a boundary unless five are open already, and 9 adds an element
    // and then closes the innermost boundary. The other rolls add a plain element.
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
  std::set<std::string> withMembers;
  for (const DiagramElement& e : m.elements)
    if (e.parent) withMembers.insert(*e.parent);
  // Holds plain elements and empty boundaries. It cannot be empty: a parent is created before its
  // members, so the last element has none, and pick gets a positive count.
  std::vector<std::string> ends;
  for (const DiagramElement& e : m.elements)
    if (!withMembers.count(e.id)) ends.push_back(e.id);
  const int edges = pick(2 * count + 1);
  for (int k = 0; k < edges; ++k) {
    DiagramRelationship r;
    r.from = ends[pick(static_cast<int>(ends.size()))];
    // One time in eight a self-loop is forced; others can arise by chance.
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

std::vector<Variant> variants() {
  std::vector<Variant> out;
  for (const std::string& file : corpus()) {
    out.push_back({file, false});
    out.push_back({file, true});
  }
  return out;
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
