// The drawing's frame: the layered result is turned to the diagram's direction,
// cluster frames are fitted around their members, and the whole drawing is moved
// so that its extent starts at the margins.
#include <algorithm>
#include <limits>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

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
};

}  // namespace

// Layers always run top to bottom while coordinates are assigned; a sideways
// drawing exchanges each node's width and height for that time.
void turnSizesToLayers(LGraph& g) {
  if (sideways(g))
    for (Node& n : g.nodes) std::swap(n.width, n.height);
}

void applyDirection(LGraph& g) {
  turnSizesToLayers(g);  // back to the node's own size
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
}

// Cluster frames: the extent of their border nodes, grown where needed to hold
// every member box with the paddings around it. Inner clusters come first.
void fitClusterFrames(LGraph& g) {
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
}

// The extent covers boxes, frames, label boxes and every routing point.
void translateToMargins(LGraph& g) {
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
}

}  // namespace orvo::layout
