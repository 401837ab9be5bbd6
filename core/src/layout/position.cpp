// Coordinates in the top-to-bottom frame. x: Brandes and Köpf's method, four
// alignments (up/down × left/right) compacted into blocks, aligned to the
// narrowest one and balanced by the mean of the two median candidates. y: each
// layer as tall as its tallest node, nodes centred on the layer's middle line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "layout/layout_graph.h"

namespace orvo::layout {

namespace {

// Both conflict scans run once, in terms of Node::order, and their marks serve all four
// alignments. Each alignment then rebuilds root_, align_ and pos_, and horizontalCompaction reads
// the root_ that verticalAlignment has just left. It relies on g.layers agreeing with Node::order,
// and on preds and succs joining adjacent ranks only.
class BrandesKoepf {
 public:
  explicit BrandesKoepf(LGraph& g)
      : g_(g), n_(static_cast<int>(g.nodes.size())), conflictUppers_(n_) {}

  // Returns the centre x of each node, indexed by node id. Cluster nodes stand in no layer, so
  // their entry stays 0.
  std::vector<double> run() {
    findType1Conflicts();
    findType2Conflicts();
    std::array<std::vector<double>, 4> xss;
    for (int a = 0; a < 4; ++a) {
      const bool up = a < 2;
      const bool right = a % 2 == 1;
      // Mirroring a copy of the layers lets one left-to-right, top-down routine serve all four
      // cases. A right alignment is computed on reversed layers, so its coordinates grow leftwards
      // and are negated afterwards.
      std::vector<std::vector<int>> layering = g_.layers;
      if (!up) std::reverse(layering.begin(), layering.end());
      if (right)
        for (auto& layer : layering) std::reverse(layer.begin(), layer.end());
      verticalAlignment(layering, up);
      xss[a] = horizontalCompaction(layering, right);
      if (right)
        for (double& x : xss[a]) x = -x;
    }

    // Align every candidate to the one of smallest width: left ones by their
    // minimum, right ones by their maximum.
    int smallest = 0;
    double smallestWidth = std::numeric_limits<double>::infinity();
    std::array<double, 4> lo{}, hi{};
    for (int a = 0; a < 4; ++a) {
      double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
      double minC = minX, maxC = -minX;
      for (const auto& layer : g_.layers) {
        for (int v : layer) {
          const double half = g_.nodes[v].width / 2;
          minX = std::min(minX, xss[a][v] - half);
          maxX = std::max(maxX, xss[a][v] + half);
          minC = std::min(minC, xss[a][v]);
          maxC = std::max(maxC, xss[a][v]);
        }
      }
      // The width counts half the node widths, but the shift below compares centres. If the
      // narrowest candidate has centres from 0 to 200 and a right one from -230 to 0, the right
      // one moves by 200 and ends at -30 to 200.
      lo[a] = minC;
      hi[a] = maxC;
      if (maxX - minX < smallestWidth) {
        smallestWidth = maxX - minX;
        smallest = a;
      }
    }
    for (int a = 0; a < 4; ++a) {
      if (a == smallest) continue;
      const double delta = a % 2 == 0 ? lo[smallest] - lo[a] : hi[smallest] - hi[a];
      if (delta != 0)
        for (double& x : xss[a]) x += delta;
    }
    std::vector<double> xs(n_, 0);
    for (const auto& layer : g_.layers) {
      for (int v : layer) {
        // Candidates 0, 10, 14 and 40 give 12, so one extreme alignment cannot drag a node away.
        // Where all four keep a given distance between two neighbours, the sorted values keep it
        // too, and so does this mean.
        std::array<double, 4> c = {xss[0][v], xss[1][v], xss[2][v], xss[3][v]};
        std::sort(c.begin(), c.end());
        xs[v] = (c[1] + c[2]) / 2;
      }
    }
    return xs;
  }

 private:
  // Conflicts are between the ends of a segment: a node and its neighbour one
  // layer up; each node keeps the list of its marked upper neighbours.
  void addConflict(int upper, int lower) { conflictUppers_[lower].push_back(upper); }
  // The order of the arguments does not matter: upward alignments pass the lower node first,
  // downward ones the upper node, and the swap by rank finds the list in both cases.
  bool hasConflict(int u, int v) const {
    if (g_.nodes[u].rank > g_.nodes[v].rank) std::swap(u, v);
    const std::vector<int>& uppers = conflictUppers_[v];
    return std::find(uppers.begin(), uppers.end(), u) != uppers.end();
  }
  bool dummy(int v) const { return isDummy(g_.nodes[v].kind); }
  int order(int v) const { return g_.nodes[v].order; }

  // Non-inner segments crossing an inner segment (dummy to dummy) are marked so
  // that long edges stay straight.
  void findType1Conflicts() {
    for (std::size_t r = 1; r < g_.layers.size(); ++r) {
      const auto& prev = g_.layers[r - 1];
      const auto& layer = g_.layers[r];
      if (layer.empty()) continue;
      // k0 and k1 are the upper ends of the inner segments to the left and right of the nodes
      // being scanned. With k0 = 2 and k1 = 5, a segment from upper position 6 crosses the right
      // one and is marked.
      int k0 = 0;
      std::size_t scanPos = 0;
      const int lastNode = layer.back();
      for (std::size_t i = 0; i < layer.size(); ++i) {
        const int v = layer[i];
        int w = -1;
        if (dummy(v))
          for (int u : g_.preds[v])
            if (dummy(u)) {
              w = u;
              break;
            }
        // Without an inner segment here, the last node still closes the window, and prev.size()
        // sets no limit on the right.
        const int k1 = w >= 0 ? order(w) : static_cast<int>(prev.size());
        if (w >= 0 || v == lastNode) {
          for (std::size_t s = scanPos; s <= i; ++s) {
            const int scanNode = layer[s];
            for (int u : g_.preds[scanNode]) {
              const int uPos = order(u);
              if ((uPos < k0 || k1 < uPos) && !(dummy(u) && dummy(scanNode)))
                addConflict(u, scanNode);
            }
          }
          // Nodes up to i are done; the next window starts at this inner segment's upper end.
          scanPos = i + 1;
          k0 = k1;
        }
      }
    }
  }

  // Dummy segments crossing a cluster border segment are marked likewise.
  void findType2Conflicts() {
    auto scan = [&](const std::vector<int>& south, std::size_t from, std::size_t to,
                    int prevNorthBorder, int nextNorthBorder) {
      for (std::size_t i = from; i < to; ++i) {
        const int v = south[i];
        if (!dummy(v)) continue;
        for (int u : g_.preds[v])
          if (dummy(u) && (order(u) < prevNorthBorder || order(u) > nextNorthBorder))
            addConflict(u, v);
      }
    };
    for (std::size_t r = 1; r < g_.layers.size(); ++r) {
      const auto& north = g_.layers[r - 1];
      const auto& south = g_.layers[r];
      // A start of -1 sets no limit on the left until the first border segment is met.
      int prevNorthPos = -1, nextNorthPos = -1;
      std::size_t southPos = 0;
      for (std::size_t look = 0; look < south.size(); ++look) {
        const int v = south[look];
        // The border on a cluster's topmost rank has no predecessor, so no border segment ends
        // there to be crossed.
        if (!isBorder(g_.nodes[v].kind) || g_.preds[v].empty()) continue;
        nextNorthPos = order(g_.preds[v][0]);
        scan(south, southPos, look, prevNorthPos, nextNorthPos);
        southPos = look;
        prevNorthPos = nextNorthPos;
      }
      // The nodes right of the last border segment have only a left limit. A layer that no border
      // segment enters is skipped.
      if (nextNorthPos >= 0)
        scan(south, southPos, south.size(), nextNorthPos, static_cast<int>(north.size()));
    }
  }

  // Joins nodes into vertical blocks. root_ names a block's first node in layering order, and
  // align_ links its nodes in a ring, the last pointing back to the root. A node with align_[v] ==
  // v has not been joined to a neighbour yet. The preceding layer is finished first, so root_[w]
  // is final when v copies it.
  void verticalAlignment(const std::vector<std::vector<int>>& layering, bool up) {
    root_.assign(n_, -1);
    align_.assign(n_, -1);
    pos_.assign(n_, 0);
    for (const auto& layer : layering)
      for (std::size_t k = 0; k < layer.size(); ++k) {
        const int v = layer[k];
        root_[v] = v;
        align_[v] = v;
        pos_[v] = static_cast<int>(k);
      }
    // Cluster side borders are aligned first, as whole chains, so that frames
    // come out as straight rectangles; other alignments must not cross them.
    std::vector<int> ws, forced, bound;
    for (const auto& layer : layering) {
      forced.assign(layer.size(), -1);
      int lastForced = -1;
      for (std::size_t k = 0; k < layer.size(); ++k) {
        const int v = layer[k];
        const NodeKind kind = g_.nodes[v].kind;
        if (kind != NodeKind::BorderLeft && kind != NodeKind::BorderRight) continue;
        const auto& ns = up ? g_.preds[v] : g_.succs[v];
        // Forced neighbours must lie strictly further right each time, otherwise two border
        // segments would cross or share an end. A border that fails this goes through the ordinary
        // median step below.
        if (ns.size() != 1 || pos_[ns[0]] <= lastForced) continue;
        forced[k] = ns[0];
        lastForced = pos_[ns[0]];
      }
      bound.assign(layer.size(), std::numeric_limits<int>::max());
      // From the right, each node learns the position of the next forced neighbour. With forced
      // positions 1 at k = 0 and 4 at k = 3, the nodes at k = 0 to 2 get bound 4 and k = 3 has no
      // limit.
      for (int k = static_cast<int>(layer.size()) - 1, b = std::numeric_limits<int>::max(); k >= 0;
           --k) {
        bound[k] = b;
        if (forced[k] >= 0) b = pos_[forced[k]];
      }
      int prevIdx = -1;
      for (std::size_t k = 0; k < layer.size(); ++k) {
        const int v = layer[k];
        if (forced[k] >= 0) {
          const int w = forced[k];
          align_[w] = v;
          align_[v] = root_[v] = root_[w];
          prevIdx = pos_[w];
          continue;
        }
        ws = up ? g_.preds[v] : g_.succs[v];
        if (ws.empty()) continue;
        std::sort(ws.begin(), ws.end(), [&](int a, int b) { return pos_[a] < pos_[b]; });
        // Three neighbours give mp = 1 and a single median, index 1; four give 1.5 and try indices
        // 1 and 2 in turn.
        const double mp = (static_cast<double>(ws.size()) - 1) / 2;
        for (int i = static_cast<int>(mp), il = static_cast<int>(mp + 0.5); i <= il; ++i) {
          const int w = ws[i];
          // The first test drops the second median once the first is taken. Strictly rising
          // prevIdx keeps segments from crossing or sharing a neighbour, and bound keeps them left
          // of the next border segment.
          if (align_[v] == v && prevIdx < pos_[w] && pos_[w] < bound[k] && !hasConflict(v, w)) {
            align_[w] = v;
            align_[v] = root_[v] = root_[w];
            prevIdx = pos_[w];
          }
        }
      }
    }
  }

  // Distance between centres, the same in either argument order. A node 40 wide beside a dummy of
  // width 0, with nodesep 50 and edgesep 20, needs 20 + 25 + 10 + 0 = 55.
  double separation(int v, int w) const {
    const Node& a = g_.nodes[v];
    const Node& b = g_.nodes[w];
    return a.width / 2 + (isDummy(a.kind) ? g_.edgesep : g_.nodesep) / 2 +
           (isDummy(b.kind) ? g_.edgesep : g_.nodesep) / 2 + b.width / 2;
  }

  std::vector<double> horizontalCompaction(const std::vector<std::vector<int>>& layering,
                                           bool reverse) {
    // Block graph: an edge between the roots of neighbouring nodes, weighted by
    // their separation.
    struct BlockEdge {
      int u, v;
      double sep;
    };
    // Edges run from the left block to the right one. Two blocks that meet in several layers get
    // several edges, and the widest separation decides.
    std::vector<BlockEdge> edges;
    for (const auto& layer : layering)
      for (std::size_t k = 1; k < layer.size(); ++k)
        edges.push_back({root_[layer[k - 1]], root_[layer[k]], separation(layer[k], layer[k - 1])});
    // Adjacency in compressed rows: outStart/inStart index into outEdges/inEdges.
    std::vector<int> outStart(n_ + 1, 0), inStart(n_ + 1, 0);
    // Counting one slot further on makes the running sum yield row starts: out-degrees 2, 0, 1
    // become 0, 2, 2, 3.
    for (const BlockEdge& e : edges) ++outStart[e.u + 1], ++inStart[e.v + 1];
    for (int v = 0; v < n_; ++v) outStart[v + 1] += outStart[v], inStart[v + 1] += inStart[v];
    std::vector<int> outEdges(edges.size()), inEdges(edges.size());
    {
      // These copies advance as write cursors, leaving the row starts intact for the loops below.
      std::vector<int> outFill(outStart.begin(), outStart.end() - 1);
      std::vector<int> inFill(inStart.begin(), inStart.end() - 1);
      for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
        outEdges[outFill[edges[e].u]++] = e;
        inEdges[inFill[edges[e].v]++] = e;
      }
    }
    std::vector<int> indeg(n_, 0);
    for (const BlockEdge& e : edges) ++indeg[e.v];
    // Doubles as the work queue: it grows while being walked by index, and a block enters once its
    // last incoming edge is counted off.
    std::vector<int> topo;
    for (const auto& layer : layering)
      for (int v : layer)
        if (root_[v] == v && indeg[v] == 0) topo.push_back(v);
    for (std::size_t i = 0; i < topo.size(); ++i)
      for (int k = outStart[topo[i]]; k < outStart[topo[i] + 1]; ++k)
        if (--indeg[edges[outEdges[k]].v] == 0) topo.push_back(edges[outEdges[k]].v);

    std::vector<double> xs(n_, 0);
    for (int b : topo) {
      // Blocks with nothing to their left start at 0; the others take the smallest x that clears
      // all left neighbours, whose x is already set by the topological order.
      double x = 0;
      for (int k = inStart[b]; k < inStart[b + 1]; ++k)
        x = std::max(x, xs[edges[inEdges[k]].u] + edges[inEdges[k]].sep);
      xs[b] = x;
    }
    // Pull blocks towards their right neighbours where that is free, except the
    // outer borders of clusters, which stay tight against their members.
    const NodeKind keep = reverse ? NodeKind::BorderLeft : NodeKind::BorderRight;
    for (auto it = topo.rbegin(); it != topo.rend(); ++it) {
      const int b = *it;
      // Walking backwards, right neighbours have already settled. A block without any keeps m
      // infinite and stays where it is.
      double m = std::numeric_limits<double>::infinity();
      for (int k = outStart[b]; k < outStart[b + 1]; ++k)
        m = std::min(m, xs[edges[outEdges[k]].v] - edges[outEdges[k]].sep);
      if (m != std::numeric_limits<double>::infinity() && g_.nodes[b].kind != keep)
        xs[b] = std::max(xs[b], m);
    }
    // Until here only roots hold a coordinate; the other members of a block take it over, which
    // makes the block vertical.
    for (const auto& layer : layering)
      for (int v : layer) xs[v] = xs[root_[v]];
    return xs;
  }

  LGraph& g_;
  int n_;
  std::vector<std::vector<int>> conflictUppers_;
  std::vector<int> root_, align_, pos_;
};

}  // namespace

// Needs the layers and orders left by orderLayers. With layer heights 30 and 50 and ranksep 40,
// the centres lie at 15 and 95. Cluster nodes are in no layer and get no coordinates here.
void assignCoordinates(LGraph& g) {
  const std::vector<double> xs = BrandesKoepf(g).run();
  double prevY = 0;
  for (const auto& layer : g.layers) {
    double maxHeight = 0;
    for (int v : layer) maxHeight = std::max(maxHeight, g.nodes[v].height);
    for (int v : layer) {
      g.nodes[v].x = xs[v];
      g.nodes[v].y = prevY + maxHeight / 2;
    }
    prevY += maxHeight + g.ranksep;
  }
}

}  // namespace orvo::layout
