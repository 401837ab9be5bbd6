// Windows: a handle closed on every path out of a scope. The APIs answer "no handle" with
// either null or INVALID_HANDLE_VALUE, depending on the call; both count as empty here.
#pragma once

#include <windows.h>

namespace orvo {

class WinHandle {
 public:
  explicit WinHandle(HANDLE handle = nullptr) : handle_(handle) {}
  WinHandle(const WinHandle&) = delete;
  WinHandle& operator=(const WinHandle&) = delete;
  ~WinHandle() { close(); }

  HANDLE get() const { return handle_; }
  // Where an API writes a handle it opens.
  HANDLE* out() { return &handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  // Closes now; false when closing failed (for a file written to: its data may not have
  // reached the disk).
  bool close() {
    const bool ok = !valid() || ::CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return ok;
  }

 private:
  HANDLE handle_;
};

}  // namespace orvo
