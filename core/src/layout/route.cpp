// Edge routes in the top-to-bottom frame: self-loop label boxes go beside their
// node after ordering, long edges run through their dummy chain, self-loops bend
// out to their box and back; at the very end each route is clipped to the
// borders of its end nodes.
#include <cmath>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

// Where the line from the centre of `n` towards `p` leaves the box of `n`.
Point intersectRect(const Node& n, Point p) {
  const double dx = p.x - n.x, dy = p.y - n.y;
  const double w = n.width / 2, h = n.height / 2;
  // A point node (an empty boundary) is its own border.
  if ((dx == 0 && dy == 0) || (w == 0 && h == 0)) return {n.x, n.y};
  double sx, sy;
  if (dx == 0 || std::abs(dy) * w > std::abs(dx) * h) {
    sy = dy < 0 ? -h : h;
    sx = sy * dx / dy;
  } else {
    sx = dx < 0 ? -w : w;
    sy = sx * dy / dx;
  }
  return {n.x + sx, n.y + sy};
}

}  // namespace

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

void clipEdgeEnds(LGraph& g) {
  for (Edge& e : g.edges) {
    const Point first = intersectRect(g.nodes[e.source], e.points.front());
    const Point last = intersectRect(g.nodes[e.target], e.points.back());
    e.points.insert(e.points.begin(), first);
    e.points.push_back(last);
  }
}

}  // namespace orvo::layout
