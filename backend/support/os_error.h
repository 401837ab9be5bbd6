// The text of an operating-system error number.
#pragma once

#include <cstring>
#include <string>

namespace orvo {

#ifdef _WIN32
// "{message} (os error {code})" for a Win32 error code (GetLastError): the Windows build
// reports the system's own codes, as its file and process calls give them.
std::string os_error_text(int code);
#else
// "{message} (os error {code})" for an errno value.
inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}
#endif

}  // namespace orvo
