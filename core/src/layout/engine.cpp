// The layout pipeline: label space, self-loops aside, cycle removal, nesting
// graph and ranks, dummy chains and cluster borders, ordering, coordinates,
// then direction, frames, translation to the margins and border end points.
#include <algorithm>
#include <cmath>
#include <limits>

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

// A self-loop's label box goes right behind its node in the node's layer.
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

struct Box {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();
  void add(double x, double y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  void add(double cx, double cy, double w, double h) {
    add(cx - w / 2, cy - h / 2);
    add(cx + w / 2, cy + h / 2);
  }
  bool empty() const { return minX > maxX; }
};

}  // namespace

void runLayout(LGraph& g) {
  if (g.nodes.empty()) {
    g.width = g.height = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  // Every edge crosses an extra middle layer that holds its label box.
  g.ranksep /= 2;
  for (int e = 0; e < static_cast<int>(g.edges.size()); ++e) {
    Edge& edge = g.edges[e];
    edge.minlen = 2;
    if (edge.source == edge.target) g.nodes[edge.source].selfLoop = e;
  }

  removeCycles(g);
  assignRanks(g);
  buildLayeredGraph(g);
  orderLayers(g);
  insertSelfLoops(g);

  const bool sideways = g.rankdir == Direction::LR || g.rankdir == Direction::RL;
  if (sideways)
    for (Node& n : g.nodes) std::swap(n.width, n.height);
  assignCoordinates(g);

  // Edge routes in the top-to-bottom frame.
  for (Edge& e : g.edges) {
    e.points.clear();
    if (e.source == e.target) continue;
    for (int d : e.chain) {
      e.points.push_back({g.nodes[d].x, g.nodes[d].y});
      if (g.nodes[d].kind == NodeKind::EdgeLabel) e.label = {g.nodes[d].x, g.nodes[d].y};
    }
  }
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

  // Apply the direction.
  if (sideways)
    for (Node& n : g.nodes) std::swap(n.width, n.height);
  auto transform = [&](Point& p) {
    switch (g.rankdir) {
      case Direction::TB:
        break;
      case Direction::BT:
        p.y = -p.y;
        break;
      case Direction::LR:
        std::swap(p.x, p.y);
        break;
      case Direction::RL:
        p = {-p.y, p.x};
        break;
    }
  };
  for (Node& n : g.nodes) {
    Point p{n.x, n.y};
    transform(p);
    n.x = p.x, n.y = p.y;
  }
  for (Edge& e : g.edges) {
    for (Point& p : e.points) transform(p);
    transform(e.label);
    if (e.reversed) std::reverse(e.points.begin(), e.points.end());
  }

  // Cluster frames: the extent of their border nodes, grown where needed to hold
  // every member box with the paddings around it. Inner clusters come first.
  for (auto it = g.clusters.rbegin(); it != g.clusters.rend(); ++it) {
    Box frame;
    auto addBorder = [&](int v) { frame.add(g.nodes[v].x, g.nodes[v].y); };
    addBorder(it->top);
    addBorder(it->bottom);
    for (int v : it->left) addBorder(v);
    for (int v : it->right) addBorder(v);
    for (int v = 0; v < g.inputNodes; ++v) {
      const Node& m = g.nodes[v];
      if (m.parent != it->node) continue;
      frame.add(m.x - m.width / 2 - metrics::kClusterPaddingSide,
                m.y - m.height / 2 - metrics::kClusterPaddingTop);
      frame.add(m.x + m.width / 2 + metrics::kClusterPaddingSide,
                m.y + m.height / 2 + metrics::kClusterPaddingBottom);
    }
    Node& c = g.nodes[it->node];
    c.width = frame.maxX - frame.minX;
    c.height = frame.maxY - frame.minY;
    c.x = frame.minX + c.width / 2;
    c.y = frame.minY + c.height / 2;
  }

  // Shift the drawing to the margins; the extent covers boxes, frames, label
  // boxes and every routing point.
  Box extent;
  for (int v = 0; v < g.inputNodes; ++v) {
    const Node& n = g.nodes[v];
    extent.add(n.x, n.y, n.width, n.height);
  }
  for (const Edge& e : g.edges) {
    for (const Point& p : e.points) extent.add(p.x, p.y);
    extent.add(e.label.x, e.label.y, e.labelWidth, e.labelHeight);
  }
  const double shiftX = g.marginx - extent.minX, shiftY = g.marginy - extent.minY;
  for (Node& n : g.nodes) n.x += shiftX, n.y += shiftY;
  for (Edge& e : g.edges) {
    for (Point& p : e.points) p.x += shiftX, p.y += shiftY;
    e.label.x += shiftX, e.label.y += shiftY;
  }
  g.width = extent.maxX - extent.minX + 2 * g.marginx;
  g.height = extent.maxY - extent.minY + 2 * g.marginy;

  for (Edge& e : g.edges) {
    const Point first = intersectRect(g.nodes[e.source], e.points.front());
    const Point last = intersectRect(g.nodes[e.target], e.points.back());
    e.points.insert(e.points.begin(), first);
    e.points.push_back(last);
  }
}

}  // namespace orvo::layout
