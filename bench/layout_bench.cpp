// Layout time of generated diagrams of 10 to 1000 elements, alone and as the
// whole keystroke path (parse, layout, render), with the edge crossings of the
// result as a counter. With ORVO_LAYOUT_FILES set (paths separated by ':'),
// BM_LayoutFile/<path> lays out each of those files instead; bench/compare-dagre
// uses it to compare against the reference engine.
#include <benchmark/benchmark.h>

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvo/layout.h"
#include "orvo/parser.h"
#include "orvo/render.h"
#include "support/generated_diagram.h"

namespace {

using orvo::bench::generatedDiagram;

// Proper crossings between the polylines of two different edges: the segments
// cross at a single point interior to both (touching and collinear do not count).
long long edgeCrossings(const orvo::DiagramLayout& layout) {
  struct Segment {
    std::size_t edge;
    orvo::Point a, b;
  };
  std::vector<Segment> segments;
  for (std::size_t k = 0; k < layout.edges.size(); ++k) {
    const auto& p = layout.edges[k].points;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) segments.push_back({k, p[i], p[i + 1]});
  }
  auto side = [](orvo::Point a, orvo::Point b, orvo::Point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  auto opposite = [](double d1, double d2) { return (d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0); };
  long long count = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    for (std::size_t j = i + 1; j < segments.size(); ++j) {
      const Segment& t = segments[j];
      if (s.edge == t.edge) continue;
      if (opposite(side(t.a, t.b, s.a), side(t.a, t.b, s.b)) &&
          opposite(side(s.a, s.b, t.a), side(s.a, s.b, t.b)))
        ++count;
    }
  }
  return count;
}

// Summed length of the edge polylines.
double edgeLength(const orvo::DiagramLayout& layout) {
  double length = 0;
  for (const auto& edge : layout.edges)
    for (std::size_t i = 0; i + 1 < edge.points.size(); ++i)
      length += std::hypot(edge.points[i + 1].x - edge.points[i].x,
                           edge.points[i + 1].y - edge.points[i].y);
  return length;
}

void setCounters(benchmark::State& state, const orvo::DiagramLayout& layout) {
  state.counters["crossings"] = static_cast<double>(edgeCrossings(layout));
  state.counters["edge_length"] = edgeLength(layout);
  state.counters["width"] = layout.width;
  state.counters["height"] = layout.height;
}

void BM_Layout(benchmark::State& state) {
  const orvo::DiagramModel model =
      orvo::parseDiagram(generatedDiagram(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(orvo::layoutDiagram(model));
  setCounters(state, orvo::layoutDiagram(model));
}

void BM_ParseLayoutRender(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const orvo::DiagramModel model = orvo::parseDiagram(text);
    benchmark::DoNotOptimize(orvo::renderDiagramSvg(model, orvo::layoutDiagram(model)));
  }
}

BENCHMARK(BM_Layout)->Arg(10)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_ParseLayoutRender)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void layoutFile(benchmark::State& state, const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const orvo::DiagramModel model = orvo::parseDiagram(text.str());
  for (auto _ : state) benchmark::DoNotOptimize(orvo::layoutDiagram(model));
  setCounters(state, orvo::layoutDiagram(model));
}

const bool kFilesRegistered = [] {
  const char* list = std::getenv("ORVO_LAYOUT_FILES");
  if (list == nullptr) return false;
  std::stringstream paths(list);
  std::string path;
  while (std::getline(paths, path, ':'))
    if (!path.empty())
      benchmark::RegisterBenchmark(("BM_LayoutFile/" + path).c_str(), layoutFile, path)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
