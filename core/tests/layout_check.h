// Geometry checks shared by the layout tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

inline testing::AssertionResult onBorder(const LayoutNode& n, Point p) {
  const Rect r = box(n);
  // The tolerance grows with the coordinates, as rounding does: about 0.0008 at (500, 300).
  const double tol = 1e-6 * (1 + std::abs(p.x) + std::abs(p.y));
  // Needed besides onEdge, which alone would accept points on a side's line far beyond its
  // corners. On a node of zero size the two together leave just the centre.
  const bool inside =
      p.x >= r.left - tol && p.x <= r.right + tol && p.y >= r.top - tol && p.y <= r.bottom + tol;
  const bool onEdge = std::abs(p.x - r.left) <= tol || std::abs(p.x - r.right) <= tol ||
                      std::abs(p.y - r.top) <= tol || std::abs(p.y - r.bottom) <= tol;
  if (inside && onEdge) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "(" << p.x << ", " << p.y << ") is not on the border of [" << r.left << ", " << r.top
         << ", " << r.right << ", " << r.bottom << "]";
}

inline bool samePoint(Point a, Point b) {
  return std::abs(a.x - b.x) < kEps && std::abs(a.y - b.y) < kEps;
}

// The edge runs from the source's border to the target's border through its label centre.
inline testing::AssertionResult routedBetween(const DiagramLayout& l, const LayoutEdge& e) {
  const std::string name = e.source + " -> " + e.target;
  if (e.points.size() < 2) return testing::AssertionFailure() << name << " has < 2 points";
  // Both ends must name nodes of the layout, because the lookups are dereferenced directly.
  if (auto r = onBorder(*l.node(e.source), e.points.front()); !r) return r << " (" << name << ")";
  if (auto r = onBorder(*l.node(e.target), e.points.back()); !r) return r << " (" << name << ")";
  if (!e.labelCentre) return testing::AssertionFailure() << name << " has no label centre";
  // The centre has to coincide with one of the route's points; lying on a segment between two of
  // them is not enough.
  for (const Point& p : e.points)
    if (samePoint(p, *e.labelCentre)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the label centre of " << name << " is not on the edge";
}

}  // namespace orvo::layout_check
