// `orvo import FILE.puml|FILE.mmd|FILE.md [-o OUT.c4]` reads a PlantUML or Mermaid C4 diagram
// and writes it as a .c4 diagram, saying on stderr what it skipped or changed, line by line.
#pragma once

#include <string>
#include <vector>

namespace orvo {

int run_import_cli(const std::vector<std::string>& args);

}  // namespace orvo
