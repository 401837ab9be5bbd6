// Ordering within layers: alternating down and up sweeps of the barycenter
// heuristic over the cluster tree of each layer (so members of a cluster stay
// contiguous between its left and right borders), with constraints that keep
// sibling clusters in the same relative order from layer to layer. Each sweep's
// result is scored as it would be drawn, with sibling clusters in one order on
// every layer, and the drawing with the fewest crossings is kept; the search
// stops after four sweeps in a row without improvement (five on small graphs,
// where a sweep costs little and the longer search finds a few per cent fewer
// crossings). A final transposition step (Gansner, Koutsofios, North and Vo)
// swaps neighbours while that removes crossings.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <unordered_set>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

// Sweeps in a row without fewer crossings before the search stops, and the graph
// size (nodes of the proper layered graph) up to which the longer patience applies.
constexpr int kPatience = 4;
constexpr int kSmallGraphPatience = 5;
constexpr int kSmallGraphNodes = 20'000;
// Passes of the final transposition step at most.
constexpr int kTransposePasses = 2;
// Lists up to this length are sorted by insertion.
constexpr std::size_t kInsertionSortMax = 32;

// A run of nodes in the arena of the layer being sorted, with its barycenter.
struct Entry {
  int start = 0;
  int len = 0;
  double bc = 0;
  double weight = 0;
  bool hasBc = false;
  int i = 0;
  int node = -1;
  int indegree = 0;
  bool merged = false;
  std::vector<int> in;
  std::vector<int> out;

  // Back to a fresh entry, keeping the lists' storage.
  void reset() {
    start = len = 0;
    bc = weight = 0;
    hasBc = merged = false;
    i = indegree = 0;
    node = -1;
    in.clear();
    out.clear();
  }
};

// One sorting pass over a layer: which neighbours give the barycenters, which way
// ties break, and whether barycenters are used at all (the first pass keeps the
// initial order).
struct Sweep {
  bool down = false;  // barycenters of the predecessors (else of the successors)
  bool biasRight = false;
  bool useBarycenters = false;
};

struct Sorted {
  int start = 0;
  int len = 0;
  double bc = 0;
  double weight = 0;
  bool hasBc = false;
};

class Orderer {
 public:
  explicit Orderer(LGraph& g)
      : g_(g),
        n_(static_cast<int>(g.nodes.size())),
        stamp_(n_, 0),
        kids_(n_),
        cgOut_(n_),
        entryStamp_(n_, 0),
        entryIdx_(n_, 0),
        prevStamp_(n_, 0),
        prevChild_(n_, -1),
        order_(n_, 0) {}

  void run() {
    initOrder();
    for (std::size_t r = 0; r < g_.layers.size(); ++r) sortLayer(static_cast<int>(r), Sweep{});
    std::vector<std::vector<int>> best;
    std::int64_t bestCC = std::numeric_limits<std::int64_t>::max();
    keepIfBetter(best, bestCC);
    const int maxRank = static_cast<int>(g_.layers.size()) - 1;
    const int patience = n_ <= kSmallGraphNodes ? kSmallGraphPatience : kPatience;
    for (int i = 0, lastBest = 0; lastBest < patience && bestCC > 0; ++i, ++lastBest) {
      const bool down = i % 2 == 1;
      const bool biasRight = i % 4 >= 2;
      clearConstraints();
      const Sweep sweep{down, biasRight, true};
      if (down) {
        for (int r = 1; r <= maxRank; ++r) sortLayer(r, sweep);
      } else {
        for (int r = maxRank - 1; r >= 0; --r) sortLayer(r, sweep);
      }
      if (keepIfBetter(best, bestCC)) lastBest = 0;
    }
    g_.layers = std::move(best);
    setOrder();
    transpose();
    for (const auto& layer : g_.layers)
      for (std::size_t k = 0; k < layer.size(); ++k) g_.nodes[layer[k]].order = static_cast<int>(k);
  }

 private:
  // Depth-first from the nodes in rank order, so connected nodes start close together.
  void initOrder() {
    int maxRank = -1;
    std::vector<int> simple;
    for (int v = 0; v < n_; ++v) {
      if (g_.nodes[v].kind == NodeKind::Cluster) continue;
      simple.push_back(v);
      maxRank = std::max(maxRank, g_.nodes[v].rank);
    }
    g_.layers.assign(maxRank + 1, {});
    std::stable_sort(simple.begin(), simple.end(),
                     [&](int a, int b) { return g_.nodes[a].rank < g_.nodes[b].rank; });
    std::vector<char> visited(n_, 0);
    std::vector<int> stack;
    for (int s : simple) {
      stack.push_back(s);
      while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        if (visited[v]) continue;
        visited[v] = 1;
        order_[v] = static_cast<int>(g_.layers[g_.nodes[v].rank].size());
        g_.layers[g_.nodes[v].rank].push_back(v);
        const auto& next = g_.succs[v];
        for (auto it = next.rbegin(); it != next.rend(); ++it)
          if (!visited[*it]) stack.push_back(*it);
      }
    }
  }

  std::vector<int>& kidsOf(int c) { return c < 0 ? rootKids_ : kids_[c]; }

  // Sibling clusters take the same relative order in every layer they share
  // (by the mean position of their left border), so their frames cannot cross.
  void alignClusterOrder() {
    if (g_.clusters.empty()) return;
    clusterKey_.resize(n_);  // read for cluster nodes only, each set below
    for (const Cluster& c : g_.clusters) {
      double sum = 0;
      for (int v : c.left) sum += order_[v];
      clusterKey_[c.node] = c.left.empty() ? 0 : sum / static_cast<double>(c.left.size());
    }
    for (std::size_t r = 0; r < g_.layers.size(); ++r) {
      auto& layer = g_.layers[r];
      buildTree(layer);
      rank_ = static_cast<int>(r);
      arena_.clear();
      emitInClusterOrder(-1);
      layer.swap(arena_);
      for (std::size_t k = 0; k < layer.size(); ++k) order_[layer[k]] = static_cast<int>(k);
    }
  }

  // Appends the nodes of cluster c (-1: the top level) to the arena: members in
  // their current slots, except that member clusters fill the cluster slots in
  // key order.
  void emitInClusterOrder(int c) {
    const Cluster* cl = c >= 0 ? &g_.clusters[g_.nodes[c].cluster] : nullptr;
    if (cl) arena_.push_back(cl->left[rank_ - cl->minRank]);
    std::vector<int>& clusters = scratch(clusterScratch_);
    clusters.clear();
    for (int k : kidsOf(c))
      if (g_.nodes[k].kind == NodeKind::Cluster) clusters.push_back(k);
    sortByClusterKey(clusters);
    std::size_t next = 0;
    for (int k : kidsOf(c)) {
      if (g_.nodes[k].kind == NodeKind::Cluster) {
        ++depth_;
        emitInClusterOrder(clusters[next++]);
        --depth_;
      } else {
        arena_.push_back(k);
      }
    }
    if (cl) arena_.push_back(cl->right[rank_ - cl->minRank]);
  }

  // A stable sort by key. Sibling clusters in one layer are usually a handful, for
  // which insertion needs no buffer; std::stable_sort would allocate one each call.
  void sortByClusterKey(std::vector<int>& clusters) const {
    const auto less = [&](int a, int b) { return clusterKey_[a] < clusterKey_[b]; };
    if (clusters.size() > kInsertionSortMax) {
      std::stable_sort(clusters.begin(), clusters.end(), less);
      return;
    }
    for (std::size_t k = 1; k < clusters.size(); ++k) {
      const int v = clusters[k];
      std::size_t j = k;
      for (; j > 0 && less(v, clusters[j - 1]); --j) clusters[j] = clusters[j - 1];
      clusters[j] = v;
    }
  }

  void buildTree(const std::vector<int>& layer) {
    ++layerStamp_;
    rootKids_.clear();
    for (int v : layer) {
      const Node& node = g_.nodes[v];
      ensureCluster(node.parent);
      if (node.kind == NodeKind::BorderLeft || node.kind == NodeKind::BorderRight) continue;
      kidsOf(node.parent).push_back(v);
    }
  }

  void ensureCluster(int c) {
    if (c < 0 || stamp_[c] == layerStamp_) return;
    stamp_[c] = layerStamp_;
    kids_[c].clear();
    ensureCluster(g_.nodes[c].parent);
    kidsOf(g_.nodes[c].parent).push_back(c);
  }

  void sortLayer(int r, const Sweep& sweep) {
    auto& layer = g_.layers[r];
    if (layer.empty()) return;
    buildTree(layer);
    rank_ = r;
    arena_.clear();
    const Sorted sorted = sortSubgraph(-1, sweep);
    layer.assign(arena_.begin() + sorted.start, arena_.begin() + sorted.start + sorted.len);
    for (std::size_t k = 0; k < layer.size(); ++k) order_[layer[k]] = static_cast<int>(k);
    if (sweep.useBarycenters) addConstraints(layer);
  }

  const std::vector<int>& neighbours(int v, const Sweep& sweep) const {
    return sweep.down ? g_.preds[v] : g_.succs[v];
  }

  Sorted sortSubgraph(int c, const Sweep& sweep) {
    const std::vector<int>& movable = kidsOf(c);
    std::vector<Entry>& entries = scratch(entryScratch_);
    entries.resize(movable.size());
    for (std::size_t k = 0; k < movable.size(); ++k) {
      Entry& e = entries[k];
      e.reset();
      const int v = movable[k];
      e.i = static_cast<int>(k);
      e.node = v;
      if (g_.nodes[v].kind == NodeKind::Cluster) {
        ++depth_;
        const Sorted sub = sortSubgraph(v, sweep);
        --depth_;
        e.start = sub.start;
        e.len = sub.len;
        e.bc = sub.bc;
        e.weight = sub.weight;
        e.hasBc = sub.hasBc;
      } else {
        e.start = static_cast<int>(arena_.size());
        e.len = 1;
        arena_.push_back(v);
        if (sweep.useBarycenters) {
          const auto& ns = neighbours(v, sweep);
          if (!ns.empty()) {
            double sum = 0;
            for (int u : ns) sum += order_[u];
            e.weight = static_cast<double>(ns.size());
            e.bc = sum / e.weight;
            e.hasBc = true;
          }
        }
      }
    }
    if (sweep.useBarycenters) resolveConflicts(entries);
    const Cluster* cl = c >= 0 ? &g_.clusters[g_.nodes[c].cluster] : nullptr;
    const int bl = cl ? cl->left[rank_ - cl->minRank] : -1;
    const int br = cl ? cl->right[rank_ - cl->minRank] : -1;
    Sorted result;
    result.start = static_cast<int>(arena_.size());
    if (cl) arena_.push_back(bl);
    sortEntries(entries, sweep.biasRight, result);
    if (cl) {
      arena_.push_back(br);
      if (sweep.useBarycenters && !neighbours(bl, sweep).empty()) {
        const double sum = result.bc * result.weight + order_[neighbours(bl, sweep)[0]] +
                           order_[neighbours(br, sweep)[0]];
        result.weight += 2;
        result.bc = sum / result.weight;
        result.hasBc = true;
      }
    }
    result.len = static_cast<int>(arena_.size()) - result.start;
    return result;
  }

  void append(int start, int len) {
    for (int k = 0; k < len; ++k) {
      const int v = arena_[start + k];
      arena_.push_back(v);
    }
  }

  void mergeEntries(Entry& target, Entry& source) {
    double sum = 0, weight = 0;
    if (target.hasBc) sum += target.bc * target.weight, weight += target.weight;
    if (source.hasBc) sum += source.bc * source.weight, weight += source.weight;
    const int start = static_cast<int>(arena_.size());
    append(source.start, source.len);
    append(target.start, target.len);
    target.start = start;
    target.len += source.len;
    target.hasBc = weight > 0;
    target.bc = weight > 0 ? sum / weight : 0;
    target.weight = weight;
    target.i = std::min(source.i, target.i);
    source.merged = true;
  }

  // Entries that would violate an order constraint between sibling clusters are
  // merged so the constrained order survives sorting.
  void resolveConflicts(std::vector<Entry>& entries) {
    ++entryCur_;
    bool any = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      entryStamp_[entries[k].node] = entryCur_;
      entryIdx_[entries[k].node] = static_cast<int>(k);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
      for (int w : cgOut_[entries[k].node]) {
        if (entryStamp_[w] != entryCur_) continue;
        const int j = entryIdx_[w];
        ++entries[j].indegree;
        entries[k].out.push_back(j);
        any = true;
      }
    }
    if (!any) return;
    std::vector<int>& sources = sources_;
    sources.clear();
    for (int k = static_cast<int>(entries.size()) - 1; k >= 0; --k)
      if (entries[k].indegree == 0) sources.push_back(k);
    while (!sources.empty()) {
      const int k = sources.back();
      sources.pop_back();
      Entry& v = entries[k];
      for (auto it = v.in.rbegin(); it != v.in.rend(); ++it) {
        Entry& u = entries[*it];
        if (u.merged) continue;
        if (!u.hasBc || !v.hasBc || u.bc >= v.bc) mergeEntries(v, u);
      }
      for (int j : v.out) {
        entries[j].in.push_back(k);
        if (--entries[j].indegree == 0) sources.push_back(j);
      }
    }
    // Entries on a constraint cycle never become sources; they stay unmerged.
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.merged; }),
        entries.end());
  }

  // Sorts by barycenter; entries without one keep their index among the rest.
  void sortEntries(std::vector<Entry>& entries, bool bias, Sorted& out) {
    std::vector<Entry*>& sortable = sortable_;
    std::vector<Entry*>& unsortable = unsortable_;
    sortable.clear();
    unsortable.clear();
    for (Entry& e : entries) (e.hasBc ? sortable : unsortable).push_back(&e);
    std::sort(unsortable.begin(), unsortable.end(),
              [](const Entry* a, const Entry* b) { return a->i > b->i; });
    std::sort(sortable.begin(), sortable.end(), [bias](const Entry* a, const Entry* b) {
      if (a->bc != b->bc) return a->bc < b->bc;
      return bias ? a->i > b->i : a->i < b->i;
    });
    double sum = 0, weight = 0;
    std::size_t index = 0;
    auto consume = [&] {
      while (!unsortable.empty() && static_cast<std::size_t>(unsortable.back()->i) <= index) {
        const Entry* e = unsortable.back();
        unsortable.pop_back();
        append(e->start, e->len);
        ++index;
      }
    };
    consume();
    for (const Entry* e : sortable) {
      index += e->len;
      append(e->start, e->len);
      sum += e->bc * e->weight;
      weight += e->weight;
      consume();
    }
    for (auto it = unsortable.rbegin(); it != unsortable.rend(); ++it)
      append((*it)->start, (*it)->len);
    if (weight > 0) {
      out.bc = sum / weight;
      out.weight = weight;
      out.hasBc = true;
    }
  }

  void clearConstraints() {
    for (int c : cgTouched_) cgOut_[c].clear();
    cgTouched_.clear();
    cgEdges_.clear();
  }

  // Records, for each pair of sibling clusters met in this layer, that the left
  // one stays left in the layers still to be sorted in this sweep.
  void addConstraints(const std::vector<int>& vs) {
    ++prevCur_;
    int rootPrev = -1;
    for (int v : vs) {
      int child = g_.nodes[v].parent;
      while (child >= 0) {
        const int parent = g_.nodes[child].parent;
        int prevChild;
        if (parent >= 0) {
          prevChild = prevStamp_[parent] == prevCur_ ? prevChild_[parent] : -1;
          prevStamp_[parent] = prevCur_;
          prevChild_[parent] = child;
        } else {
          prevChild = rootPrev;
          rootPrev = child;
        }
        if (prevChild >= 0 && prevChild != child) {
          const std::uint64_t key =
              (static_cast<std::uint64_t>(prevChild) << 32) | static_cast<std::uint32_t>(child);
          if (cgEdges_.insert(key).second) {
            if (cgOut_[prevChild].empty()) cgTouched_.push_back(prevChild);
            cgOut_[prevChild].push_back(child);
          }
          break;
        }
        child = parent;
      }
    }
  }

  std::int64_t crossCount() { return countCrossings(g_.layers, g_.succs, order_, crossScratch_); }

  void setOrder() {
    for (const auto& layer : g_.layers)
      for (std::size_t k = 0; k < layer.size(); ++k) order_[layer[k]] = static_cast<int>(k);
  }

  // Scores the current order as it would be drawn, with sibling clusters aligned,
  // and keeps that drawing when it has fewer crossings than the best so far. The
  // sweeps go on from the order they reached: aligning it for them would pull
  // the next sweep back towards this one's cluster order.
  bool keepIfBetter(std::vector<std::vector<int>>& best, std::int64_t& bestCC) {
    unaligned_ = g_.layers;
    alignClusterOrder();
    const std::int64_t cc = crossCount();
    const bool better = cc < bestCC;
    if (better) {
      bestCC = cc;
      best.swap(g_.layers);
    }
    g_.layers.swap(unaligned_);
    setOrder();
    return better;
  }

  // Crossings between the edges of u and those of v towards one neighbouring
  // layer while u lies left of v.
  std::int64_t pairCrossings(const std::vector<int>& us, const std::vector<int>& vs) const {
    std::int64_t count = 0;
    for (int a : us)
      for (int b : vs) count += order_[a] > order_[b];
    return count;
  }

  // Swapping two neighbours of the same cluster never breaks a cluster apart.
  bool swappable(int u, int v) const {
    const Node& a = g_.nodes[u];
    const Node& b = g_.nodes[v];
    return a.parent == b.parent && !isBorder(a.kind) && !isBorder(b.kind);
  }

  // The transposition step of Gansner, Koutsofios, North and Vo: neighbours in a
  // layer change places while that removes crossings with both neighbouring
  // layers, in passes over all layers until a pass changes nothing.
  void transpose() {
    for (int pass = 0; pass < kTransposePasses; ++pass) {
      bool improved = false;
      for (auto& layer : g_.layers) {
        for (std::size_t k = 0; k + 1 < layer.size(); ++k) {
          const int u = layer[k], v = layer[k + 1];
          if (!swappable(u, v)) continue;
          const std::int64_t now =
              pairCrossings(g_.preds[u], g_.preds[v]) + pairCrossings(g_.succs[u], g_.succs[v]);
          const std::int64_t swapped =
              pairCrossings(g_.preds[v], g_.preds[u]) + pairCrossings(g_.succs[v], g_.succs[u]);
          if (swapped >= now) continue;
          std::swap(layer[k], layer[k + 1]);
          order_[v] = static_cast<int>(k);
          order_[u] = static_cast<int>(k + 1);
          improved = true;
        }
      }
      if (!improved) break;
    }
  }

  LGraph& g_;
  int n_;
  std::vector<int> stamp_;
  int layerStamp_ = 0;
  std::vector<std::vector<int>> kids_;
  std::vector<int> rootKids_;
  std::vector<int> arena_;
  int rank_ = 0;

  std::vector<std::vector<int>> cgOut_;
  std::vector<int> cgTouched_;
  std::unordered_set<std::uint64_t> cgEdges_;
  std::vector<int> entryStamp_, entryIdx_;
  int entryCur_ = 0;
  std::vector<int> prevStamp_, prevChild_;
  int prevCur_ = 0;
  std::vector<int> order_;  // position in its layer; compact for the hot loops
  std::vector<double> clusterKey_;

  // Working lists reused from layer to layer: one per nesting depth for the
  // recursive walks (a deque keeps them in place as it grows), single ones for
  // the rest.
  template <class T>
  T& scratch(std::deque<T>& perDepth) {
    while (perDepth.size() <= static_cast<std::size_t>(depth_)) perDepth.emplace_back();
    return perDepth[depth_];
  }
  int depth_ = 0;
  std::deque<std::vector<Entry>> entryScratch_;
  std::deque<std::vector<int>> clusterScratch_;
  std::vector<int> sources_;
  std::vector<Entry*> sortable_, unsortable_;
  std::vector<std::vector<int>> unaligned_;
  CrossingScratch crossScratch_;
};

}  // namespace

void orderLayers(LGraph& g) { Orderer(g).run(); }

}  // namespace orvo::layout
