// Edge routes in the top-to-bottom frame: self-loop label boxes go beside their node after
// ordering; every other edge is routed through the corridor its dummy chain leaves free, then
// pulled straight where nothing is in the way, and its bends are marked for rounding.
//
// The corridor: between two layers lies a band that holds no box; within a layer, a dummy
// has its neighbours at least half a gap away on either side. So an edge that crosses each
// layer straight down at its dummy and goes from dummy to dummy only within the bands
// between layers meets no box. Its ends are ports spread along the side of the shape that
// faces the edge (the bottom of the upper end, the top of the lower one), each where a line
// to the shape's centre would cross that side, with a short straight stub out of the shape
// (straightened away unless the edge would meet the side too flat). A boundary's label, at
// the left of its frame's top, is kept clear: the layer of the border that carries it
// reaches down over the label, and its dummies lie right of the label (see
// clearBoundaryLabels in engine.cpp).
//
// Pulling straight (string pulling in the corridor): a run of route points is replaced by a
// straight line where that line keeps a clearance from every box, label box and label and
// does not cut through a frame it neither starts nor ends in. The renderer draws an edge
// as quadratic curves through the midpoints between its points; a point placed a little
// before and after each bend (at most a third of each leg away) keeps that curve within a
// few units of the corner, so the drawn edge stays where the route was checked.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "layout/layout_graph.h"
#include "orvo/metrics.h"

namespace orvo::layout {

namespace m = metrics;

namespace {

constexpr double kStub = 10;     // straight run of an edge out of and into its shapes
constexpr double kPortGap = 16;  // between the ends of edges on one side of a shape
constexpr double kBend = 20;     // distance of the points around a bend from its corner
// An edge enters or leaves a shape straight from afar only this many units across per unit
// down; a flatter one takes its stub.
constexpr double kSteepest = 1.5;
constexpr double kClearance = 10;  // kept from boxes, label boxes and labels when straightened
// Route points one straight line may replace at the most: each try checks the layers the
// line crosses, so an edge through hundreds of layers would cost their square.
constexpr std::size_t kLongestPull = 16;

struct Rect {
  double left, top, right, bottom;
  Rect grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }
  bool holds(Point p) const { return left < p.x && p.x < right && top < p.y && p.y < bottom; }
};

// Whether the segment a..b meets the interior of r (slab clipping).
bool crosses(Point a, Point b, const Rect& r) {
  double t0 = 0, t1 = 1;
  const auto clip = [&](double p, double d, double lo, double hi) {
    if (d == 0) return lo < p && p < hi;
    double s = (lo - p) / d, e = (hi - p) / d;
    if (s > e) std::swap(s, e);
    t0 = std::max(t0, s);
    t1 = std::min(t1, e);
    return t0 < t1;
  };
  return clip(a.x, b.x - a.x, r.left, r.right) && clip(a.y, b.y - a.y, r.top, r.bottom);
}

// The side of the drawn shape that a side of the layered frame becomes.
enum class Side : unsigned char { Top, Bottom, Left, Right };

Side drawnSide(Direction d, bool layeredTop) {
  switch (d) {
    case Direction::TB:
      return layeredTop ? Side::Top : Side::Bottom;
    case Direction::BT:
      return layeredTop ? Side::Bottom : Side::Top;
    case Direction::LR:
      return layeredTop ? Side::Left : Side::Right;
    case Direction::RL:
      return layeredTop ? Side::Right : Side::Left;
  }
  return Side::Top;
}

class Router {
 public:
  explicit Router(LGraph& g) : g_(g) {
    measureLayers();
    collectFrames();
  }

  void run() {
    assignPorts();
    for (int e = 0; e < static_cast<int>(g_.edges.size()); ++e)
      if (g_.edges[e].source != g_.edges[e].target) route(e);
  }

 private:
  struct Frame {
    int node;  // the cluster node
    Rect box;
    Rect label;  // empty (right < left) where none is kept clear
  };

  // The layers' vertical extents: as tall as their tallest node, the layer of a label
  // border reaching over the label.
  void measureLayers() {
    top_.assign(g_.layers.size(), 0);
    bottom_.assign(g_.layers.size(), 0);
    widest_.assign(g_.layers.size(), 0);
    for (std::size_t r = 0; r < g_.layers.size(); ++r) {
      double height = 0, y = r > 0 ? bottom_[r - 1] : 0;
      for (int v : g_.layers[r]) {
        height = std::max(height, g_.nodes[v].height);
        widest_[r] = std::max(widest_[r], g_.nodes[v].width);
      }
      if (!g_.layers[r].empty()) y = g_.nodes[g_.layers[r].front()].y;
      top_[r] = y - height / 2;
      bottom_[r] = y + height / 2;
    }
    for (const Cluster& c : g_.clusters) {
      const int border = labelBorder(g_, c);
      if (border < 0) continue;
      const Node& b = g_.nodes[border];
      if (border == c.top)
        bottom_[b.rank] = std::max(bottom_[b.rank], b.y + m::kClusterPaddingTop);
      else
        top_[b.rank] = std::min(top_[b.rank], b.y - m::kClusterPaddingTop);
    }
  }

  // Frames in the layered frame: the extent of their border nodes.
  void collectFrames() {
    frameOf_.assign(g_.nodes.size(), -1);
    for (const Cluster& c : g_.clusters) {
      Frame f;
      f.node = c.node;
      f.box = {g_.nodes[c.left.front()].x, g_.nodes[c.top].y, g_.nodes[c.right.front()].x,
               g_.nodes[c.bottom].y};
      f.label = {0, 0, -1, -1};
      if (const int border = labelBorder(g_, c); border >= 0) {
        const double band = m::kClusterPaddingTop;
        const double y = g_.nodes[border].y;
        f.label = {f.box.left, border == c.top ? y : y - band,
                   std::min(f.box.right, f.box.left + labelWidth(c.node)),
                   border == c.top ? y + band : y};
      } else {
        // Sideways the label runs down the layered frame beside its left border: from its
        // top (LR) or up from its bottom (RL), which the drawing turns to the frame's left.
        const double length = std::min(f.box.bottom - f.box.top, labelWidth(c.node));
        const bool fromTop = g_.rankdir == Direction::LR;
        f.label = {f.box.left, fromTop ? f.box.top : f.box.bottom - length,
                   std::min(f.box.right, f.box.left + m::kClusterPaddingTop),
                   fromTop ? f.box.top + length : f.box.bottom};
      }
      frameOf_[c.node] = static_cast<int>(frames_.size());
      frames_.push_back(f);
    }
  }

  // The width a boundary's label takes (build.cpp gives a boundary node that width).
  double labelWidth(int v) const { return sideways(g_) ? g_.nodes[v].height : g_.nodes[v].width; }

  // The node whose shape an edge ends on: a border node stands for its cluster's frame.
  int shapeOf(int v) const { return isBorder(g_.nodes[v].kind) ? g_.nodes[v].parent : v; }

  Rect boxOf(int shape) const {
    if (frameOf_[shape] >= 0) return frames_[frameOf_[shape]].box;
    const Node& n = g_.nodes[shape];
    return {n.x - n.width / 2, n.y - n.height / 2, n.x + n.width / 2, n.y + n.height / 2};
  }

  // Where along a side of the shape (offsets from its left in the layered frame) an edge may
  // end so that a line straight into the side meets the drawn shape clear of its corners:
  // past a person's head on its sides, past a frame's label on its top.
  std::pair<double, double> portRange(int shape, bool layeredTop, double length) const {
    const Node& n = g_.nodes[shape];
    const Side side = drawnSide(g_.rankdir, layeredTop);
    const bool across = side == Side::Left || side == Side::Right;
    double lo = 8, hi = 8;
    if (n.kind == NodeKind::Cluster || n.outline == Outline::Frame) {
      lo = hi = 12;
      if (side == Side::Top) lo = std::max(lo, labelWidth(shape));
      if (side == Side::Left) lo = std::max(lo, m::kClusterPaddingTop + 8);
    } else if (n.outline == Outline::Person) {
      lo = hi = 10;
      if (across) lo = m::kPersonBodyTop + 10;
    } else if (n.outline == Outline::Database) {
      lo = hi = across ? m::kDatabaseRim + 4 : 4;
    }
    const double first = lo, last = std::max(0.0, length - hi);
    return {std::min(first, last), last};
  }

  // Where the line from the shape's centre toward the route's neighbouring point p crosses
  // the side it leaves by: the port the edge would have aimed at the centre.
  double aim(int shape, Point p) const {
    const Rect box = boxOf(shape);
    const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const double dy = std::abs(p.y - cy), half = (box.bottom - box.top) / 2;
    return dy <= half ? p.x : cx + (p.x - cx) * half / dy;
  }

  // Ports: the ends of the edges on one side of a shape, in the order of where the edges
  // come from, each as near where it would aim at the centre as the side and the gaps
  // between ports allow.
  void assignPorts() {
    struct Port {
      double approach;
      int edge;
      bool upper;
    };
    std::map<std::pair<int, bool>, std::vector<Port>> sides;  // (shape, layered top side)
    for (int e = 0; e < static_cast<int>(g_.edges.size()); ++e) {
      const Edge& edge = g_.edges[e];
      if (edge.source == edge.target) continue;
      const Node& first = g_.nodes[edge.chain.front()];
      const Node& last = g_.nodes[edge.chain.back()];
      const int upper = shapeOf(edge.from), lower = shapeOf(edge.to);
      sides[{upper, false}].push_back({aim(upper, {first.x, first.y}), e, true});
      sides[{lower, true}].push_back({aim(lower, {last.x, last.y}), e, false});
    }
    upperPort_.assign(g_.edges.size(), 0);
    lowerPort_.assign(g_.edges.size(), 0);
    for (auto& [key, ports] : sides) {
      std::sort(ports.begin(), ports.end(), [](const Port& a, const Port& b) {
        return a.approach != b.approach ? a.approach < b.approach : a.edge < b.edge;
      });
      const Rect box = boxOf(key.first);
      const auto [lo, hi] = portRange(key.first, key.second, box.right - box.left);
      const double from = box.left + lo, to = box.left + hi;
      const std::size_t n = ports.size();
      const double gap = n > 1 ? std::min(kPortGap, (to - from) / static_cast<double>(n - 1)) : 0;
      std::vector<double> xs(n);
      for (std::size_t k = 0; k < n; ++k) {
        xs[k] = std::clamp(ports[k].approach, from, to);
        if (k > 0) xs[k] = std::max(xs[k], xs[k - 1] + gap);
      }
      for (std::size_t k = n; k-- > 0;) xs[k] = std::min(xs[k], k + 1 < n ? xs[k + 1] - gap : to);
      for (std::size_t k = 0; k < n; ++k)
        (ports[k].upper ? upperPort_ : lowerPort_)[ports[k].edge] = xs[k];
    }
  }

  void route(int e) {
    Edge& edge = g_.edges[e];
    const int upper = shapeOf(edge.from), lower = shapeOf(edge.to);
    const Rect upperBox = boxOf(upper), lowerBox = boxOf(lower);
    const int upperRank = g_.nodes[edge.from].rank, lowerRank = g_.nodes[edge.to].rank;

    // The corridor's route, with the label centre marked.
    std::vector<Point> pts;
    std::vector<char> keep;
    const auto add = [&](Point p, bool fixed) {
      if (!pts.empty() && pts.back().x == p.x && pts.back().y == p.y) {
        keep.back() = keep.back() || fixed;
        return;
      }
      pts.push_back(p);
      keep.push_back(fixed);
    };
    const double pu = upperPort_[e], pl = lowerPort_[e];
    add({pu, upperBox.bottom}, true);
    add({pu, std::max(bottom_[upperRank], upperBox.bottom + kStub)}, false);
    for (int d : edge.chain) {
      const Node& n = g_.nodes[d];
      add({n.x, top_[n.rank]}, false);
      if (n.kind == NodeKind::EdgeLabel) {
        add({n.x, n.y}, true);
        edge.label = {n.x, n.y};
      }
      add({n.x, bottom_[n.rank]}, false);
    }
    add({pl, std::min(top_[lowerRank], lowerBox.top - kStub)}, false);
    add({pl, lowerBox.top}, true);

    // Pulled straight between the fixed points.
    std::vector<Point> taut{pts.front()};
    for (std::size_t i = 0; i + 1 < pts.size();) {
      std::size_t next = i + 1;
      while (!keep[next]) ++next;
      // The farthest point within reach that a clear line goes to (one from or to a shape's
      // side steep enough).
      const auto steep = [&](std::size_t j) {
        const Point a = pts[i], b = pts[j];
        return (i > 0 && j + 1 < pts.size()) ||
               std::abs(b.x - a.x) <= kSteepest * std::abs(b.y - a.y);
      };
      std::size_t j = std::min(next, i + kLongestPull);
      while (j > i + 1 && !(steep(j) && clear(pts[i], pts[j], e, upper, lower))) --j;
      taut.push_back(pts[j]);
      i = j;
    }

    // Points around each bend for the rounding.
    edge.points.clear();
    edge.points.push_back(taut.front());
    for (std::size_t i = 1; i + 1 < taut.size(); ++i) {
      const Point a = taut[i - 1], c = taut[i], b = taut[i + 1];
      const double in = std::hypot(c.x - a.x, c.y - a.y), out = std::hypot(b.x - c.x, b.y - c.y);
      const double cross = (c.x - a.x) * (b.y - c.y) - (c.y - a.y) * (b.x - c.x);
      if (std::abs(cross) <= 1e-9 * in * out) {
        edge.points.push_back(c);
        continue;
      }
      const double r = std::min({kBend, in / 3, out / 3});
      edge.points.push_back({c.x - (c.x - a.x) / in * r, c.y - (c.y - a.y) / in * r});
      edge.points.push_back(c);
      edge.points.push_back({c.x + (b.x - c.x) / out * r, c.y + (b.y - c.y) / out * r});
    }
    edge.points.push_back(taut.back());
  }

  // Whether the straight line a..b of edge e keeps its clearance from every box, label box
  // and label other than its own ends and its own label, and enters or leaves frames only
  // where one of its ends lies inside.
  bool clear(Point a, Point b, int e, int upper, int lower) const {
    const double lo = std::min(a.y, b.y) - kClearance, hi = std::max(a.y, b.y) + kClearance;
    const auto first = std::lower_bound(bottom_.begin(), bottom_.end(), lo);
    const double left = std::min(a.x, b.x) - kClearance, right = std::max(a.x, b.x) + kClearance;
    for (auto r = static_cast<std::size_t>(first - bottom_.begin());
         r < g_.layers.size() && top_[r] <= hi; ++r) {
      // Nodes lie in a layer by increasing x; only those within reach are looked at.
      const std::vector<int>& layer = g_.layers[r];
      const auto from = std::lower_bound(layer.begin(), layer.end(), left - widest_[r] / 2,
                                         [&](int v, double x) { return g_.nodes[v].x < x; });
      for (auto it = from; it != layer.end(); ++it) {
        const int v = *it;
        const Node& n = g_.nodes[v];
        if (n.x - widest_[r] / 2 > right) break;
        if (v == upper || v == lower || n.edge == e) continue;
        if (n.kind != NodeKind::Element && n.kind != NodeKind::EdgeLabel &&
            n.kind != NodeKind::SelfLoop)
          continue;
        const Rect box{n.x - n.width / 2, n.y - n.height / 2, n.x + n.width / 2,
                       n.y + n.height / 2};
        if (crosses(a, b, box.grown(kClearance))) return false;
      }
    }
    for (const Frame& f : frames_) {
      if (f.box.bottom + kClearance < lo || f.box.top - kClearance > hi ||
          f.box.right + kClearance < left || f.box.left - kClearance > right)
        continue;
      if (f.label.right > f.label.left && crosses(a, b, f.label.grown(kClearance))) return false;
      if (!f.box.holds(a) && !f.box.holds(b) && crosses(a, b, f.box)) return false;
    }
    return true;
  }

  LGraph& g_;
  std::vector<double> top_, bottom_, widest_;  // per layer: extent, widest node
  std::vector<Frame> frames_;
  std::vector<int> frameOf_;  // per node: its frame for a cluster node, else -1
  std::vector<double> upperPort_, lowerPort_;
};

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
  Router(g).run();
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
