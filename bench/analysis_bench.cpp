// The language analysis on generated diagrams of 10 to 2000 elements, beside the keystroke
// path it adds to: BM_AnalysisCheck is what the editor's checks cost per keystroke (parse with
// the outline, every check, the JSON the WebAssembly module returns); compare it with
// BM_Pipeline of pipeline_bench.cpp (parse, layout, render) at the same size.
// BM_AnalysisComplete and BM_AnalysisDefinition are one question on an analysed text.
#include <benchmark/benchmark.h>

#include <string>

#include "orvo/analysis.h"
#include "orvo/analysis_json.h"
#include "support/generated_diagram.h"

namespace {

using orvo::bench::generatedDiagram;

// The workspace of a drilldown-heavy diagram: every target exists but one in eight.
orvo::ListedFiles filesFor(const orvo::DocumentAnalysis& doc) {
  std::vector<std::string> paths = {"context.c4"};
  int i = 0;
  for (const auto& [id, target] : doc.model().drilldowns)
    if (i++ % 8 != 0) paths.push_back(target);
  return orvo::ListedFiles(std::move(paths));
}

void BM_AnalysisCheck(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  const orvo::ListedFiles files = filesFor(orvo::DocumentAnalysis(text));
  const orvo::DocumentContext context{"context.c4", &files};
  std::size_t found = 0;
  for (auto _ : state) {
    const orvo::DocumentAnalysis doc(text);
    const auto diagnostics = doc.diagnostics(context, {true});
    found = diagnostics.size();
    benchmark::DoNotOptimize(orvo::diagnosticsToJson(diagnostics));
  }
  state.counters["diagnostics"] = static_cast<double>(found);
}

// The cursor after the arrow of the last relationship line.
orvo::TextPosition afterLastArrow(const orvo::DocumentAnalysis& doc) {
  for (auto it = doc.outline().statements.rbegin(); it != doc.outline().statements.rend(); ++it)
    if (it->kind == orvo::StatementKind::Relationship) return doc.positionOf(it->target.begin);
  return {1, 1};
}

void BM_AnalysisComplete(benchmark::State& state) {
  const orvo::DocumentAnalysis doc(generatedDiagram(static_cast<int>(state.range(0))));
  const orvo::TextPosition at = afterLastArrow(doc);
  for (auto _ : state) benchmark::DoNotOptimize(orvo::completionToJson(doc.complete(at, {})));
}

void BM_AnalysisDefinition(benchmark::State& state) {
  const orvo::DocumentAnalysis doc(generatedDiagram(static_cast<int>(state.range(0))));
  const orvo::TextPosition at = afterLastArrow(doc);
  for (auto _ : state) benchmark::DoNotOptimize(doc.definition(at, {}));
}

#define ANALYSIS_SIZES ->Arg(10)->Arg(200)->Arg(500)->Arg(2000)
BENCHMARK(BM_AnalysisCheck) ANALYSIS_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalysisComplete) ANALYSIS_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnalysisDefinition) ANALYSIS_SIZES->Unit(benchmark::kMicrosecond);

}  // namespace
