// The layout pipeline: one named step after another over the working graph. The
// first five are the classic layered phases (Sugiyama, Tagawa and Toda); the rest
// place self-loops, route the edges, turn the drawing to its direction, fit the
// cluster frames, move the drawing to the margins and end the edges on the drawn shapes.
#include <array>
#include <limits>
#include <string>

#include "layout/layout_graph.h"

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

struct Step {
  const char* name;
  void (*run)(LGraph&);
};

constexpr std::array kPipeline{
    Step{"reserve label layers", reserveLabelLayers},
    Step{"remove cycles", removeCycles},
    Step{"assign ranks", assignRanks},
    Step{"check layered size", checkLayeredSize},
    Step{"build layered graph", buildLayeredGraph},
    Step{"order layers", orderLayers},
    Step{"insert self-loops", insertSelfLoops},
    Step{"turn sizes to layers", turnSizesToLayers},
    Step{"assign coordinates", assignCoordinates},
    Step{"route edges", routeEdges},
    Step{"apply direction", applyDirection},
    Step{"fit cluster frames", fitClusterFrames},
    Step{"translate to margins", translateToMargins},
    Step{"clip edge ends", clipEdgeEnds},
};

}  // namespace

void runLayout(LGraph& g) {
  if (g.nodes.empty()) {
    g.width = g.height = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  for (const Step& step : kPipeline) step.run(g);
}

}  // namespace orvo::layout
