// The layout pipeline: one named step after another over the working graph. The
// first five are the classic layered phases (Sugiyama, Tagawa and Toda); the rest
// place self-loops, route the edges, turn the drawing to its direction, fit the
// cluster frames, move the drawing to the margins and end the edges on the drawn shapes.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "layout/layout_graph.h"
#include "orvo/metrics.h"

namespace orvo::layout {

namespace {

// Every edge crosses an extra middle layer that holds its label box: the layer gap
// is halved and every edge is made two layers long.
void reserveLabelLayers(LGraph& g) {
  g.ranksep /= 2;
  for (int e = 0; e < static_cast<int>(g.edges.size()); ++e) {
    Edge& edge = g.edges[e];
    edge.minlen = 2;
    if (edge.source == edge.target) g.nodes[edge.source].selfLoop = e;
  }
}

// The layered graph grows with the nesting depth times the nodes inside (each
// cluster has a border node on every layer it spans) and with the layers each edge
// crosses (a dummy node per layer): a few kilobytes of deep nesting or a dense
// graph would need millions of nodes. Past this size the layout stops with an
// error instead of keeping the preview, which lays out on every keystroke, busy for
// seconds; below it a layout takes well under a second.
void checkLayeredSize(LGraph& g) {
  std::int64_t nodes = 0;
  for (int v = 0; v < g.inputNodes; ++v) nodes += g.nodes[v].kind != NodeKind::Cluster;
  for (const Edge& e : g.edges)
    if (e.source != e.target) nodes += g.nodes[e.to].rank - g.nodes[e.from].rank - 1;
  for (const Cluster& c : g.clusters) nodes += 2 * (c.maxRank - c.minRank + 1) + 2;
  if (nodes <= kMaxLayeredNodes) return;
  std::string message = "This diagram is too large to lay out: its layers would need ";
  message += std::to_string(nodes);
  message += " nodes, more than the ";
  message += std::to_string(kMaxLayeredNodes);
  message +=
      " allowed. Deeply nested boundaries and relationships that cross many layers make it "
      "grow; flatten the nesting or split the diagram.";
  throw LayoutError(message);
}

// A boundary's label is drawn at the left of its frame's top. On the layer of the border
// that carries it, the border node goes first inside the cluster, right after the left
// border, so that every edge entering or leaving the frame there lies to the right of the
// label (the border node is given the label's width below).
void clearBoundaryLabels(LGraph& g) {
  for (const Cluster& c : g.clusters) {
    const int border = labelBorder(g, c);
    if (border < 0) continue;
    const int rank = g.nodes[border].rank;
    std::vector<int>& layer = g.layers[rank];
    const int left = g.nodes[c.left[rank - c.minRank]].order;
    const int from = g.nodes[border].order;
    if (from < left) continue;  // cannot happen: the borders enclose their cluster
    std::rotate(layer.begin() + left + 1, layer.begin() + from, layer.begin() + from + 1);
    for (int k = left + 1; k <= from; ++k) g.nodes[layer[k]].order = k;
  }
}

struct Step {
  const char* name;
  void (*run)(LGraph&);
};

// The steps that read only the graph's structure (nodes, their nesting and outlines, the
// edges), never a size: their result is the ordered layered graph.
constexpr std::array kOrderingSteps{
    Step{"reserve label layers", reserveLabelLayers},
    Step{"remove cycles", removeCycles},
    Step{"assign ranks", assignRanks},
    Step{"check layered size", checkLayeredSize},
    Step{"build layered graph", buildLayeredGraph},
    Step{"order layers", orderLayers},
    Step{"clear boundary labels", clearBoundaryLabels},
};

// The border node on the label's layer (the top border sideways, where the label runs along
// the layers), between the cluster's left and right borders, is given the width of the
// boundary's label less the gaps beside it, so that the coordinate step keeps the frame's
// sides at least the label's width apart, and what follows it on that layer clear of the label.
// Sideways the label runs along the layers inside the frame's left border (in the layered
// frame), as deep as the top padding: the left border nodes are made wide enough that what
// follows them lies past it, with room for an edge's rounded bend.
void reserveBoundaryLabels(LGraph& g) {
  const double besideLabel = 2 * (metrics::kClusterPaddingTop + 10 - g.edgesep);
  for (const Cluster& c : g.clusters) {
    const int border = labelBorder(g, c);
    g.nodes[border < 0 ? c.top : border].width =
        std::max(0.0, g.nodes[c.node].width - 2 * g.edgesep);
    if (border < 0)
      for (int v : c.left) g.nodes[v].height = besideLabel;  // the layered width, once turned
  }
}

// The steps that place the ordered graph, by the sizes of its boxes.
constexpr std::array kPlacingSteps{
    Step{"insert self-loops", insertSelfLoops},
    Step{"reserve boundary labels", reserveBoundaryLabels},
    Step{"turn sizes to layers", turnSizesToLayers},
    Step{"assign coordinates", assignCoordinates},
    Step{"route edges", routeEdges},
    Step{"apply direction", applyDirection},
    Step{"fit cluster frames", fitClusterFrames},
    Step{"translate to margins", translateToMargins},
    Step{"clip edge ends", clipEdgeEnds},
};

// What the ordering steps read of an input graph.
struct Structure {
  Direction rankdir = Direction::TB;
  std::vector<std::tuple<NodeKind, int, int, Outline>> nodes;  // kind, parent, declared, outline
  std::vector<std::pair<int, int>> edges;

  bool operator==(const Structure&) const = default;
};

Structure structureOf(const LGraph& g) {
  Structure s;
  s.rankdir = g.rankdir;
  s.nodes.reserve(g.nodes.size());
  for (const Node& n : g.nodes) s.nodes.emplace_back(n.kind, n.parent, n.declared, n.outline);
  s.edges.reserve(g.edges.size());
  for (const Edge& e : g.edges) s.edges.emplace_back(e.source, e.target);
  return s;
}

// Typing into an element's texts changes the sizes of boxes, not the graph's structure,
// and the ordering is most of a layout's work. So the last ordered graph is kept (one per
// thread) and taken again, with the new sizes, when the structure is the same.
struct OrderedGraphCache {
  Structure structure;
  LGraph ordered;
  bool valid = false;
};

// The ordered graph with the sizes of `sized`, a graph of the same structure.
void takeSizes(LGraph& ordered, const LGraph& sized) {
  for (int v = 0; v < sized.inputNodes; ++v) {
    ordered.nodes[v].width = sized.nodes[v].width;
    ordered.nodes[v].height = sized.nodes[v].height;
  }
  for (std::size_t e = 0; e < sized.edges.size(); ++e) {
    Edge& edge = ordered.edges[e];
    edge.labelWidth = sized.edges[e].labelWidth;
    edge.labelHeight = sized.edges[e].labelHeight;
    for (int d : edge.chain) {
      if (ordered.nodes[d].kind != NodeKind::EdgeLabel) continue;
      ordered.nodes[d].width = edge.labelWidth;
      ordered.nodes[d].height = edge.labelHeight;
    }
  }
}

}  // namespace

void runLayout(LGraph& g) {
  if (g.nodes.empty()) {
    g.width = g.height = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  thread_local OrderedGraphCache cache;
  Structure structure = structureOf(g);
  if (cache.valid && cache.structure == structure) {
    LGraph sized = std::move(g);
    g = cache.ordered;
    takeSizes(g, sized);
  } else {
    cache.valid = false;
    for (const Step& step : kOrderingSteps) step.run(g);
    cache.structure = std::move(structure);
    cache.ordered = g;
    cache.valid = true;
  }
  for (const Step& step : kPlacingSteps) step.run(g);
}

}  // namespace orvo::layout
