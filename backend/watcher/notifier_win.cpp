// The Windows notifier: one recursive ReadDirectoryChangesW per watched folder, read with
// overlapped I/O so the thread can also hand quiet paths over every check interval. The two
// halves of a rename or a move come one after the other in a buffer; RecordTranslator gives
// them one cookie, which is how the debouncer pairs them. An overflow of the system's buffer
// (a burst of changes) is a rescan, never the end of the watch.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fs/folder_scan.h"
#include "support/os_error.h"
#include "support/wide_text.h"
#include "watcher/debouncer.h"
#include "watcher/notifier.h"
#include "watcher/notify_records_win.h"

namespace orvo {
namespace {

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_CREATION;
// Beyond this many pending events everything is handed over at once, so a long burst cannot
// grow the queue without bound.
constexpr std::size_t kMaxPending = 65536;

struct Root {
  std::string path;  // as given to watch()
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool reading = false;
  RecordTranslator translator;
  // When the system last dropped changes of this folder, while a rescan is due.
  std::optional<std::chrono::steady_clock::time_point> lost_changes;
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

  // Asks for the next batch of changes; false when the folder can be read no more.
  bool read() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    reading = ::ReadDirectoryChangesW(folder, buffer, buffer_bytes, TRUE, kFilter, nullptr,
                                      &overlapped, nullptr) != 0;
    return reading;
  }
};

struct Shared {
  Shared(std::chrono::milliseconds debounce, NotifierHandler handler, DWORD buffer_bytes)
      : interval(debounce / 4),
        handler(std::move(handler)),
        buffer_bytes(buffer_bytes),
        debouncer(debounce) {}

  const std::chrono::milliseconds interval;
  const NotifierHandler handler;
  const DWORD buffer_bytes;
  std::atomic<bool> stop{false};

  std::mutex mutex;                          // guards `added`: watch() runs on the caller's thread
  std::vector<std::unique_ptr<Root>> added;  // watched, not yet taken by the thread

  // Only touched by the notifier's thread.
  std::vector<std::unique_ptr<Root>> roots;
  Debouncer debouncer;
  std::vector<std::string> errors;

  // Records every entry below `dir` as created (after lost events).
  void report_tree(const std::string& dir, Debouncer::Clock::time_point now) {
    std::vector<DirEntry> entries;
    if (list_directory(dir, true, entries) != 0) return;
    for (const DirEntry& e : entries) {
      const std::string path = join_path(dir, e.name);
      debouncer.add(RawChange{RawChange::Kind::Create, path}, now);
      if (e.type == DirEntry::Type::Directory) report_tree(path, now);
    }
  }

  // The system dropped changes (its buffer overflowed during a burst): the folder is watched
  // on, and once the burst has calmed down for a check interval every entry is reported, so
  // that the receiver rescans. One report for a whole burst, however often it overflowed.
  void lost_changes(Root& root, Debouncer::Clock::time_point now) {
    if (!root.lost_changes)
      errors.push_back("change buffer overflowed, changes were lost; rescanning " + root.path);
    root.lost_changes = now;
  }

  void rescan_when_calm(Root& root, Debouncer::Clock::time_point now) {
    if (!root.lost_changes || now - *root.lost_changes < interval) return;
    root.lost_changes.reset();
    report_tree(root.path, now);
  }

  void handle(Root& root, DWORD bytes) {
    const auto now = Debouncer::Clock::now();
    if (bytes == 0) {
      lost_changes(root, now);
      return;
    }
    const std::vector<RawChange> changes =
        root.translator.translate(root.path, decode_notify_buffer(root.buffer, bytes));
    for (const RawChange& change : changes) debouncer.add(change, now);
  }

  // The watched folder can be read no more (removed, or its volume gone).
  void lose_root(Root& root, DWORD code) {
    errors.push_back("watched folder lost: " + root.path + ": " +
                     os_error_text(static_cast<int>(code)));
    debouncer.add(RawChange{RawChange::Kind::Remove, root.path}, Debouncer::Clock::now());
  }
};

void run(std::shared_ptr<Shared> s) {
  auto last_check = Debouncer::Clock::now();
  while (!s->stop.load()) {
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      for (auto& root : s->added) s->roots.push_back(std::move(root));
      s->added.clear();
    }
    std::vector<HANDLE> events;
    for (auto it = s->roots.begin(); it != s->roots.end();) {
      if (!(*it)->reading && !(*it)->read()) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_NOTIFY_ENUM_DIR) {  // lost changes: read again next round
          s->lost_changes(**it, Debouncer::Clock::now());
          ++it;
          continue;
        }
        s->lose_root(**it, code);
        it = s->roots.erase(it);
        continue;
      }
      events.push_back((*it)->event);
      ++it;
    }
    const DWORD wait = static_cast<DWORD>(s->interval.count());
    if (events.empty()) {
      ::Sleep(wait);
    } else {
      ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, wait);
    }
    for (auto it = s->roots.begin(); it != s->roots.end();) {
      Root& root = **it;
      DWORD bytes = 0;
      if (::GetOverlappedResult(root.folder, &root.overlapped, &bytes, FALSE) != 0) {
        root.reading = false;
        s->handle(root, bytes);
      } else if (const DWORD code = ::GetLastError(); code == ERROR_NOTIFY_ENUM_DIR) {
        // The overflow as the asynchronous read reports it: not the folder's end.
        root.reading = false;
        s->lost_changes(root, Debouncer::Clock::now());
      } else if (code != ERROR_IO_INCOMPLETE) {
        root.reading = false;
        s->lose_root(root, code);
        it = s->roots.erase(it);
        continue;
      }
      s->rescan_when_calm(root, Debouncer::Clock::now());
      ++it;
    }
    s->debouncer.expire_unpaired();

    std::vector<std::string> errors;
    std::vector<ChangeEvent> events_out;
    errors.swap(s->errors);
    const auto now = Debouncer::Clock::now();
    if (s->debouncer.pending() > kMaxPending) {
      events_out = s->debouncer.take_all();
    } else if (now - last_check >= s->interval) {
      last_check = now;
      events_out = s->debouncer.take_quiet(now);
    }
    if (s->stop.load()) break;
    if (!errors.empty() && s->handler.on_errors) s->handler.on_errors(errors);
    if (!events_out.empty() && s->handler.on_events) s->handler.on_events(events_out);
  }
}

class WindowsNotifier : public Notifier {
 public:
  explicit WindowsNotifier(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    std::thread(run, shared_).detach();
  }
  ~WindowsNotifier() override { shared_->stop.store(true); }

  void watch(const std::string& path) override {
    auto root = std::make_unique<Root>(shared_->buffer_bytes);
    root->path = path;
    if (!is_directory(path)) throw NotifierError(os_error_text(ERROR_DIRECTORY));
    root->folder =
        ::CreateFileW(wide_path(path).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (root->folder == INVALID_HANDLE_VALUE)
      throw NotifierError(os_error_text(static_cast<int>(::GetLastError())));
    root->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (root->event == nullptr)
      throw NotifierError(os_error_text(static_cast<int>(::GetLastError())));
    // The first read starts here, so that changes right after watch() returns are seen.
    if (!root->read()) throw NotifierError(os_error_text(static_cast<int>(::GetLastError())));
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->added.push_back(std::move(root));
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<Notifier> make_windows_notifier(std::chrono::milliseconds debounce,
                                                NotifierHandler handler, DWORD buffer_bytes) {
  return std::make_unique<WindowsNotifier>(
      std::make_shared<Shared>(debounce, std::move(handler), buffer_bytes));
}

std::unique_ptr<Notifier> make_notifier(std::chrono::milliseconds debounce,
                                        NotifierHandler handler) {
  return make_windows_notifier(debounce, std::move(handler), kChangeBufferBytes);
}

}  // namespace orvo
