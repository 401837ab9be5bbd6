// The Windows notifier: one recursive ReadDirectoryChangesW per watched folder, read with
// overlapped I/O so the thread can also hand quiet paths over every check interval. The two
// halves of a rename come one after the other in a buffer; they share a cookie, which is how
// the debouncer pairs them.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "fs/folder_scan.h"
#include "support/os_error.h"
#include "support/wide_text.h"
#include "watcher/debouncer.h"
#include "watcher/notifier.h"

namespace orvo {
namespace {

constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                          FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                          FILE_NOTIFY_CHANGE_CREATION;
// Beyond this many pending events everything is handed over at once, so a long burst cannot
// grow the queue without bound.
constexpr std::size_t kMaxPending = 65536;
constexpr DWORD kBufferBytes = 64 * 1024;

struct Root {
  std::string path;  // as given to watch()
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool reading = false;
  alignas(DWORD) char buffer[kBufferBytes];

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
    reading = ::ReadDirectoryChangesW(folder, buffer, kBufferBytes, TRUE, kFilter, nullptr,
                                      &overlapped, nullptr) != 0;
    return reading;
  }
};

struct Shared {
  Shared(std::chrono::milliseconds debounce, NotifierHandler handler)
      : interval(debounce / 4), handler(std::move(handler)), debouncer(debounce) {}

  const std::chrono::milliseconds interval;
  const NotifierHandler handler;
  std::atomic<bool> stop{false};

  std::mutex mutex;                          // guards `added`: watch() runs on the caller's thread
  std::vector<std::unique_ptr<Root>> added;  // watched, not yet taken by the thread

  // Only touched by the notifier's thread.
  std::vector<std::unique_ptr<Root>> roots;
  Debouncer debouncer;
  std::uint32_t next_cookie = 1;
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

  void handle(Root& root, DWORD bytes) {
    const auto now = Debouncer::Clock::now();
    if (bytes == 0) {  // the system's buffer overflowed: events were lost
      errors.push_back("change queue overflowed, events were lost; reporting all of " + root.path);
      report_tree(root.path, now);
      return;
    }
    std::uint32_t rename_cookie = 0;
    for (DWORD offset = 0;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(root.buffer + offset);
      std::string name =
          narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR)));
      for (char& c : name) {
        if (c == '\\') c = '/';
      }
      const std::string path = join_path(root.path, name);
      switch (info->Action) {
        case FILE_ACTION_ADDED:
          debouncer.add(RawChange{RawChange::Kind::Create, path}, now);
          break;
        case FILE_ACTION_REMOVED:
          debouncer.add(RawChange{RawChange::Kind::Remove, path}, now);
          break;
        case FILE_ACTION_MODIFIED:
          debouncer.add(RawChange{RawChange::Kind::Modify, path}, now);
          break;
        case FILE_ACTION_RENAMED_OLD_NAME:
          rename_cookie = next_cookie++;
          if (next_cookie == 0) next_cookie = 1;
          debouncer.add(RawChange{RawChange::Kind::RenameFrom, path, rename_cookie}, now);
          break;
        case FILE_ACTION_RENAMED_NEW_NAME:
          // Without an old name just before it, something moved in from outside the tree.
          if (rename_cookie == 0) {
            debouncer.add(RawChange{RawChange::Kind::Create, path}, now);
          } else {
            debouncer.add(RawChange{RawChange::Kind::RenameTo, path, rename_cookie}, now);
          }
          rename_cookie = 0;
          break;
        default:
          break;
      }
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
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
        s->lose_root(**it, ::GetLastError());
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
      } else if (const DWORD code = ::GetLastError(); code != ERROR_IO_INCOMPLETE) {
        root.reading = false;
        s->lose_root(root, code);
        it = s->roots.erase(it);
        continue;
      }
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
    auto root = std::make_unique<Root>();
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

std::unique_ptr<Notifier> make_notifier(std::chrono::milliseconds debounce,
                                        NotifierHandler handler) {
  return std::make_unique<WindowsNotifier>(std::make_shared<Shared>(debounce, std::move(handler)));
}

}  // namespace orvo
