// Turns the ranked graph into a proper layered one: long edges become chains of
// dummy nodes (the one on the label rank carries the label box), each dummy is
// placed in the cluster its edge passes through at that rank, and every
// cluster gets a left and a right border node on each rank it spans.
#include <algorithm>

#include "layout/layout_graph.h"

namespace orvo::layout {

ClusterPath clusterPath(const LGraph& g, int v, int w) {
  std::vector<int> up, down;
  for (int p = g.nodes[v].parent; p >= 0; p = g.nodes[p].parent) up.push_back(p);
  for (int p = g.nodes[w].parent; p >= 0; p = g.nodes[p].parent) down.push_back(p);
  // Strip the shared ancestors from the top end.
  ClusterPath path;
  while (!up.empty() && !down.empty() && up.back() == down.back()) {
    path.lca = up.back();
    up.pop_back();
    down.pop_back();
  }
  path.clusters = std::move(up);
  path.clusters.push_back(path.lca);
  path.clusters.insert(path.clusters.end(), down.rbegin(), down.rend());
  return path;
}

void buildLayeredGraph(LGraph& g) {
  std::vector<std::pair<int, int>> links;  // (upper, lower) pairs of adjacent ranks
  auto rankOf = [&](int v) { return g.nodes[v].rank; };

  for (int e = 0; e < static_cast<int>(g.edges.size()); ++e) {
    Edge& edge = g.edges[e];
    if (edge.source == edge.target) continue;
    int prev = edge.from;
    for (int r = rankOf(edge.from) + 1; r < rankOf(edge.to); ++r) {
      const bool isLabel = r == edge.labelRank;
      const int d = g.addNode(isLabel ? NodeKind::EdgeLabel : NodeKind::EdgeDummy, -1, r);
      g.nodes[d].edge = e;
      if (isLabel) {
        g.nodes[d].width = edge.labelWidth;
        g.nodes[d].height = edge.labelHeight;
      }
      edge.chain.push_back(d);
      links.push_back({prev, d});
      prev = d;
    }
    links.push_back({prev, edge.to});

    // Dummies belong to the clusters whose rank span they lie in.
    const ClusterPath path = clusterPath(g, edge.from, edge.to);
    for (int d : edge.chain) g.nodes[d].parent = clusterAtRank(g, path, rankOf(d), rankOf);
  }

  for (Cluster& c : g.clusters) {
    for (int r = c.minRank; r <= c.maxRank; ++r) {
      const int l = g.addNode(NodeKind::BorderLeft, c.node, r);
      const int rt = g.addNode(NodeKind::BorderRight, c.node, r);
      if (!c.left.empty()) {
        links.push_back({c.left.back(), l});
        links.push_back({c.right.back(), rt});
      }
      c.left.push_back(l);
      c.right.push_back(rt);
    }
  }

  const std::size_t n = g.nodes.size();
  g.preds.assign(n, {});
  g.succs.assign(n, {});
  for (const auto& [u, v] : links) {
    g.succs[u].push_back(v);
    g.preds[v].push_back(u);
  }
}

}  // namespace orvo::layout
