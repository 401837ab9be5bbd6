// Layer assignment on the nesting graph: every cluster gets a top and a bottom
// border node with edges to and from its members, so members rank strictly
// between them; a virtual root ties everything into one connected graph. Ranks
// come from longest path, tightened by growing a feasible tight spanning tree
// and then shortened by network simplex swaps.
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <queue>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

// The swaps may take this many steps, counting a pass over the graph per swap (a
// swap usually costs far less).
constexpr long long kSimplexBudget = 20'000'000;

// Negative tree edges looked at before one of them leaves the tree.
constexpr int kLeaveCandidates = 30;

struct RankEdge {
  int v;
  int w;
  int minlen;
  long long weight;
};

// Ranks every sink 0 and every other node as high as its out-edges allow.
void longestPath(int nodeCount, const std::vector<RankEdge>& edges, std::vector<int>& rank) {
  std::vector<std::vector<int>> out(nodeCount);
  std::vector<int> indeg(nodeCount, 0);
  for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
    out[edges[e].v].push_back(e);
    ++indeg[edges[e].w];
  }
  std::vector<int> topo;
  topo.reserve(nodeCount);
  for (int v = 0; v < nodeCount; ++v)
    if (indeg[v] == 0) topo.push_back(v);
  for (std::size_t i = 0; i < topo.size(); ++i)
    for (int e : out[topo[i]])
      if (--indeg[edges[e].w] == 0) topo.push_back(edges[e].w);
  if (static_cast<int>(topo.size()) != nodeCount)
    throw LayoutError("The layout graph still has a cycle after cycle removal");
  for (auto it = topo.rbegin(); it != topo.rend(); ++it) {
    int r = std::numeric_limits<int>::max();
    for (int e : out[*it]) r = std::min(r, rank[edges[e].w] - edges[e].minlen);
    rank[*it] = r == std::numeric_limits<int>::max() ? 0 : r;
  }
}

// Grows a tree of tight edges from `start`; whenever it cannot grow, shifts the
// whole tree by the smallest slack of an edge leaving it. Tree ranks are kept
// relative to a running shift so that a shift costs nothing.
std::vector<char> feasibleTightTree(int nodeCount, int start, const std::vector<RankEdge>& edges,
                                    std::vector<int>& rank) {
  std::vector<std::vector<int>> incident(nodeCount);
  for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
    incident[edges[e].v].push_back(e);
    incident[edges[e].w].push_back(e);
  }
  std::vector<char> inTree(nodeCount, 0);
  std::vector<long long> stored(nodeCount, 0);
  long long shift = 0;
  using Item = std::pair<long long, int>;  // key, edge
  // Edges whose tail is in the tree: slack = key - shift. Head in the tree: key + shift.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> tailIn, headIn;

  auto join = [&](int v) {
    inTree[v] = 1;
    stored[v] = rank[v] - shift;
    for (int e : incident[v]) {
      const RankEdge& re = edges[e];
      if (re.v == v && !inTree[re.w])
        tailIn.push({rank[re.w] - stored[v] - re.minlen, e});
      else if (re.w == v && !inTree[re.v])
        headIn.push({stored[v] - rank[re.v] - re.minlen, e});
    }
  };
  std::vector<char> treeEdge(edges.size(), 0);
  join(start);
  int treeSize = 1;
  while (treeSize < nodeCount) {
    while (!tailIn.empty() && inTree[edges[tailIn.top().second].w]) tailIn.pop();
    while (!headIn.empty() && inTree[edges[headIn.top().second].v]) headIn.pop();
    if (tailIn.empty() && headIn.empty()) break;  // disconnected rest: cannot happen with a root
    const long long tailSlack =
        tailIn.empty() ? std::numeric_limits<long long>::max() : tailIn.top().first - shift;
    const long long headSlack =
        headIn.empty() ? std::numeric_limits<long long>::max() : headIn.top().first + shift;
    int newcomer;
    if (tailSlack <= headSlack) {
      shift += tailSlack;  // move the tree down onto the edge's head
      newcomer = edges[tailIn.top().second].w;
      treeEdge[tailIn.top().second] = 1;
    } else {
      shift -= headSlack;  // move the tree up onto the edge's tail
      newcomer = edges[headIn.top().second].v;
      treeEdge[headIn.top().second] = 1;
    }
    join(newcomer);
    ++treeSize;
  }
  for (int v = 0; v < nodeCount; ++v)
    if (inTree[v]) rank[v] = static_cast<int>(stored[v] + shift);
  return treeEdge;
}

// Network simplex (Gansner, Koutsofios, North and Vo) from a feasible tight tree:
// while a tree edge has a negative cut value, swap it for the non-tree edge of
// least slack that reconnects the two halves. Each swap shortens the weighted
// edge length. A swap updates only what it changes, as the authors describe: the
// ranks of the half that moves, the cut values on the cycle the entering edge
// closes, and the postorder numbers below that cycle's top. The number of swaps
// is capped so that huge graphs stay quick; stopping early still leaves a valid
// ranking.
class NetworkSimplex {
 public:
  NetworkSimplex(int nodeCount, int root, const std::vector<RankEdge>& edges,
                 std::vector<char> tree, std::vector<int>& rank)
      : root_(root),
        edges_(edges),
        tree_(std::move(tree)),
        rank_(rank),
        incident_(nodeCount),
        treeIncident_(nodeCount),
        parentEdge_(nodeCount, -1),
        low_(nodeCount, 0),
        lim_(nodeCount, 0),
        byLim_(nodeCount + 1, -1),
        cut_(edges.size(), 0) {
    for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
      incident_[edges[e].v].push_back(e);
      incident_[edges[e].w].push_back(e);
      if (tree_[e]) {
        treeIncident_[edges[e].v].push_back(e);
        treeIncident_[edges[e].w].push_back(e);
      }
    }
  }

  void run(int maxSwaps) {
    numberSubtree(root_, -1, 1);
    initCutValues();
    for (int swaps = 0; swaps < maxSwaps; ++swaps) {
      const int leave = leaveEdge();
      if (leave < 0) break;
      const int enter = enterEdge(leave);
      if (enter < 0) break;
      exchange(leave, enter);
    }
  }

 private:
  int other(int e, int v) const { return edges_[e].v == v ? edges_[e].w : edges_[e].v; }
  int slack(int e) const { return rank_[edges_[e].w] - rank_[edges_[e].v] - edges_[e].minlen; }
  bool descendant(int v, int of) const { return low_[of] <= lim_[v] && lim_[v] <= lim_[of]; }
  // The end of tree edge e further from the root.
  int lower(int e) const {
    return lim_[edges_[e].v] < lim_[edges_[e].w] ? edges_[e].v : edges_[e].w;
  }

  // Postorder numbers of the tree below `top` (reached through `parentEdge`),
  // starting at `first`: lim of a node, low the smallest lim in its subtree.
  void numberSubtree(int top, int parentEdge, int first) {
    std::vector<std::pair<int, std::size_t>>& stack = stack_;  // node, next incident index
    stack.clear();
    int nextLim = first;
    parentEdge_[top] = parentEdge;
    low_[top] = nextLim;
    stack.push_back({top, 0});
    while (!stack.empty()) {
      auto& [v, next] = stack.back();
      bool descended = false;
      while (next < treeIncident_[v].size()) {
        const int e = treeIncident_[v][next++];
        if (e == parentEdge_[v]) continue;
        const int w = other(e, v);
        parentEdge_[w] = e;
        low_[w] = nextLim;
        stack.push_back({w, 0});
        descended = true;
        break;
      }
      if (descended) continue;
      byLim_[nextLim] = v;
      lim_[v] = nextLim++;
      stack.pop_back();
    }
  }

  // Cut values bottom-up (in postorder): each from the node's own edges and its
  // children's cut values.
  void initCutValues() {
    for (int l = 1; l <= lim_[root_]; ++l) {
      const int child = byLim_[l];
      const int treeEdge = parentEdge_[child];
      if (treeEdge < 0) continue;
      const bool childIsTail = edges_[treeEdge].v == child;
      long long value = edges_[treeEdge].weight;
      for (int e : incident_[child]) {
        if (e == treeEdge) continue;
        const bool isOut = edges_[e].v == child;
        const bool pointsToHead = isOut == childIsTail;
        value += pointsToHead ? edges_[e].weight : -edges_[e].weight;
        if (tree_[e]) value += pointsToHead ? -cut_[e] : cut_[e];
      }
      cut_[treeEdge] = value;
    }
  }

  // A tree edge with a negative cut value: of the first kLeaveCandidates found,
  // searching round from where the last search stopped, the most negative one
  // (which tends to need fewer swaps in all).
  int leaveEdge() {
    const int count = static_cast<int>(edges_.size());
    int best = -1, found = 0;
    for (int k = 0; k < count && found < kLeaveCandidates; ++k) {
      const int e = (searchFrom_ + k) % count;
      if (!tree_[e] || cut_[e] >= 0) continue;
      ++found;
      if (best < 0 || cut_[e] < cut_[best]) best = e;
    }
    if (best >= 0) searchFrom_ = best;
    return best;
  }

  // The non-tree edge of least slack (the first such edge on ties) that crosses
  // from the leaving edge's head half to its tail half. Only edges at the nodes
  // of the smaller half need a look.
  int enterEdge(int leave) const {
    const int v = edges_[leave].v, w = edges_[leave].w;
    const int below = lim_[v] < lim_[w] ? v : w;
    // The wanted edge leaves the half below when that half holds the head of `leave`.
    const bool outOfBelow = below == w;
    int best = -1, bestSlack = std::numeric_limits<int>::max();
    auto consider = [&](int e) {
      if (outOfBelow != descendant(edges_[e].v, below) ||
          outOfBelow == descendant(edges_[e].w, below))
        return;
      const int s = slack(e);
      if (s < bestSlack || (s == bestSlack && e < best)) bestSlack = s, best = e;
    };
    const int size = lim_[below] - low_[below] + 1;
    if (2 * size <= lim_[root_]) {
      for (int l = low_[below]; l <= lim_[below]; ++l)
        for (int e : incident_[byLim_[l]]) consider(e);
    } else {
      for (int l = 1; l <= lim_[root_]; ++l) {
        if (l == low_[below]) l = lim_[below] + 1;
        if (l > lim_[root_]) break;
        for (int e : incident_[byLim_[l]]) consider(e);
      }
    }
    return best;
  }

  // Walks from v up to the lowest node whose subtree holds w, adding the leaving
  // edge's cut value to the tree edges on the way when they point along the
  // walk's direction (`along`) and subtracting it otherwise; returns that node.
  int updateCutsUpTo(int v, int w, long long cutValue, bool along) {
    while (!descendant(w, v)) {
      const int e = parentEdge_[v];
      const bool forward = (edges_[e].v == v) == along;
      cut_[e] += forward ? cutValue : -cutValue;
      v = other(e, v);
    }
    return v;
  }

  void exchange(int leave, int enter) {
    // The half below the leaving edge moves to make the entering edge tight.
    const int below = lower(leave);
    const int delta = slack(enter);
    if (delta != 0) {
      const bool enterLeavesBelow = descendant(edges_[enter].v, below);
      const int shift = enterLeavesBelow ? delta : -delta;
      for (int l = low_[below]; l <= lim_[below]; ++l) rank_[byLim_[l]] += shift;
    }
    const long long cutValue = cut_[leave];
    const int top = updateCutsUpTo(edges_[enter].v, edges_[enter].w, cutValue, true);
    updateCutsUpTo(edges_[enter].w, edges_[enter].v, cutValue, false);
    cut_[enter] = -cutValue;
    cut_[leave] = 0;
    tree_[leave] = 0;
    tree_[enter] = 1;
    for (int end : {edges_[leave].v, edges_[leave].w}) {
      std::vector<int>& list = treeIncident_[end];
      list.erase(std::find(list.begin(), list.end(), leave));
    }
    treeIncident_[edges_[enter].v].push_back(enter);
    treeIncident_[edges_[enter].w].push_back(enter);
    numberSubtree(top, parentEdge_[top], low_[top]);
  }

  int root_;
  const std::vector<RankEdge>& edges_;
  std::vector<char> tree_;
  std::vector<int>& rank_;
  std::vector<std::vector<int>> incident_, treeIncident_;  // all edges, tree edges
  std::vector<int> parentEdge_, low_, lim_, byLim_;
  std::vector<long long> cut_;
  std::vector<std::pair<int, std::size_t>> stack_;
  int searchFrom_ = 0;
};

// Each edge's label box needs a rank strictly between its ends. A rank of its own
// for every label would add a layer per distinct label position and lengthen every
// long edge crossing it, so a label takes the occupied rank nearest its edge's
// middle; only an edge without a fitting occupied rank between its ends opens a
// label rank, the free rank nearest its middle, which later edges share. A rank
// fits unless it holds the top or bottom border of the cluster the label would lie
// in: the box would straddle that frame's line. `occupied` marks the ranks (offset
// by minRank) that hold a node and gains the label ranks.
void placeLabels(LGraph& g, const std::vector<int>& rank, int minRank, std::vector<int>& occupied) {
  auto rankOf = [&](int v) { return rank[v] - minRank; };
  // The occupied rank inside (lo, hi) nearest mid that fits, or -1.
  auto nearestFit = [&](int lo, int hi, int mid, const ClusterPath& path) {
    auto fits = [&](int r) {
      const int c = clusterAtRank(g, path, r, rankOf);
      if (c < 0) return true;
      const Cluster& cl = g.clusters[g.nodes[c].cluster];
      return rankOf(cl.top) != r && rankOf(cl.bottom) != r;
    };
    for (int d = 0; mid - d > lo || mid + d < hi; ++d) {
      if (mid - d > lo && occupied[mid - d] && fits(mid - d)) return mid - d;
      if (d > 0 && mid + d < hi && occupied[mid + d] && fits(mid + d)) return mid + d;
    }
    return -1;
  };
  // Edges without a fitting occupied rank open label ranks first, so that the
  // others can share them.
  std::vector<int> later;
  for (int k = 0; k < static_cast<int>(g.edges.size()); ++k) {
    Edge& e = g.edges[k];
    if (e.source == e.target) continue;
    const int lo = rankOf(e.from), hi = rankOf(e.to), mid = lo + (hi - lo) / 2;
    const ClusterPath path = clusterPath(g, e.from, e.to);
    if (nearestFit(lo, hi, mid, path) >= 0) {
      later.push_back(k);
      continue;
    }
    int r = mid;
    for (int d = 1; occupied[r] && d < hi - lo; ++d) {
      if (mid - d > lo && !occupied[mid - d])
        r = mid - d;
      else if (mid + d < hi && !occupied[mid + d])
        r = mid + d;
    }
    occupied[r] = 1;
    e.labelRank = r + minRank;
  }
  for (int k : later) {
    Edge& e = g.edges[k];
    const int lo = rankOf(e.from), hi = rankOf(e.to), mid = lo + (hi - lo) / 2;
    e.labelRank = nearestFit(lo, hi, mid, clusterPath(g, e.from, e.to)) + minRank;
  }
}

}  // namespace

void assignRanks(LGraph& g) {
  const int n = g.inputNodes;
  std::vector<std::vector<int>> children(n);
  for (int v = 0; v < n; ++v)
    if (g.nodes[v].parent >= 0) children[g.nodes[v].parent].push_back(v);

  // Depth in the cluster tree (top level 1), in an order where parents come first.
  std::vector<int> depth(n, 0), topDown;
  for (int v = 0; v < n; ++v)
    if (g.nodes[v].parent < 0) topDown.push_back(v);
  for (std::size_t i = 0; i < topDown.size(); ++i) {
    const int v = topDown[i];
    depth[v] = g.nodes[v].parent < 0 ? 1 : depth[g.nodes[v].parent] + 1;
    for (int c : children[v]) topDown.push_back(c);
  }
  int maxDepth = 1;
  for (int v = 0; v < n; ++v) maxDepth = std::max(maxDepth, depth[v]);
  const int height = maxDepth - 1;
  // Stretch edges so nested cluster borders find ranks of their own between nodes.
  const int factor = 2 * height + 1;

  for (int v : topDown) {
    if (children[v].empty()) continue;
    Cluster c;
    c.node = v;
    c.top = g.addNode(NodeKind::BorderTop, v, 0);
    c.bottom = g.addNode(NodeKind::BorderBottom, v, 0);
    g.nodes[v].kind = NodeKind::Cluster;
    g.nodes[v].cluster = static_cast<int>(g.clusters.size());
    g.clusters.push_back(c);
  }
  const int root = static_cast<int>(g.nodes.size());
  const int rankNodes = root + 1;

  // A relationship to a boundary with members runs to its frame: in the layers it
  // ends on the frame's top border when it points into the boundary and starts on
  // its bottom border when it leaves it (cycle removal keeps each such edge on one
  // side of the boundary's members).
  for (Edge& e : g.edges) {
    if (e.source == e.target) continue;
    if (g.nodes[e.from].kind == NodeKind::Cluster)
      e.from = g.clusters[g.nodes[e.from].cluster].bottom;
    if (g.nodes[e.to].kind == NodeKind::Cluster) e.to = g.clusters[g.nodes[e.to].cluster].top;
  }

  std::vector<RankEdge> edges;
  for (Edge& e : g.edges) {
    if (e.source == e.target) continue;
    edges.push_back({e.from, e.to, e.minlen * factor, 1});
  }
  // Nesting edges outweigh all real edges together, which keeps clusters compact.
  const long long nestingWeight = static_cast<long long>(edges.size()) + 1;
  auto topOf = [&](int v) {
    return g.nodes[v].kind == NodeKind::Cluster ? g.clusters[g.nodes[v].cluster].top : v;
  };
  auto bottomOf = [&](int v) {
    return g.nodes[v].kind == NodeKind::Cluster ? g.clusters[g.nodes[v].cluster].bottom : v;
  };
  for (int v : topDown) {
    if (children[v].empty()) {
      if (g.nodes[v].parent < 0) edges.push_back({root, v, factor, 0});
      continue;
    }
    const Cluster& c = g.clusters[g.nodes[v].cluster];
    for (int child : children[v]) {
      const int childTop = topOf(child), childBottom = bottomOf(child);
      const int minlen = childTop != childBottom ? 1 : height - depth[v] + 1;
      const long long weight = childTop != childBottom ? nestingWeight : 2 * nestingWeight;
      edges.push_back({c.top, childTop, minlen, weight});
      edges.push_back({childBottom, c.bottom, minlen, weight});
    }
    if (g.nodes[v].parent < 0) edges.push_back({root, c.top, height + depth[v], 0});
  }

  // Cluster nodes themselves take no rank; give them no edges so they stay isolated.
  std::vector<int> rank(rankNodes, 0);
  // Parallel edges merge into one: weights add up, the longest minimum length wins.
  {
    std::map<std::pair<int, int>, std::size_t> seen;
    std::vector<RankEdge> simple;
    for (const RankEdge& e : edges) {
      auto [it, added] = seen.emplace(std::make_pair(e.v, e.w), simple.size());
      if (added) {
        simple.push_back(e);
      } else {
        simple[it->second].minlen = std::max(simple[it->second].minlen, e.minlen);
        simple[it->second].weight += e.weight;
      }
    }
    edges = std::move(simple);
  }
  longestPath(rankNodes, edges, rank);
  std::vector<char> tree = feasibleTightTree(rankNodes, root, edges, rank);
  const long long swaps = kSimplexBudget / (rankNodes + static_cast<long long>(edges.size()));
  NetworkSimplex(rankNodes, root, edges, std::move(tree), rank)
      .run(static_cast<int>(std::max(50LL, swaps)));

  // Ranks that hold a node; every other rank is dropped unless a label needs it.
  int minRank = std::numeric_limits<int>::max(), maxRank = std::numeric_limits<int>::min();
  for (int v = 0; v < root; ++v) {
    if (g.nodes[v].kind == NodeKind::Cluster) continue;
    minRank = std::min(minRank, rank[v]);
    maxRank = std::max(maxRank, rank[v]);
  }
  if (minRank > maxRank) return;  // no nodes
  std::vector<int> compact(maxRank - minRank + 1, 0);
  for (int v = 0; v < root; ++v)
    if (g.nodes[v].kind != NodeKind::Cluster) compact[rank[v] - minRank] = 1;
  placeLabels(g, rank, minRank, compact);
  int next = 0;
  for (int& slot : compact) slot = slot ? next++ : -1;
  for (int v = 0; v < root; ++v)
    if (g.nodes[v].kind != NodeKind::Cluster) g.nodes[v].rank = compact[rank[v] - minRank];
  for (Edge& e : g.edges)
    if (e.source != e.target) e.labelRank = compact[e.labelRank - minRank];
  for (Cluster& c : g.clusters) {
    c.minRank = g.nodes[c.top].rank;
    c.maxRank = g.nodes[c.bottom].rank;
  }
}

}  // namespace orvo::layout
