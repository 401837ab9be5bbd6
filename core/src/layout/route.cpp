// Edge routes in the top-to-bottom frame: self-loop label boxes go beside their
// node after ordering, long edges run through their dummy chain, self-loops bend
// out to their box and back (the ends are clipped to the shapes at the very end).
#include "layout/layout_graph.h"

namespace orvo::layout {

void insertSelfLoops(LGraph& g) {
  for (auto& layer : g.layers) {
    bool any = false;
    std::vector<int> withLoops;
    for (int v : layer) {
      withLoops.push_back(v);
      const int e = g.nodes[v].kind == NodeKind::Element ? g.nodes[v].selfLoop : -1;
      if (e < 0) continue;
      const int d = g.addNode(NodeKind::SelfLoop, g.nodes[v].parent, g.nodes[v].rank);
      g.nodes[d].edge = e;
      g.nodes[d].width = g.edges[e].labelWidth;
      g.nodes[d].height = g.edges[e].labelHeight;
      withLoops.push_back(d);
      any = true;
    }
    if (!any) continue;
    layer = std::move(withLoops);
    for (std::size_t k = 0; k < layer.size(); ++k) g.nodes[layer[k]].order = static_cast<int>(k);
  }
  g.preds.resize(g.nodes.size());
  g.succs.resize(g.nodes.size());
}

void routeEdges(LGraph& g) {
  for (Edge& e : g.edges) {
    e.points.clear();
    if (e.source == e.target) continue;
    for (int d : e.chain) {
      e.points.push_back({g.nodes[d].x, g.nodes[d].y});
      if (g.nodes[d].kind == NodeKind::EdgeLabel) e.label = {g.nodes[d].x, g.nodes[d].y};
    }
  }
  // A self-loop leaves the right side of its node above the middle, bends round
  // its label box and comes back below the middle.
  for (const Node& loop : g.nodes) {
    if (loop.kind != NodeKind::SelfLoop) continue;
    Edge& e = g.edges[loop.edge];
    const Node& n = g.nodes[e.source];
    const double x = n.x + n.width / 2, y = n.y;
    const double dx = loop.x - x, dy = n.height / 2;
    e.points = {{x + 2 * dx / 3, y - dy},
                {x + 5 * dx / 6, y - dy},
                {x + dx, y},
                {x + 5 * dx / 6, y + dy},
                {x + 2 * dx / 3, y + dy}};
    e.label = {loop.x, loop.y};
  }
}

}  // namespace orvo::layout
