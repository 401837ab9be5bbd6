// The engine's working graph: a compound layered graph with integer node ids.
// Input nodes come first (ids 0..n-1); the phases append border, dummy and
// self-loop nodes behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvo/layout.h"
#include "orvo/metrics.h"

namespace orvo::layout {

enum class NodeKind : unsigned char {
  Element,    // an input node without members (elements and empty boundaries)
  Cluster,    // an input node with members; never placed in a layer itself
  BorderTop,  // cluster borders
  BorderBottom,
  BorderLeft,
  BorderRight,
  EdgeDummy,  // a bend of a long edge
  EdgeLabel,  // the label box of an edge, on its middle layer
  SelfLoop,   // the label box of a self-loop, beside its node
};

inline bool isDummy(NodeKind k) { return k != NodeKind::Element && k != NodeKind::Cluster; }
inline bool isBorder(NodeKind k) {
  return k == NodeKind::BorderTop || k == NodeKind::BorderBottom || k == NodeKind::BorderLeft ||
         k == NodeKind::BorderRight;
}

// The shape an element is drawn as: edge ends are clipped to it.
enum class Outline : unsigned char { Box, Person, Database, Frame };

struct Cluster {
  int node = -1;
  int top = -1;
  int bottom = -1;
  int minRank = 0;
  int maxRank = -1;
  std::vector<int> left;  // border node per rank, index rank - minRank
  std::vector<int> right;
};

struct Node {
  NodeKind kind = NodeKind::Element;
  int parent = -1;   // containing cluster node, -1 at top level
  int cluster = -1;  // index into LGraph::clusters for Cluster nodes
  int rank = 0;
  int order = 0;
  int edge = -1;      // dummies and self-loop nodes: the edge they belong to
  int selfLoop = -1;  // Element: its self-loop edge, if any
  int declared = 0;   // input nodes: position of the element in the model
  Outline outline = Outline::Box;
  double width = 0;
  double height = 0;
  double x = 0;
  double y = 0;
};

struct Edge {
  int source = -1;  // as given
  int target = -1;
  double labelWidth = 0;
  double labelHeight = 0;
  // Engine state: the direction the layering uses after cycle removal.
  int from = -1;
  int to = -1;
  bool reversed = false;
  int minlen = 1;
  int labelRank = -1;
  std::vector<int> chain;  // dummy nodes from `from` to `to`
  // Results, in final coordinates, running from source to target.
  std::vector<Point> points;
  Point label;
};

struct LGraph {
  Direction rankdir = Direction::TB;
  double nodesep = metrics::kNodeSep;
  double ranksep = metrics::kRankSep;
  double edgesep = metrics::kEdgeSep;
  double marginx = metrics::kMarginX;
  double marginy = metrics::kMarginY;

  std::vector<Node> nodes;
  std::vector<Edge> edges;
  int inputNodes = 0;

  double width = 0;
  double height = 0;

  // Working state shared by the phases.
  std::vector<Cluster> clusters;
  std::vector<std::vector<int>> preds;  // proper layered graph: every edge spans one layer
  std::vector<std::vector<int>> succs;
  std::vector<std::vector<int>> layers;

  int addNode(NodeKind kind, int parent, int rank) {
    Node n;
    n.kind = kind;
    n.parent = parent;
    n.rank = rank;
    nodes.push_back(n);
    return static_cast<int>(nodes.size()) - 1;
  }
};

// The clusters an edge passes from v to w: v's clusters up to the lowest common
// ancestor of both ends, that ancestor (-1: the top level), then w's clusters down.
struct ClusterPath {
  std::vector<int> clusters;
  int lca = -1;
};
ClusterPath clusterPath(const LGraph& g, int v, int w);

// The cluster (-1: the top level) that a bend of such an edge on rank r lies in:
// the innermost one on the path whose rank span holds r, walking up to the common
// ancestor and then down. `rankOf(node)` gives the ranks of the cluster borders.
template <class RankOf>
int clusterAtRank(const LGraph& g, const ClusterPath& path, int r, RankOf rankOf) {
  auto cluster = [&](std::size_t i) -> const Cluster& {
    return g.clusters[g.nodes[path.clusters[i]].cluster];
  };
  std::size_t i = 0;
  while (path.clusters[i] != path.lca && rankOf(cluster(i).bottom) < r) ++i;
  if (path.clusters[i] != path.lca) return path.clusters[i];
  while (i + 1 < path.clusters.size() && rankOf(cluster(i + 1).top) <= r) ++i;
  return path.clusters[i];
}

// Whether the layers run across the drawing (LR, RL) rather than down or up it.
inline bool sideways(const LGraph& g) {
  return g.rankdir == Direction::LR || g.rankdir == Direction::RL;
}

// The border node of a cluster on whose layer the boundary's label is drawn, in the
// directions where that is one layer: the top border top-down, the bottom border bottom-up
// (the label sits at the frame's top). Sideways the label runs along the layers: -1.
inline int labelBorder(const LGraph& g, const Cluster& c) {
  if (g.rankdir == Direction::TB) return c.top;
  if (g.rankdir == Direction::BT) return c.bottom;
  return -1;
}

// The largest proper layered graph (real, dummy and border nodes) laid out.
inline constexpr std::int64_t kMaxLayeredNodes = 200'000;

// Runs all steps; throws LayoutError for graphs the engine cannot lay out.
void runLayout(LGraph& g);

// Steps, in the order runLayout calls them.
void removeCycles(LGraph& g);
void assignRanks(LGraph& g);
void buildLayeredGraph(LGraph& g);
void orderLayers(LGraph& g);
void insertSelfLoops(LGraph& g);
void turnSizesToLayers(LGraph& g);
void assignCoordinates(LGraph& g);
void routeEdges(LGraph& g);
void applyDirection(LGraph& g);
void fitClusterFrames(LGraph& g);
void translateToMargins(LGraph& g);
void clipEdgeEnds(LGraph& g);

// Crossings between the edges of each pair of neighbouring layers, summed (the
// accumulator tree of Barth, Jünger and Mutzel). `order` holds each node's
// position in its layer; `succs` the proper layered graph's successors.
std::int64_t countCrossings(const std::vector<std::vector<int>>& layers,
                            const std::vector<std::vector<int>>& succs,
                            const std::vector<int>& order);

// Working lists of countCrossings, kept by a caller that counts many times.
struct CrossingScratch {
  std::vector<int> southSeq, tree;
};
std::int64_t countCrossings(const std::vector<std::vector<int>>& layers,
                            const std::vector<std::vector<int>>& succs,
                            const std::vector<int>& order, CrossingScratch& scratch);

}  // namespace orvo::layout
