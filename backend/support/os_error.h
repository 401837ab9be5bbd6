// The text of an operating-system error number.
#pragma once

#include <cstring>
#include <string>

namespace orvo {

// "{message} (os error {code})" for an errno value.
inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace orvo
