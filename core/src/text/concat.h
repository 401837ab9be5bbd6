// Text joined from pieces in one allocation (and without GCC 12's false -Wrestrict warnings
// about `"literal" + std::string`).
#pragma once

#include <string>
#include <string_view>

namespace orvo::text {

template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ...));
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace orvo::text
