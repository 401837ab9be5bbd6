// Windows only: the notifier with a buffer of a chosen size, and the records of a
// ReadDirectoryChangesW buffer as the debouncer's raw changes.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "watcher/debouncer.h"
#include "watcher/notifier.h"

namespace orvo {

// The records of one read: 64 KiB, the most a folder on a network share takes.
inline constexpr DWORD kChangeBufferBytes = 64 * 1024;

// make_notifier with a change buffer of `buffer_bytes`: a small one overflows at a small burst.
std::unique_ptr<Notifier> make_windows_notifier(std::chrono::milliseconds debounce,
                                                NotifierHandler handler, DWORD buffer_bytes);

// One record of the buffer: its FILE_ACTION_* and its name below the watched folder, in
// UTF-8 with "/" separators.
struct NotifyRecord {
  DWORD action;
  std::string name;
};

std::vector<NotifyRecord> decode_notify_buffer(const char* buffer, DWORD bytes);

// Turns the records of one buffer into raw changes of paths below `root`, pairing the halves
// of a move into a rename with one cookie:
// - a rename within a folder: RENAMED_OLD_NAME, then RENAMED_NEW_NAME;
// - a move from one folder to another, which the system reports as REMOVED of the old path
//   followed at once by ADDED of the same name in the other folder.
// `open_rename` carries the cookie of an old name that ended a buffer, so that its new name
// at the start of the next buffer still pairs; 0 when there is none. Cookies come from
// `next_cookie`, never 0.
class RecordTranslator {
 public:
  std::vector<RawChange> translate(const std::string& root,
                                   const std::vector<NotifyRecord>& records);

 private:
  std::uint32_t new_cookie();

  std::uint32_t next_cookie_ = 1;
  std::uint32_t open_rename_ = 0;
};

}  // namespace orvo
