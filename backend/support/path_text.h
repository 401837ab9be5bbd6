// Paths as the page sees them: one text form, forward slashes.
#pragma once

#include <algorithm>
#include <string>

namespace orvo {

// Every "\" replaced by "/".
inline std::string forward_slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace orvo
