// The Windows notifier's system side: one recursive ReadDirectoryChangesW per watched folder,
// read with overlapped I/O so that the notifier's thread can also hand quiet paths over every
// check interval. Its records become WatchRecords (notifier_policy.h decides what they mean):
// RecordTranslator pairs the halves of a rename or a move; an overflow of the system's buffer
// (error 1022, or a read of no bytes) is lost changes, never the end of the watch.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "fs/folder_scan.h"
#include "support/wide_text.h"
#include "watcher/notifier_policy.h"
#include "watcher/notify_records_win.h"

namespace orvo {
namespace {

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_CREATION;

struct Root {
  std::string path;  // as given to watch()
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool reading = false;
  RecordTranslator translator;
  std::vector<DWORD> storage;  // the buffer the system writes records into, DWORD-aligned
  char* buffer = nullptr;
  DWORD buffer_bytes = 0;

  explicit Root(DWORD bytes)
      : storage((bytes + sizeof(DWORD) - 1) / sizeof(DWORD)),
        buffer(reinterpret_cast<char*>(storage.data())),
        buffer_bytes(static_cast<DWORD>(storage.size() * sizeof(DWORD))) {}

  ~Root() {
    if (reading) {
      ::CancelIoEx(folder, &overlapped);
      DWORD ignored;
      ::GetOverlappedResult(folder, &overlapped, &ignored, TRUE);
    }
    if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
    if (event != nullptr) ::CloseHandle(event);
  }

  // Asks for the next batch of changes; false, with GetLastError set, when it cannot.
  bool read() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    reading = ::ReadDirectoryChangesW(folder, buffer, buffer_bytes, TRUE, kFilter, nullptr,
                                      &overlapped, nullptr) != 0;
    return reading;
  }
};

int last_error() { return static_cast<int>(::GetLastError()); }

class DirectoryChanges : public WatchSystem {
 public:
  explicit DirectoryChanges(DWORD buffer_bytes) : buffer_bytes_(buffer_bytes) {}

  int watch_root(const std::string& path) override {
    if (!is_directory(path)) return static_cast<int>(ERROR_DIRECTORY);
    auto root = std::make_unique<Root>(buffer_bytes_);
    root->path = path;
    root->folder =
        ::CreateFileW(wide_path(path).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (root->folder == INVALID_HANDLE_VALUE) return last_error();
    root->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (root->event == nullptr) return last_error();
    // The first read starts here, so that changes right after watch() returns are seen.
    if (!root->read()) return last_error();
    const std::lock_guard lock(added_mutex_);
    added_.push_back(std::move(root));
    return 0;
  }

  bool watches_each_folder() const override { return false; }

  void wait(std::chrono::milliseconds timeout) override {
    {
      const std::lock_guard lock(added_mutex_);
      for (auto& root : added_) roots_.push_back(std::move(root));
      added_.clear();
    }
    std::vector<HANDLE> events;
    for (const auto& root : roots_) {
      if (root->reading) events.push_back(root->event);
    }
    const DWORD wait = static_cast<DWORD>(timeout.count());
    if (events.empty()) {
      ::Sleep(wait);
    } else {
      ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, wait);
    }
  }

  void read(std::vector<WatchRecord>& out) override {
    for (auto it = roots_.begin(); it != roots_.end();) {
      Root& root = **it;
      bool ended = false;
      if (root.reading) {
        DWORD bytes = 0;
        if (::GetOverlappedResult(root.folder, &root.overlapped, &bytes, FALSE) != 0) {
          root.reading = false;
          take(root, bytes, out);
        } else if (const DWORD code = ::GetLastError(); code != ERROR_IO_INCOMPLETE) {
          root.reading = false;
          ended = ends_watch(root, code, out);
        }
      }
      if (!ended && !root.reading && !root.read()) ended = ends_watch(root, ::GetLastError(), out);
      it = ended ? roots_.erase(it) : it + 1;
    }
  }

 private:
  // A failed read: error 1022 is the system's buffer overflowing, as an asynchronous read or a
  // read being started reports it (lost changes: the folder is read on); any other error ends
  // the watch of the folder. True when it ended.
  static bool ends_watch(const Root& root, DWORD code, std::vector<WatchRecord>& out) {
    if (code == ERROR_NOTIFY_ENUM_DIR) {
      out.push_back(WatchRecord::about(WatchRecord::Kind::ChangesLost, root.path));
      return false;
    }
    out.push_back(
        WatchRecord::about(WatchRecord::Kind::RootUnreadable, root.path, static_cast<int>(code)));
    return true;
  }

  // A read of no bytes: the system's buffer overflowed.
  static void take(Root& root, DWORD bytes, std::vector<WatchRecord>& out) {
    if (bytes == 0) {
      out.push_back(WatchRecord::about(WatchRecord::Kind::ChangesLost, root.path));
      return;
    }
    for (RawChange& change :
         root.translator.translate(root.path, decode_notify_buffer(root.buffer, bytes)))
      out.push_back(WatchRecord::changed(std::move(change)));
  }

  const DWORD buffer_bytes_;
  std::mutex added_mutex_;  // guards `added_`: watch_root may run on the caller's thread
  std::vector<std::unique_ptr<Root>> added_;  // watched, not yet taken by wait()
  std::vector<std::unique_ptr<Root>> roots_;  // only touched by the notifier's thread
};

}  // namespace

std::unique_ptr<Notifier> make_windows_notifier(std::chrono::milliseconds debounce,
                                                NotifierHandler handler, DWORD buffer_bytes) {
  return make_system_notifier(debounce, std::move(handler),
                              std::make_unique<DirectoryChanges>(buffer_bytes));
}

std::unique_ptr<Notifier> make_notifier(std::chrono::milliseconds debounce,
                                        NotifierHandler handler) {
  return make_windows_notifier(debounce, std::move(handler), kChangeBufferBytes);
}

}  // namespace orvo
