// The crossing counter of the ordering phase: small cases by hand, and random
// layered graphs against counting every pair of edges.
#include <gtest/gtest.h>

#include <random>

#include "layout/layout_graph.h"

namespace orvo::layout {
namespace {

// Layers of node ids given in their order, and edges between neighbouring layers.
struct Layered {
  // Ids must run from 0 to n - 1, each in one layer, since succs and order are indexed by id.
  std::vector<std::vector<int>> layers;
  std::vector<std::vector<int>> succs;
  std::vector<int> order;

  explicit Layered(std::vector<std::vector<int>> ls) : layers(std::move(ls)) {
    int n = 0;
    for (const auto& l : layers) n += static_cast<int>(l.size());
    succs.resize(n);
    order.resize(n);
    // A node's order is its position within its own layer: layers {2, 0} and {1} give order[2] =
    // 0, order[0] = 1 and order[1] = 0.
    for (const auto& l : layers)
      for (std::size_t k = 0; k < l.size(); ++k) order[l[k]] = static_cast<int>(k);
  }
  // Does not check that v lies in the layer after u, which bruteForce relies on.
  Layered& edge(int u, int v) {
    succs[u].push_back(v);
    return *this;
  }
  std::int64_t count() const { return countCrossings(layers, succs, order); }

  // Two edges between the same layers cross when their ends are in opposite order.
  std::int64_t bruteForce() const {
    std::int64_t total = 0;
    for (const auto& layer : layers) {
      // Edges are grouped by the layer of their source, so edges from different layers are never
      // compared.
      std::vector<std::pair<int, int>> es;
      for (int u : layer)
        for (int v : succs[u]) es.push_back({order[u], order[v]});
      // Visits each unordered pair once. Strict comparisons on both ends keep edges that share an
      // end from counting: (0, 0) and (0, 1) tie on the first number.
      for (std::size_t i = 0; i < es.size(); ++i)
        for (std::size_t j = i + 1; j < es.size(); ++j)
          total += (es[i].first < es[j].first && es[i].second > es[j].second) ||
                   (es[i].first > es[j].first && es[i].second < es[j].second);
    }
    return total;
  }
};

TEST(CountCrossings, SmallCases) {
  struct Case {
    const char* name;
    Layered graph;
    std::int64_t expected;
  };
  // Three by three gives 9 because any two sources and any two targets add one crossing: 3 * 3.
  const Case cases[] = {
      {"Parallel", Layered({{0, 1}, {2, 3}}).edge(0, 2).edge(1, 3), 0},
      {"Swapped", Layered({{0, 1}, {2, 3}}).edge(0, 3).edge(1, 2), 1},
      {"SharedEndsNeverCross", Layered({{0, 1}, {2, 3}}).edge(0, 2).edge(0, 3).edge(1, 3), 0},
      {"CompleteThreeByThree",
       Layered({{0, 1, 2}, {3, 4, 5}})
           .edge(0, 3)
           .edge(0, 4)
           .edge(0, 5)
           .edge(1, 3)
           .edge(1, 4)
           .edge(1, 5)
           .edge(2, 3)
           .edge(2, 4)
           .edge(2, 5),
       9},
      {"SummedOverLayerPairs",
       Layered({{0, 1}, {2, 3}, {4, 5}}).edge(0, 3).edge(1, 2).edge(2, 5).edge(3, 4), 2},
      {"SingleLayer", Layered({{0, 1, 2}}), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.graph.count(), c.expected) << c.name;
}

TEST(CountCrossings, AgreesWithPairwiseCountOnRandomGraphs) {
  // The fixed seed lets a failing round be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    // Two to five layers of one to nine nodes, with each possible edge taken about one time in
    // three.
    const int layerCount = 2 + static_cast<int>(rng() % 4);
    std::vector<std::vector<int>> layers(layerCount);
    int next = 0;
    for (auto& l : layers)
      for (int k = 0, size = 1 + static_cast<int>(rng() % 9); k < size; ++k) l.push_back(next++);
    for (auto& l : layers) std::shuffle(l.begin(), l.end(), rng);
    // Built after the shuffle, so that positions differ from ascending id order.
    Layered g(layers);
    for (int r = 0; r + 1 < layerCount; ++r)
      for (int u : layers[r])
        for (int v : layers[r + 1])
          if (rng() % 3 == 0) g.edge(u, v);
    ASSERT_EQ(g.count(), g.bruteForce()) << "round " << round;
  }
}

}  // namespace
}  // namespace orvo::layout
