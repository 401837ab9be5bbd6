// Counting crossings between two neighbouring layers with the accumulator tree of
// Barth, Jünger and Mutzel: the edges, sorted by their north end and then by their
// south end, are entered one by one into a tree over the south positions; each
// edge crosses the ones already entered that end further right. O(E log V).
#include <algorithm>
#include <utility>

#include "layout/layout_graph.h"

namespace orvo::layout {

std::int64_t countCrossings(const std::vector<std::vector<int>>& layers,
                            const std::vector<std::vector<int>>& succs,
                            const std::vector<int>& order) {
  CrossingScratch scratch;
  return countCrossings(layers, succs, order, scratch);
}

std::int64_t countCrossings(const std::vector<std::vector<int>>& layers,
                            const std::vector<std::vector<int>>& succs,
                            const std::vector<int>& order, CrossingScratch& scratch) {
  std::int64_t total = 0;
  // Locals, so the hot loop keeps their storage in registers; handed back at the end.
  std::vector<int> southSeq = std::move(scratch.southSeq);
  std::vector<int> tree = std::move(scratch.tree);
  for (std::size_t r = 0; r + 1 < layers.size(); ++r) {
    const auto& north = layers[r];
    const auto& south = layers[r + 1];
    southSeq.clear();
    for (int v : north) {
      const std::size_t at = southSeq.size();
      for (int w : succs[v]) southSeq.push_back(order[w]);
      if (southSeq.size() - at > 1) std::sort(southSeq.begin() + at, southSeq.end());
    }
    if (southSeq.size() < 2) continue;
    std::size_t first = 1;
    while (first < south.size()) first <<= 1;
    tree.assign(2 * first - 1, 0);
    --first;
    for (int pos : southSeq) {
      std::size_t index = pos + first;
      ++tree[index];
      std::int64_t weightSum = 0;
      while (index > 0) {
        if (index % 2) weightSum += tree[index + 1];
        index = (index - 1) >> 1;
        ++tree[index];
      }
      total += weightSum;
    }
  }
  scratch.southSeq = std::move(southSeq);
  scratch.tree = std::move(tree);
  return total;
}

}  // namespace orvo::layout
