// What counts as a diagram file, for the folder scan, the search and git alike.
#pragma once

#include <string_view>

namespace orvo {

inline constexpr std::string_view kDiagramExtension = "c4";

// Whether the last component of `path` (a bare name works too) names a diagram: its extension,
// the part after the name's last dot unless that dot begins the name, is exactly "c4".
// Plan.C4, x.c4.tmp and a file named .c4 are not diagrams.
bool is_diagram_file(std::string_view path);

}  // namespace orvo
