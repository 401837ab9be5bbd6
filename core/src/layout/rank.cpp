// Layer assignment on the nesting graph: every cluster gets a top and a bottom
// border node with edges to and from its members, so members rank strictly
// between them; a virtual root ties everything into one connected graph. Ranks
// come from longest path, tightened by growing a feasible tight spanning tree.
#include <algorithm>
#include <functional>
#include <limits>
#include <queue>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

struct RankEdge {
  int v;
  int w;
  int minlen;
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
void feasibleTightTree(int nodeCount, int start, const std::vector<RankEdge>& edges,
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
    } else {
      shift -= headSlack;  // move the tree up onto the edge's tail
      newcomer = edges[headIn.top().second].v;
    }
    join(newcomer);
    ++treeSize;
  }
  for (int v = 0; v < nodeCount; ++v)
    if (inTree[v]) rank[v] = static_cast<int>(stored[v] + shift);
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

  std::vector<RankEdge> edges;
  for (Edge& e : g.edges) {
    if (e.source == e.target) continue;
    edges.push_back({e.from, e.to, e.minlen * factor});
  }
  auto topOf = [&](int v) {
    return g.nodes[v].kind == NodeKind::Cluster ? g.clusters[g.nodes[v].cluster].top : v;
  };
  auto bottomOf = [&](int v) {
    return g.nodes[v].kind == NodeKind::Cluster ? g.clusters[g.nodes[v].cluster].bottom : v;
  };
  for (int v : topDown) {
    if (children[v].empty()) {
      if (g.nodes[v].parent < 0) edges.push_back({root, v, factor});
      continue;
    }
    const Cluster& c = g.clusters[g.nodes[v].cluster];
    for (int child : children[v]) {
      const int childTop = topOf(child), childBottom = bottomOf(child);
      const int minlen = childTop != childBottom ? 1 : height - depth[v] + 1;
      edges.push_back({c.top, childTop, minlen});
      edges.push_back({childBottom, c.bottom, minlen});
    }
    if (g.nodes[v].parent < 0) edges.push_back({root, c.top, height + depth[v]});
  }

  // Cluster nodes themselves take no rank; give them no edges so they stay isolated.
  std::vector<int> rank(rankNodes, 0);
  longestPath(rankNodes, edges, rank);
  feasibleTightTree(rankNodes, root, edges, rank);

  // Each edge's label sits on its middle rank; then drop every rank left empty.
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
  for (Edge& e : g.edges) {
    if (e.source == e.target) continue;
    e.labelRank = rank[e.from] + (rank[e.to] - rank[e.from]) / 2;
    compact[e.labelRank - minRank] = 1;
  }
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
