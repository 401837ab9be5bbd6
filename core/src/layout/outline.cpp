// Edge ends on the drawn shapes. Each end lies where its stub, the line from its
// neighbouring route point through its port (toward the node's centre for a self-loop),
// first meets the shape as drawn: a rounded box,
// a person's head or body, a database's cylinder with its curved top and bottom, a
// boundary's rounded frame (an empty one too). Every shape is a union of convex pieces (rectangles,
// discs, the cylinder); the line's first entry is the earliest entry into any
// piece, found in closed form for rectangles and discs and for the cylinder by
// fine steps and bisection.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout_graph.h"
#include "orvo/metrics.h"

namespace orvo::layout {

namespace {

namespace m = metrics;

constexpr double kNever = std::numeric_limits<double>::infinity();

struct Segment {
  Point from;
  Point to;
  Point at(double t) const { return {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)}; }
};

// First t in [0, 1] at which the segment is inside the rectangle (slab clipping).
double enterRect(const Segment& s, double left, double top, double right, double bottom) {
  if (right < left || bottom < top) return kNever;
  double t0 = 0, t1 = 1;
  const auto clip = [&](double p, double d, double lo, double hi) {
    if (d == 0) return lo <= p && p <= hi;
    double a = (lo - p) / d, b = (hi - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(s.from.x, s.to.x - s.from.x, left, right)) return kNever;
  if (!clip(s.from.y, s.to.y - s.from.y, top, bottom)) return kNever;
  return t0;
}

// First t in [0, 1] at which the segment is inside the disc.
double enterDisc(const Segment& s, Point c, double r) {
  const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
  const double fx = s.from.x - c.x, fy = s.from.y - c.y;
  const double cc = fx * fx + fy * fy - r * r;
  if (cc <= 0) return 0;
  const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy);
  const double disc = b * b - 4 * a * cc;
  if (a == 0 || disc < 0) return kNever;
  const double t = (-b - std::sqrt(disc)) / (2 * a);
  return t >= 0 && t <= 1 ? t : kNever;
}

// A rounded rectangle: two crossing rectangles and a disc at each corner.
double enterRoundedRect(const Segment& s, double left, double top, double right, double bottom,
                        double radius) {
  const double r = std::min({radius, (right - left) / 2, (bottom - top) / 2});
  double t = std::min(enterRect(s, left + r, top, right - r, bottom),
                      enterRect(s, left, top + r, right, bottom - r));
  for (double x : {left + r, right - r})
    for (double y : {top + r, bottom - r}) t = std::min(t, enterDisc(s, {x, y}, r));
  return t;
}

// Whether p lies in the database cylinder of the box: between its sides and between
// the top and bottom curves (quadratic curves from each side to the middle).
bool inCylinder(Point p, double left, double top, double right, double bottom) {
  if (p.x < left || p.x > right) return false;
  const double half = (right - left) / 2;
  // The curve from a side (u = 1) to the middle (u = 0): x runs with t squared and
  // the depth below the box's edge with (1 - t) squared, from rim deep to none.
  const double u = half > 0 ? std::min(1.0, std::abs(p.x - (left + half)) / half) : 0;
  const double rest = 1 - std::sqrt(1 - u);
  const double depth = m::kDatabaseRim * rest * rest;
  return p.y >= top + depth && p.y <= bottom - depth;
}

// The first inside sample of the segment in fine steps, then bisection between it and the
// sample before (the cylinder's outline is crossed once between them at these step sizes).
double enterCylinder(const Segment& s, double left, double top, double right, double bottom) {
  if (inCylinder(s.from, left, top, right, bottom)) return 0;
  constexpr int kSamples = 256;
  int first = 1;
  while (first <= kSamples &&
         !inCylinder(s.at(static_cast<double>(first) / kSamples), left, top, right, bottom))
    ++first;
  if (first > kSamples) return kNever;
  double lo = static_cast<double>(first - 1) / kSamples, hi = static_cast<double>(first) / kSamples;
  for (int k = 0; k < 60; ++k) {
    const double mid = (lo + hi) / 2;
    (inCylinder(s.at(mid), left, top, right, bottom) ? hi : lo) = mid;
  }
  return hi;
}

// The first t at which the segment is inside n's drawn shape.
double enterShape(const Node& n, const Segment& s) {
  const double left = n.x - n.width / 2, right = n.x + n.width / 2;
  const double top = n.y - n.height / 2, bottom = n.y + n.height / 2;
  double t = kNever;
  if (n.kind == NodeKind::Cluster || n.outline == Outline::Frame) {
    t = enterRoundedRect(s, left, top, right, bottom, m::kBoundaryRadius);
  } else if (n.outline == Outline::Person) {
    const Point head{n.x, top + m::kPersonHeadCentreY};
    t = std::min(
        enterDisc(s, head, m::kPersonHeadRadius),
        enterRoundedRect(s, left, top + m::kPersonBodyTop, right, bottom, m::kPersonBodyRadius));
  } else if (n.outline == Outline::Database) {
    t = enterCylinder(s, left, top, right, bottom);
  } else {
    t = enterRoundedRect(s, left, top, right, bottom, m::kBoxRadius);
  }
  return t;
}

// Where the line from p toward the centre of n first meets n's drawn shape.
Point clip(const Node& n, Point p) {
  if (n.width == 0 && n.height == 0) return {n.x, n.y};
  // A point within the box is moved out along the same line first.
  const double dx = p.x - n.x, dy = p.y - n.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return {n.x, n.y};
  const double reach = n.width + n.height;
  if (length < reach) p = {n.x + dx / length * reach, n.y + dy / length * reach};
  const Segment s{p, {n.x, n.y}};
  const double t = enterShape(n, s);
  return t == kNever ? Point{n.x, n.y} : s.at(t);
}

// Where the line from p (outside n) through `port` first meets n's drawn shape, followed
// up to the point of the line nearest the centre (inside the shape for a port within the
// side's range); toward the centre should it miss the shape.
Point clipThrough(const Node& n, Point p, Point port) {
  if (n.width == 0 && n.height == 0) return {n.x, n.y};
  const double dx = port.x - p.x, dy = port.y - p.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0) return clip(n, p);
  const double along = ((n.x - p.x) * dx + (n.y - p.y) * dy) / length2;
  if (along <= 0) return clip(n, p);
  const Segment s{p, {p.x + dx * along, p.y + dy * along}};
  const double t = enterShape(n, s);
  return t == kNever ? clip(n, p) : s.at(t);
}

}  // namespace

// A routed edge's first and last points are its ports on the sides of its shapes, each
// after a straight stub: the end goes on along the stub onto the drawn shape. A self-loop's
// ends are added toward its node's centre.
void clipEdgeEnds(LGraph& g) {
  for (Edge& e : g.edges) {
    const Node& source = g.nodes[e.source];
    const Node& target = g.nodes[e.target];
    if (e.source == e.target) {
      const Point first = clip(source, e.points.front());
      const Point last = clip(target, e.points.back());
      e.points.insert(e.points.begin(), first);
      e.points.push_back(last);
      continue;
    }
    const std::size_t n = e.points.size();
    e.points.front() = clipThrough(source, e.points[1], e.points.front());
    e.points.back() = clipThrough(target, e.points[n - 2], e.points.back());
  }
}

}  // namespace orvo::layout
