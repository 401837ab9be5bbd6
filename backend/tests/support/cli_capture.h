// Runs a command-line tool in-process with its output streams captured.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvo::testing {

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

inline CliRun capture(int (*cli)(const std::vector<std::string>&),
                      const std::vector<std::string>& args) {
  std::ostringstream out, err;
  auto* oldOut = std::cout.rdbuf(out.rdbuf());
  auto* oldErr = std::cerr.rdbuf(err.rdbuf());
  const int code = cli(args);
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {code, out.str(), err.str()};
}

}  // namespace orvo::testing
