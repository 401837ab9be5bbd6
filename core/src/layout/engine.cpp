// The layout pipeline: one named step after another over the working graph. The
// first five are the classic layered phases (Sugiyama, Tagawa and Toda); the rest
// place self-loops, route the edges, turn the drawing to its direction, fit the
// cluster frames, move the drawing to the margins and clip the edge ends.
#include <array>
#include <limits>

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

struct Step {
  const char* name;
  void (*run)(LGraph&);
};

constexpr std::array kPipeline{
    Step{"reserve label layers", reserveLabelLayers},
    Step{"remove cycles", removeCycles},
    Step{"assign ranks", assignRanks},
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
