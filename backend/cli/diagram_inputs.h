// The diagrams a command-line tool was pointed at: files as named, and every .c4 file below a
// folder, in the order the workspace tree shows them.
#pragma once

#include <string>
#include <vector>

namespace orvo {

struct DiagramInput {
  std::string path;   // what to read ("-" for standard input)
  std::string shown;  // how to name it: as given, the folder joined with the path below it,
                      // or "<stdin>"
  std::string error;  // a folder that could not be listed: why (then `path` is the folder)
};

// Expands `paths` in order. A folder gives its .c4 files (hidden entries and links left out,
// as in the workspace tree); one without any is said on stderr, prefixed with `tool`.
std::vector<DiagramInput> expandDiagramInputs(const std::vector<std::string>& paths,
                                              const char* tool);

}  // namespace orvo
