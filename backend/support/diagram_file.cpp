/*
 * Isolates the last path component and compares the text after its last dot, case included,
 * without touching the disk.
 */
#include "support/diagram_file.h"

namespace orvo {

bool is_diagram_file(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == kDiagramExtension;
}

}  // namespace orvo
