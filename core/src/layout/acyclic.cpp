// Cycle removal with the greedy feedback-arc-set heuristic of Eades, Lin and
// Smyth: a sequence of the nodes is built by peeling sinks to its end and sources
// to its front, and otherwise taking the node with the largest out-degree minus
// in-degree to the front; the edges that point backwards in the sequence are
// reversed.
//
// Ties are the author's order: among equal candidates a person goes first, then the
// element declared first, so whoever is written first stays above what it uses,
// whatever order the relationships are written in.
//
// A boundary that a relationship ends on is taken as one block: its members stay
// together in the sequence (ordered among themselves the same way, one level down),
// so every edge to its frame enters the block from one side, and the frame's top or
// bottom border can stand for the boundary in the layers.
#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

using Key = std::int64_t;

// The greedy sequence of items 0..count-1 joined by `edges` (no self-loops);
// `key` breaks ties, lower first.
std::vector<int> greedySequence(int count, const std::vector<std::pair<int, int>>& edges,
                                const std::vector<Key>& key) {
  std::vector<std::vector<int>> in(count), out(count);
  std::vector<int> inDeg(count, 0), outDeg(count, 0);
  for (const auto& [a, b] : edges) {
    out[a].push_back(b);
    in[b].push_back(a);
    ++outDeg[a];
    ++inDeg[b];
  }
  int maxIn = 0, maxOut = 0;
  for (int v = 0; v < count; ++v) {
    maxIn = std::max(maxIn, inDeg[v]);
    maxOut = std::max(maxOut, outDeg[v]);
  }
  // Bucket 0 holds sinks, the last bucket sources, the others out - in.
  const int bucketCount = maxIn + maxOut + 3;
  const int zero = maxIn + 1;
  std::vector<std::set<std::pair<Key, int>>> buckets(bucketCount);
  std::vector<int> bucketOf(count, -1);
  std::vector<char> removed(count, 0);
  const auto bucketFor = [&](int v) {
    if (outDeg[v] == 0) return 0;
    if (inDeg[v] == 0) return bucketCount - 1;
    return outDeg[v] - inDeg[v] + zero;
  };
  const auto file = [&](int v) {
    bucketOf[v] = bucketFor(v);
    buckets[bucketOf[v]].insert({key[v], v});
  };
  const auto unfile = [&](int v) { buckets[bucketOf[v]].erase({key[v], v}); };
  for (int v = 0; v < count; ++v) file(v);

  const auto take = [&](int v) {
    unfile(v);
    removed[v] = 1;
    for (int u : in[v]) {
      if (removed[u]) continue;
      unfile(u);
      --outDeg[u];
      file(u);
    }
    for (int w : out[v]) {
      if (removed[w]) continue;
      unfile(w);
      --inDeg[w];
      file(w);
    }
  };
  const auto first = [&](int b) { return buckets[b].begin()->second; };

  std::vector<int> front, back;
  int remaining = count;
  while (remaining > 0) {
    for (; !buckets[0].empty(); --remaining) {
      back.push_back(first(0));
      take(back.back());
    }
    for (; !buckets[bucketCount - 1].empty(); --remaining) {
      front.push_back(first(bucketCount - 1));
      take(front.back());
    }
    if (remaining == 0) break;
    for (int b = bucketCount - 2; b > 0; --b) {
      if (buckets[b].empty()) continue;
      front.push_back(first(b));
      take(front.back());
      --remaining;
      break;
    }
  }
  front.insert(front.end(), back.rbegin(), back.rend());
  return front;
}

class Sequencer {
 public:
  explicit Sequencer(const LGraph& g)
      : g_(g), n_(g.inputNodes), block_(n_, 0), key_(n_), position_(n_, -1) {
    std::vector<char> hasMembers(n_, 0);
    for (int v = 0; v < n_; ++v)
      if (g.nodes[v].parent >= 0) hasMembers[g.nodes[v].parent] = 1;
    for (const Edge& e : g.edges) {
      if (e.source == e.target) continue;
      block_[e.source] |= hasMembers[e.source];
      block_[e.target] |= hasMembers[e.target];
    }
    for (int v = 0; v < n_; ++v) {
      const Key personRank = g.nodes[v].outline == Outline::Person ? 0 : 1;
      key_[v] = personRank * (static_cast<Key>(n_) + 1) * 4 + g.nodes[v].declared;
    }
  }

  // Position of every input node in the sequence.
  const std::vector<int>& run() {
    place(-1);
    return position_;
  }

 private:
  // Whether `scope` (-1: the top level) holds v, directly or deeper.
  bool holds(int scope, int v) const {
    if (scope < 0) return true;
    for (int p = g_.nodes[v].parent; p >= 0; p = g_.nodes[p].parent)
      if (p == scope) return true;
    return false;
  }

  // What stands for v at `scope`: the outermost block between v and the scope, or v.
  int standIn(int scope, int v) const {
    int rep = v;
    for (int u = v; u >= 0 && u != scope; u = g_.nodes[u].parent)
      if (block_[u]) rep = u;
    return rep;
  }

  // Sequences the nodes that `scope` holds, blocks as one item each, then each
  // block's own members right after the block's place.
  void place(int scope) {
    std::vector<int> itemOf(n_, -1), items;
    std::vector<Key> keys;
    for (int v = 0; v < n_; ++v) {
      if (v == scope || !holds(scope, v)) continue;
      const int rep = standIn(scope, v);
      if (itemOf[rep] < 0) {
        itemOf[rep] = static_cast<int>(items.size());
        items.push_back(rep);
        keys.push_back(key_[rep]);
      }
      keys[itemOf[rep]] = std::min(keys[itemOf[rep]], key_[v]);
    }
    std::vector<std::pair<int, int>> edges;
    for (const Edge& e : g_.edges) {
      if (e.source == e.target || e.source == scope || e.target == scope) continue;
      if (!holds(scope, e.source) || !holds(scope, e.target)) continue;
      const int a = itemOf[standIn(scope, e.source)], b = itemOf[standIn(scope, e.target)];
      if (a != b) edges.push_back({a, b});
    }
    for (int item : greedySequence(static_cast<int>(items.size()), edges, keys)) {
      const int v = items[item];
      position_[v] = next_++;
      if (block_[v]) place(v);
    }
  }

  const LGraph& g_;
  int n_;
  std::vector<char> block_;
  std::vector<Key> key_;
  std::vector<int> position_;
  int next_ = 0;
};

}  // namespace

void removeCycles(LGraph& g) {
  const std::vector<int> position = Sequencer(g).run();
  for (Edge& edge : g.edges) {
    edge.reversed = edge.source != edge.target && position[edge.source] > position[edge.target];
    edge.from = edge.reversed ? edge.target : edge.source;
    edge.to = edge.reversed ? edge.source : edge.target;
  }
}

}  // namespace orvo::layout
