// layoutDiagram: builds the compound layout graph of a model (measured element
// nodes, boundary clusters, one edge per ordered pair with its label box) and
// runs the engine on it.
#include <algorithm>
#include <map>

#include "layout/layout_graph.h"
#include "orvo/metrics.h"

namespace orvo {

// Throws LayoutError for boundaries nested in a cycle, for a relationship that ends at a boundary
// with members, and whatever runLayout throws.
DiagramLayout layoutDiagram(const DiagramModel& model) {
  DiagramLayout result;
  layout::LGraph g;
  g.rankdir = model.direction;

  // Nodes: elements first, then boundaries, each in element order.
  std::unordered_map<std::string, int> ids;
  std::vector<const DiagramElement*> byNode;
  for (int pass = 0; pass < 2; ++pass) {
    for (const DiagramElement& e : model.elements) {
      // The first element with an id wins, and a plain element wins over a boundary of the same id
      // because its pass runs first.
      if (e.isBoundary != (pass == 1) || ids.count(e.id)) continue;
      layout::Node n;
      if (!e.isBoundary) {
        ElementMeasure m = measureElement(e);
        n.width = m.width;
        n.height = m.height;
        result.measures[e.id] = std::move(m);
      }
      ids[e.id] = static_cast<int>(g.nodes.size());
      g.nodes.push_back(n);
      // Maps a node id back to its element. The pointers refer into model.elements, which does not
      // change during the call.
      byNode.push_back(&e);
    }
  }
  g.inputNodes = static_cast<int>(g.nodes.size());

  for (const DiagramElement& e : model.elements) {
    if (!e.parent) continue;
    auto parent = ids.find(*e.parent);
    // A parent that names no known id leaves the element at the top level.
    if (parent == ids.end()) continue;
    g.nodes[ids[e.id]].parent = parent->second;
  }
  // A chain of parents must end at the top level.
  std::vector<char> state(g.nodes.size(), 0);  // 0 unseen, 1 on the current chain, 2 done
  for (int v = 0; v < g.inputNodes; ++v) {
    std::vector<int> chain;
    int u = v;
    // Stops at the top level or at a node already seen, so each node is walked once. If A lies in
    // B and B in A, the walk from A returns to A while its state is still 1, and that is the
    // cycle.
    while (u >= 0 && state[u] == 0) {
      state[u] = 1;
      chain.push_back(u);
      u = g.nodes[u].parent;
    }
    if (u >= 0 && state[u] == 1)
      throw LayoutError("The boundary \"" + byNode[u]->id +
                        "\" is nested inside itself; its parent boundaries form a cycle");
    for (int c : chain) state[c] = 2;
  }

  std::vector<char> hasMembers(g.nodes.size(), 0);
  for (const layout::Node& n : g.nodes)
    if (n.parent >= 0) hasMembers[n.parent] = 1;

  std::map<std::pair<int, int>, std::size_t> edgeOf;
  for (const DiagramRelationship& r : model.relationships) {
    auto from = ids.find(r.from), to = ids.find(r.to);
    // A relationship with an unknown end is left out of the layout without an error.
    if (from == ids.end() || to == ids.end()) continue;
    for (auto end : {from, to})
      if (hasMembers[end->second])
        throw LayoutError("Cannot lay out the relationship " + r.from + " -> " + r.to + ": \"" +
                          end->first + "\" is a boundary with members");
    // The pair is ordered, so A -> B and B -> A are two edges, while a second A -> B reuses the
    // first one's slot and its label replaces the earlier one. Both edge lists grow together, so
    // one index serves both.
    auto [it, added] = edgeOf.emplace(std::make_pair(from->second, to->second), g.edges.size());
    if (added) {
      g.edges.emplace_back();
      result.edges.emplace_back();
    }
    // Taken only after the lists have grown, since emplace_back may move their contents.
    layout::Edge& e = g.edges[it->second];
    e.source = from->second;
    e.target = to->second;
    e.labelWidth = labelBoxWidth(r.label, r.technology);
    e.labelHeight =
        r.technology.empty() ? metrics::kLabelHeightReserved : metrics::kLabelHeightWithTech;
    LayoutEdge& out = result.edges[it->second];
    out.source = r.from;
    out.target = r.to;
    out.label = r.label;
    out.labelWidth = e.labelWidth;
    out.labelHeight = e.labelHeight;
  }

  layout::runLayout(g);

  // Both are NaN when the model yields no nodes.
  result.width = g.width;
  result.height = g.height;
  // Stops at inputNodes because the steps append helper nodes behind the input ones, and byNode
  // has no entry for those.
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
