// Parse (and JSON) time of generated diagrams of 10 to 1000 elements.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "orvo/model_json.h"
#include "orvo/parser.h"

namespace {

constexpr const char* kGenerator = "/work/shared/bench/gen_c4.py";

// The generated text for `elements`, made once per size.
const std::string& diagramText(int elements) {
  static std::map<int, std::string> cache;
  auto it = cache.find(elements);
  if (it != cache.end()) return it->second;
  const std::string command =
      "python3 " + std::string(kGenerator) + " " + std::to_string(elements) + " 1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  if (::pclose(pipe) != 0 || text.empty()) throw std::runtime_error("failed: " + command);
  return cache.emplace(elements, std::move(text)).first->second;
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = diagramText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(orvo::parseDiagram(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseToJson(benchmark::State& state) {
  const std::string& text = diagramText(static_cast<int>(state.range(0)));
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
