// The keystroke path of the diagram view, step by step and whole, on generated
// diagrams of 10 to 2000 elements (gen_c4.py N 1; ORVO_GEN_C4 overrides its path);
// the layout at 250 to 2000 elements gives the growth exponent.
// BM_PipelineModule is the same work as one render call of the WebAssembly module
// (with the model JSON), the native side of bench/wasm-vs-native.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "orvo/layout.h"
#include "orvo/model_json.h"
#include "orvo/parser.h"
#include "orvo/render.h"
#include "support/generated_diagram.h"

namespace {

using orvo::bench::generatedDiagram;

void BM_PipelineParse(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(orvo::parseDiagram(text));
}

// A fresh layout: the engine keeps the last graph's ordering for a graph of the same
// structure, so an unrelated graph is laid out between the timed runs.
void BM_PipelineLayout(benchmark::State& state) {
  const orvo::DiagramModel model =
      orvo::parseDiagram(generatedDiagram(static_cast<int>(state.range(0))));
  const orvo::DiagramModel unrelated = orvo::parseDiagram("person a \"A\"\n");
  for (auto _ : state) {
    state.PauseTiming();
    orvo::layoutDiagram(unrelated);
    state.ResumeTiming();
    benchmark::DoNotOptimize(orvo::layoutDiagram(model));
  }
}

// A keystroke's layout: one element's description grows by a letter, the structure stays.
void BM_PipelineLayoutKeystroke(benchmark::State& state) {
  orvo::DiagramModel model = orvo::parseDiagram(generatedDiagram(static_cast<int>(state.range(0))));
  std::string& description = model.elements.front().description;
  const std::string typed = description;
  int key = 0;
  for (auto _ : state) {
    description = typed + std::string(static_cast<std::size_t>(key++ % 40), 'x');
    benchmark::DoNotOptimize(orvo::layoutDiagram(model));
  }
}

void BM_PipelineRender(benchmark::State& state) {
  const orvo::DiagramModel model =
      orvo::parseDiagram(generatedDiagram(static_cast<int>(state.range(0))));
  const orvo::DiagramLayout layout = orvo::layoutDiagram(model);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = orvo::renderDiagramSvg(model, layout);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}

void BM_Pipeline(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const orvo::DiagramModel model = orvo::parseDiagram(text);
    benchmark::DoNotOptimize(orvo::renderDiagramSvg(model, orvo::layoutDiagram(model)));
  }
}

void BM_PipelineModule(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const orvo::DiagramModel model = orvo::parseDiagram(text);
    benchmark::DoNotOptimize(orvo::modelToJson(model));
    benchmark::DoNotOptimize(orvo::renderDiagramSvg(model, orvo::layoutDiagram(model)));
  }
}

#define PIPELINE_SIZES ->Arg(10)->Arg(50)->Arg(200)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)
BENCHMARK(BM_PipelineParse) PIPELINE_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PipelineLayout) PIPELINE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineLayoutKeystroke) PIPELINE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineRender) PIPELINE_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline) PIPELINE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineModule) PIPELINE_SIZES->Unit(benchmark::kMillisecond);

}  // namespace
