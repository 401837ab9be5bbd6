// Cycle removal with the greedy feedback-arc-set heuristic of Eades, Lin and
// Smyth: peel sinks and sources, otherwise take the node with the largest
// out-degree minus in-degree; its remaining incoming edges are reversed.
#include <algorithm>

#include "layout/layout_graph.h"

namespace orvo::layout {

// Sets from, to and reversed on each edge so that the layering sees no cycle; source and target
// stay as given. Edge ends must be input nodes, since the lists here are sized by inputNodes.
void removeCycles(LGraph& g) {
  const int n = g.inputNodes;
  std::vector<std::vector<int>> in(n), out(n);
  std::vector<int> inDeg(n, 0), outDeg(n, 0);
  for (int e = 0; e < static_cast<int>(g.edges.size()); ++e) {
    const Edge& edge = g.edges[e];
    // A self-loop would keep its node from ever becoming a sink or source. Left out here, it ends
    // with reversed false and from equal to to.
    if (edge.source == edge.target) continue;
    out[edge.source].push_back(e);
    in[edge.target].push_back(e);
    ++outDeg[edge.source];
    ++inDeg[edge.target];
  }
  int maxIn = 0, maxOut = 0;
  for (int v = 0; v < n; ++v) {
    maxIn = std::max(maxIn, inDeg[v]);
    maxOut = std::max(maxOut, outDeg[v]);
  }
  // Bucket 0 holds sinks, the last bucket sources, the others out - in.
  const int bucketCount = maxIn + maxOut + 3;
  // Shifts out - in clear of both end buckets. With maxIn 2 and maxOut 3 there are 8 buckets and
  // zero is 3, so mixed nodes fall in 2 to 5, sinks in 0 and sources in 7.
  const int zero = maxIn + 1;
  std::vector<int> head(bucketCount, -1), next(n, -1), prev(n, -1), bucketOf(n, -1);
  std::vector<char> removed(n, 0);

  auto bucketFor = [&](int v) {
    if (outDeg[v] == 0) return 0;
    if (inDeg[v] == 0) return bucketCount - 1;
    return outDeg[v] - inDeg[v] + zero;
  };
  auto unlink = [&](int v) {
    const int b = bucketOf[v];
    if (prev[v] >= 0)
      next[prev[v]] = next[v];
    else
      head[b] = next[v];
    if (next[v] >= 0) prev[next[v]] = prev[v];
    bucketOf[v] = -1;
  };
  // Call after the degrees have changed; bucketOf remembers the bucket, so unlink still finds it.
  auto link = [&](int v) {
    const int b = bucketFor(v);
    prev[v] = -1;
    next[v] = head[b];
    if (head[b] >= 0) prev[head[b]] = v;
    head[b] = v;
    bucketOf[v] = b;
  };
  // Linking pushes to the front, so going downwards starts each bucket with its lowest id.
  for (int v = n - 1; v >= 0; --v) link(v);

  std::vector<char> reverse(g.edges.size(), 0);
  // With collect set, v is placed before all nodes still left, so edges coming from them must
  // turn. In a cycle 0 -> 1 -> 2 -> 0, node 0 is taken first and only 2 -> 0 is reversed.
  auto take = [&](int v, bool collect) {
    unlink(v);
    removed[v] = 1;
    for (int e : in[v]) {
      const int u = g.edges[e].source;
      if (removed[u]) continue;
      if (collect) reverse[e] = 1;
      unlink(u);
      --outDeg[u];
      link(u);
    }
    for (int e : out[v]) {
      const int w = g.edges[e].target;
      if (removed[w]) continue;
      unlink(w);
      --inDeg[w];
      link(w);
    }
  };

  int remaining = n;
  while (remaining > 0) {
    while (head[0] >= 0) take(head[0], false), --remaining;
    while (head[bucketCount - 1] >= 0) take(head[bucketCount - 1], false), --remaining;
    if (remaining == 0) break;
    // Each node left has edges both in and out, so the highest filled bucket holds the largest out
    // - in.
    for (int b = bucketCount - 2; b > 0; --b) {
      if (head[b] >= 0) {
        take(head[b], true);
        --remaining;
        break;
      }
    }
  }

  for (std::size_t e = 0; e < g.edges.size(); ++e) {
    Edge& edge = g.edges[e];
    edge.reversed = reverse[e] != 0;
    edge.from = edge.reversed ? edge.target : edge.source;
    edge.to = edge.reversed ? edge.source : edge.target;
  }
}

}  // namespace orvo::layout
