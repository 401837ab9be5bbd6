// layoutDiagram: builds the compound layout graph of a model (measured element
// nodes with their outlines, boundary clusters, one edge per ordered pair with the
// label box of its first relationship) and runs the engine on it. What cannot be
// drawn is left out and named in the layout's problems.
#include <algorithm>
#include <map>

#include "layout/layout_graph.h"
#include "orvo/metrics.h"
#include "text/unicode.h"

namespace orvo {

namespace {

layout::Outline outlineOf(ElementType type) {
  switch (type) {
    case ElementType::Person:
      return layout::Outline::Person;
    case ElementType::Database:
      return layout::Outline::Database;
    case ElementType::Boundary:
      return layout::Outline::Frame;
    default:
      return layout::Outline::Box;
  }
}

}  // namespace

DiagramLayout layoutDiagram(const DiagramModel& model) {
  DiagramLayout result;
  const auto problem = [&](int line, std::string message) {
    result.problems.push_back(Diagnostic{Severity::Error, line, 1, std::move(message)});
  };
  layout::LGraph g;
  g.rankdir = model.direction;

  // Nodes: elements first, then boundaries, each in element order.
  std::unordered_map<std::string, int> ids;
  std::vector<const DiagramElement*> byNode;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < model.elements.size(); ++k) {
      const DiagramElement& e = model.elements[k];
      if (e.isBoundary != (pass == 1) || ids.count(e.id)) continue;
      layout::Node n;
      n.declared = static_cast<int>(k);
      n.outline = outlineOf(e.type);
      if (!e.isBoundary) {
        ElementMeasure m = measureElement(e);
        n.width = m.width;
        n.height = m.height;
        result.measures[e.id] = std::move(m);
      }
      ids[e.id] = static_cast<int>(g.nodes.size());
      g.nodes.push_back(n);
      byNode.push_back(&e);
    }
  }
  g.inputNodes = static_cast<int>(g.nodes.size());

  for (const DiagramElement& e : model.elements) {
    if (!e.parent) continue;
    auto parent = ids.find(*e.parent);
    if (parent == ids.end()) continue;
    g.nodes[ids[e.id]].parent = parent->second;
  }
  // A chain of parents must end at the top level; a boundary whose parent closes a
  // loop (only redefinitions make one) is drawn at the top level instead.
  std::vector<char> state(g.nodes.size(), 0);  // 0 unseen, 1 on the current chain, 2 done
  for (int v = 0; v < g.inputNodes; ++v) {
    std::vector<int> chain;
    int u = v;
    while (u >= 0 && state[u] == 0) {
      state[u] = 1;
      chain.push_back(u);
      u = g.nodes[u].parent;
    }
    if (u >= 0 && state[u] == 1) {
      const DiagramElement& loose = *byNode[chain.back()];
      problem(loose.line, "boundary \"" + loose.id +
                              "\" is nested inside itself (its parent boundaries form a "
                              "cycle); it is drawn outside them");
      g.nodes[chain.back()].parent = -1;
    }
    for (int c : chain) state[c] = 2;
  }

  std::vector<char> hasMembers(g.nodes.size(), 0);
  for (const layout::Node& n : g.nodes)
    if (n.parent >= 0) hasMembers[n.parent] = 1;
  // A boundary's frame is at least as wide as its label. One without members (one just
  // opened, say) is an empty frame around its label, so that the label stays inside the
  // drawing; for one with members the width is the least its frame may have.
  for (int v = 0; v < g.inputNodes; ++v) {
    if (!byNode[v]->isBoundary) continue;
    const double chars = static_cast<double>(metrics::kBoundaryLabelPrefixChars +
                                             text::utf16_length(byNode[v]->name));
    g.nodes[v].width = 2 * metrics::kBoundaryLabelX + chars * metrics::kBoundaryLabelCharWidth;
    if (!hasMembers[v])
      g.nodes[v].height = metrics::kClusterPaddingTop + metrics::kClusterPaddingBottom;
  }
  const auto inside = [&](int v, int boundary) {
    for (int p = g.nodes[v].parent; p >= 0; p = g.nodes[p].parent)
      if (p == boundary) return true;
    return false;
  };

  // A relationship may end on a boundary's frame, except from or to something inside
  // that boundary (or the boundary itself): such a line has nowhere to run.
  std::map<std::pair<int, int>, std::size_t> edgeOf;
  for (const DiagramRelationship& r : model.relationships) {
    auto from = ids.find(r.from), to = ids.find(r.to);
    if (from == ids.end() || to == ids.end()) continue;
    const int v = from->second, w = to->second;
    const std::string name = "relationship \"" + r.from + " -> " + r.to + "\" is not drawn: ";
    if (v == w && hasMembers[v]) {
      problem(r.line, name + "a boundary with members cannot point to itself");
      continue;
    }
    if (hasMembers[w] && inside(v, w)) {
      problem(r.line, name + "\"" + r.from + "\" lies inside the boundary \"" + r.to + "\"");
      continue;
    }
    if (hasMembers[v] && inside(w, v)) {
      problem(r.line, name + "\"" + r.to + "\" lies inside the boundary \"" + r.from + "\"");
      continue;
    }
    auto [it, added] = edgeOf.emplace(std::make_pair(v, w), g.edges.size());
    if (!added) continue;  // the first relationship of a pair is the one drawn
    // The box is measured for the label the renderer draws, so its text stays inside.
    const LabelMeasure label = measureLabel(r.label, r.technology);
    layout::Edge& e = g.edges.emplace_back();
    e.source = v;
    e.target = w;
    e.labelWidth = label.width;
    e.labelHeight = label.height;
    LayoutEdge& out = result.edges.emplace_back();
    out.source = r.from;
    out.target = r.to;
    out.label = r.label;
    out.labelWidth = e.labelWidth;
    out.labelHeight = e.labelHeight;
  }

  layout::runLayout(g);

  result.width = g.width;
  result.height = g.height;
  for (int v = 0; v < g.inputNodes; ++v) {
    const layout::Node& n = g.nodes[v];
    result.nodes[byNode[v]->id] = LayoutNode{n.x, n.y, n.width, n.height};
  }
  for (std::size_t k = 0; k < g.edges.size(); ++k) {
    result.edges[k].points = std::move(g.edges[k].points);
    result.edges[k].labelCentre = g.edges[k].label;
  }
  return result;
}

}  // namespace orvo
