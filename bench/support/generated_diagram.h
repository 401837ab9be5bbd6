// Generated .c4 texts for the benchmarks: gen_c4.py N 1 from the shared benchmark folder
// (ORVO_GEN_C4 overrides its path), made once per size.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace orvo::bench {

inline const std::string& generatedDiagram(int elements) {
  static std::map<int, std::string> cache;
  if (auto it = cache.find(elements); it != cache.end()) return it->second;
  const char* env = std::getenv("ORVO_GEN_C4");
  const std::string generator = env != nullptr ? env : "/work/shared/bench/gen_c4.py";
  const std::string command = "python3 " + generator + " " + std::to_string(elements) + " 1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  if (::pclose(pipe) != 0 || text.empty()) throw std::runtime_error("failed: " + command);
  return cache.emplace(elements, std::move(text)).first->second;
}

}  // namespace orvo::bench
