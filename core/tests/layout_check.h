// Geometry checks shared by the layout tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "orvo/layout.h"

namespace orvo::layout_check {

struct Rect {
  double left, top, right, bottom;
};

// A node's x and y are its centre: x 100 with width 40 spans 80 to 120.
inline Rect box(const LayoutNode& n) {
  return {n.x - n.width / 2, n.y - n.height / 2, n.x + n.width / 2, n.y + n.height / 2};
}
// labelCentre must be set, since it is dereferenced unchecked; routedBetween reports a missing
// one.
inline Rect labelBox(const LayoutEdge& e) {
  const Point c = *e.labelCentre;
  return {c.x - e.labelWidth / 2, c.y - e.labelHeight / 2, c.x + e.labelWidth / 2,
          c.y + e.labelHeight / 2};
}

constexpr double kEps = 1e-6;

inline bool samePointWithin(Point a, Point b, double tol) {
  return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
}

// Interiors intersect (touching edges do not count).
inline bool overlap(const Rect& a, const Rect& b) {
  // Shrinking by kEps lets boxes at 0..10 and 10..20 pass as apart despite rounding.
  return a.left < b.right - kEps && b.left < a.right - kEps && a.top < b.bottom - kEps &&
         b.top < a.bottom - kEps;
}
// Shared borders count as enclosed, so a box encloses itself.
inline bool encloses(const Rect& outer, const Rect& inner) {
  return outer.left <= inner.left + kEps && outer.top <= inner.top + kEps &&
         inner.right <= outer.right + kEps && inner.bottom <= outer.bottom + kEps;
}

// The drawn shape of a node, as the renderer outlines it.
enum class ShapeKind { RoundedBox, Person, Database, Point };
struct Shape {
  ShapeKind kind;
  double radius = 0;  // of a rounded box
};

// Elements are rounded boxes unless the model says person or database; a boundary with
// members is its frame, one without is a point.
inline Shape shapeOf(const DiagramLayout& l, const std::string& id, const DiagramModel* m) {
  const LayoutNode& n = *l.node(id);
  if (!l.measures.count(id)) {
    if (n.width == 0 && n.height == 0) return {ShapeKind::Point};
    return {ShapeKind::RoundedBox, 10};
  }
  const DiagramElement* e = m != nullptr ? m->find(id) : nullptr;
  if (e != nullptr && e->type == ElementType::Person) return {ShapeKind::Person};
  if (e != nullptr && e->type == ElementType::Database) return {ShapeKind::Database};
  return {ShapeKind::RoundedBox, 6};
}

// Signed distances (negative inside) to a disc and to a rounded box.
inline double discDistance(Point p, Point c, double r) {
  return std::hypot(p.x - c.x, p.y - c.y) - r;
}
inline double roundedBoxDistance(Point p, const Rect& b, double r) {
  const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  const double qx = std::abs(p.x - cx) - ((b.right - b.left) / 2 - r);
  const double qy = std::abs(p.y - cy) - ((b.bottom - b.top) / 2 - r);
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// Distance to a database's outline, as its SVG path draws it: a quadratic curve from each
// side's rim point to the top middle and the bottom middle, and the two straight sides;
// the curves are followed in fine steps.
inline double cylinderOutlineDistance(Point p, const Rect& b) {
  const double rim = 10, w = b.right - b.left, mid = b.left + w / 2;
  double best = std::min(
      {std::hypot(p.x - b.left, std::max({b.top + rim - p.y, p.y - (b.bottom - rim), 0.0})),
       std::hypot(p.x - b.right, std::max({b.top + rim - p.y, p.y - (b.bottom - rim), 0.0}))});
  const Point curves[4][3] = {{{b.left, b.top + rim}, {b.left, b.top}, {mid, b.top}},
                              {{b.right, b.top + rim}, {b.right, b.top}, {mid, b.top}},
                              {{b.left, b.bottom - rim}, {b.left, b.bottom}, {mid, b.bottom}},
                              {{b.right, b.bottom - rim}, {b.right, b.bottom}, {mid, b.bottom}}};
  for (const auto& c : curves) {
    Point prev = c[0];
    constexpr int kSteps = 4000;
    for (int k = 1; k <= kSteps; ++k) {
      const double t = static_cast<double>(k) / kSteps, u = 1 - t;
      const Point q{u * u * c[0].x + 2 * t * u * c[1].x + t * t * c[2].x,
                    u * u * c[0].y + 2 * t * u * c[1].y + t * t * c[2].y};
      // Distance to the chord prev..q.
      const double dx = q.x - prev.x, dy = q.y - prev.y, len2 = dx * dx + dy * dy;
      const double s =
          len2 == 0 ? 0 : std::clamp(((p.x - prev.x) * dx + (p.y - prev.y) * dy) / len2, 0.0, 1.0);
      best = std::min(best, std::hypot(p.x - prev.x - s * dx, p.y - prev.y - s * dy));
      prev = q;
    }
  }
  return best;
}

// Whether p lies on the outline of the node's drawn shape (for a person: on the head's
// or the body's outline and not inside the other).
inline testing::AssertionResult onOutline(const LayoutNode& n, Shape shape, Point p) {
  const Rect r = box(n);
  const double tol = 1e-4 * (1 + std::abs(p.x) + std::abs(p.y));
  bool on = false;
  switch (shape.kind) {
    case ShapeKind::Point:
      on = samePointWithin(p, {n.x, n.y}, tol);
      break;
    case ShapeKind::RoundedBox:
      on = std::abs(roundedBoxDistance(p, r, shape.radius)) <= tol;
      break;
    case ShapeKind::Person: {
      const double head = discDistance(p, {n.x, r.top + 18}, 14);
      const double body = roundedBoxDistance(p, {r.left, r.top + 36, r.right, r.bottom}, 8);
      on = (std::abs(head) <= tol && body >= -tol) || (std::abs(body) <= tol && head >= -tol);
      break;
    }
    case ShapeKind::Database:
      on = cylinderOutlineDistance(p, r) <= 1e-3;
      break;
  }
  if (on) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "(" << p.x << ", " << p.y << ") is not on the outline of the shape in [" << r.left
         << ", " << r.top << ", " << r.right << ", " << r.bottom << "]";
}

inline bool samePoint(Point a, Point b) {
  return std::abs(a.x - b.x) < kEps && std::abs(a.y - b.y) < kEps;
}

// The edge runs from the outline of the source's shape to the outline of the target's
// through its label centre. Without the model, elements count as plain (rounded) boxes.
inline testing::AssertionResult routedBetween(const DiagramLayout& l, const LayoutEdge& e,
                                              const DiagramModel* m = nullptr) {
  const std::string name = e.source + " -> " + e.target;
  if (e.points.size() < 2) return testing::AssertionFailure() << name << " has < 2 points";
  if (auto r = onOutline(*l.node(e.source), shapeOf(l, e.source, m), e.points.front()); !r)
    return r << " (" << name << ")";
  if (auto r = onOutline(*l.node(e.target), shapeOf(l, e.target, m), e.points.back()); !r)
    return r << " (" << name << ")";
  if (!e.labelCentre) return testing::AssertionFailure() << name << " has no label centre";
  for (const Point& p : e.points)
    if (samePoint(p, *e.labelCentre)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the label centre of " << name << " is not on the edge";
}

// The edge as the renderer draws it (a quadratic curve through the midpoints between its
// points, each point the control of its bend, straight from the first point and into the
// last), followed in chords of a sixteenth of each curve.
inline std::vector<Point> drawnPath(const std::vector<Point>& p) {
  std::vector<Point> out;
  if (p.empty()) return out;
  out.push_back(p.front());
  const auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  Point from = p.front();
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const Point c = p[i], to = mid(p[i], p[i + 1]);
    constexpr int kSteps = 16;
    for (int k = 1; k <= kSteps; ++k) {
      const double t = static_cast<double>(k) / kSteps, u = 1 - t;
      out.push_back({u * u * from.x + 2 * t * u * c.x + t * t * to.x,
                     u * u * from.y + 2 * t * u * c.y + t * t * to.y});
    }
    from = to;
  }
  out.push_back(p.back());
  return out;
}

// Whether the segment a..b runs through the interior of r (touching its sides does not
// count): no separating axis, neither one of the rectangle's nor the segment's normal, with
// all four corners on one side of the segment's line.
inline bool segmentEnters(Point a, Point b, const Rect& r) {
  if (std::max(a.x, b.x) <= r.left || std::min(a.x, b.x) >= r.right ||
      std::max(a.y, b.y) <= r.top || std::min(a.y, b.y) >= r.bottom)
    return false;
  const auto side = [&](double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  };
  const double corners[] = {side(r.left, r.top), side(r.right, r.top), side(r.left, r.bottom),
                            side(r.right, r.bottom)};
  const bool above =
      std::all_of(std::begin(corners), std::end(corners), [](double c) { return c >= 0; });
  const bool below =
      std::all_of(std::begin(corners), std::end(corners), [](double c) { return c <= 0; });
  return !above && !below;
}

inline bool pathEnters(const std::vector<Point>& path, const Rect& r) {
  for (std::size_t i = 1; i < path.size(); ++i)
    if (segmentEnters(path[i - 1], path[i], r)) return true;
  return false;
}

// A rectangle less `by` on every side: a drawn curve followed in chords may cut a box's
// side by a fraction of a unit where the curve only touches it.
inline Rect shrunk(const Rect& r, double by) {
  return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Where a boundary's label is drawn: from the frame's left side to the estimated end of its
// text ("«boundary»  " and the name at 7.5 units a character, 14 in from the side), and from
// the frame's top down to the top padding that holds it.
inline Rect labelBand(const LayoutNode& frame, std::size_t nameUnits) {
  const Rect f = box(frame);
  const double textEnd = f.left + 14 + static_cast<double>(12 + nameUnits) * 7.5;
  return {f.left, f.top, std::min(f.right, textEnd), std::min(f.bottom, f.top + 36)};
}

}  // namespace orvo::layout_check
