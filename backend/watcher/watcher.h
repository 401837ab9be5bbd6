// watcher_start / watcher_stop: one recursive, debounced notifier on the workspace folder and
// on its repository's git folders that lie outside it, reporting batches as
// "workspace:fs-change". When the watched folder itself is deleted or
// moved away, the batch carries {folder, "remove"}; once a folder is back at that path it is
// watched again and reported as {folder, "modify"} with the entries it came back with.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/command.h"
#include "watcher/notifier.h"
#include "watcher/watcher_state.h"

namespace orvo {

constexpr std::chrono::milliseconds DEBOUNCE_TIMEOUT{200};
inline constexpr const char* FS_CHANGE_EVENT = "workspace:fs-change";

// "watcher init failed: …" or "watcher watch(…) failed: …".
struct WatcherError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Receives the diagnostic lines ("watcher error: …", "watcher emit failed: …").
using DiagnosticSink = std::function<void(const std::string& line)>;
void write_to_stderr(const std::string& line);

// The event kind for the UI, or nullptr for changes it is not told about.
const char* fs_change_kind(ChangeKind kind);

// The payload for a batch: {path, kind} per kept path, in order; may be empty.
Json fs_change_payload(const std::vector<ChangeEvent>& events);

// Stops the current notifier and watches `path` with a new one whose batches go to `emit`,
// along with the git folders of its repository outside it (see outside_git_folders); returns
// those whose changes it reports. Throws WatcherError when `path` cannot be watched; after that the
// new notifier stays in the slot, idle. A git folder that cannot be watched is only diagnosed.
std::vector<std::string> watcher_start(WatcherState& state, const std::string& path,
                                       EventEmitter emit,
                                       DiagnosticSink diagnostics = write_to_stderr);
// Drops the current notifier, if any, without waiting for its thread.
void watcher_stop(WatcherState& state);

}  // namespace orvo
