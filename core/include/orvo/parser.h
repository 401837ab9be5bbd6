// The .c4 line-based DSL parser. Never fails: problems become diagnostics.
#pragma once

#include <string_view>

#include "orvo/model.h"

namespace orvo {

DiagramModel parseDiagram(std::string_view source);

}  // namespace orvo
