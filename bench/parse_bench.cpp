// Parse (and JSON) time of generated diagrams of 10 to 1000 elements.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "orvo/model_json.h"
#include "orvo/parser.h"
#include "support/generated_diagram.h"

namespace {

using orvo::bench::generatedDiagram;

// The text comes from a cache kept per size, so the generator process runs before the timed loop
// and at most once for each size. The reference stays valid because std::map never moves its
// entries.
void BM_Parse(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(orvo::parseDiagram(text));
  // Total bytes over all iterations, from which the library derives a throughput comparable across
  // sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Parses afresh in each iteration, so the cost of writing JSON is the difference from BM_Parse.
void BM_ParseToJson(benchmark::State& state) {
  const std::string& text = generatedDiagram(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(orvo::modelToJson(orvo::parseDiagram(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Parse)->Arg(10)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseToJson)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
