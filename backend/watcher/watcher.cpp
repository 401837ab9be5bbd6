/*
 * Keeps one notifier in the shared slot and turns its batches into JSON for the emitter. A start
 * stops the old notifier, builds a new one with its handlers, then stores it and adds its watches
 * under the slot's lock. From then on batches pass through the handlers, which filter them and
 * send failures to the diagnostic sink.
 */
#include "watcher/watcher.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "search/unicode_text.h"
#include "watcher/git_folders.h"

namespace orvo {

void write_to_stderr(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

const char* fs_change_kind(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Create:
    case ChangeKind::Modify:
      return "modify";
    case ChangeKind::ModifyName:
      return "rename";
    case ChangeKind::Remove:
      return "remove";
    case ChangeKind::ModifyMetadata:
    case ChangeKind::Access:
    case ChangeKind::Other:
      return nullptr;
  }
  return nullptr;
}

Json fs_change_payload(const std::vector<ChangeEvent>& events) {
  Json payload = Json::array();
  for (const ChangeEvent& ev : events) {
    const char* kind = fs_change_kind(ev.kind);
    if (kind == nullptr) continue;
    // A ModifyName event with two paths gives two items, both "rename".
    for (const std::string& path : ev.paths) {
      Json item = Json::object();
      item["path"] = forward_slashes(utf8_lossy(path));
      item["kind"] = kind;
      payload.push_back(std::move(item));
    }
  }
  return payload;
}

namespace {

NotifierHandler make_handler(EventEmitter emit, DiagnosticSink diagnostics) {
  NotifierHandler handler;
  handler.on_errors = [diagnostics](const std::vector<std::string>& errors) {
    for (const std::string& e : errors) diagnostics("watcher error: " + e);
  };
  handler.on_events = [emit = std::move(emit),
                       diagnostics](const std::vector<ChangeEvent>& events) {
    Json payload = fs_change_payload(events);
    // A batch holding only unreported kinds, such as Access, emits nothing.
    if (payload.empty()) return;
    try {
      emit(FS_CHANGE_EVENT, payload);
    } catch (const std::exception& e) {
      // A std::exception from the emitter ends here as a diagnostic line and does not reach the
      // notifier that called the handler.
      diagnostics(std::string("watcher emit failed: ") + e.what());
    }
  };
  return handler;
}

}  // namespace

std::vector<std::string> watcher_start(WatcherState& state, const std::string& path,
                                       EventEmitter emit, DiagnosticSink diagnostics) {
  watcher_stop(state);
  std::unique_ptr<Notifier> notifier;
  try {
    // The sink is copied, not moved, because the git folder loop below still needs it.
    notifier = make_notifier(DEBOUNCE_TIMEOUT, make_handler(std::move(emit), diagnostics));
  } catch (const NotifierError& e) {
    throw WatcherError(std::string("watcher init failed: ") + e.what());
  }
  std::vector<std::string> git_folders;
  // The lock is held for the whole block, so a sink called from it must not start or stop the same
  // state: the mutex is not recursive.
  state.with_slot([&](std::unique_ptr<Notifier>& slot) {
    // Another start may have filled the slot since watcher_stop released the lock.
    slot.reset();
    slot = std::move(notifier);
    try {
      slot->watch(path);
    } catch (const NotifierError& e) {
      throw WatcherError("watcher watch(" + path + ") failed: " + e.what());
    }
    for (const std::string& folder : outside_git_folders(path)) {
      // A linked worktree's own folder lies in the common one, and is watched with it.
      const bool covered = std::any_of(git_folders.begin(), git_folders.end(), [&](auto& w) {
        // The added slash keeps "/r/.git2" from counting as inside "/r/.git", while
        // "/r/.git/worktrees/x" does. Only folders already accepted are compared, so the order of
        // the list matters.
        return folder.compare(0, w.size() + 1, w + "/") == 0;
      });
      try {
        if (!covered) slot->watch(folder);
        // Covered folders are listed too. A failed watch skips this line, so a folder inside the
        // failed one still gets its own watch.
        git_folders.push_back(folder);
      } catch (const NotifierError& e) {
        diagnostics("watcher watch(" + folder + ") failed: " + e.what());
      }
    }
  });
  return git_folders;
}

void watcher_stop(WatcherState& state) {
  // Moving the notifier out empties the slot under the lock; its destructor then runs with the
  // lock released.
  std::unique_ptr<Notifier> old =
      state.with_slot([](std::unique_ptr<Notifier>& slot) { return std::move(slot); });
  old.reset();
}

}  // namespace orvo
