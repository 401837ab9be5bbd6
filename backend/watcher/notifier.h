// A recursive, debounced file-system change notifier. The platform supplies the implementation
// (make_notifier); everything above it only sees reduced, typed changes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo {

enum class ChangeKind {
  Create,          // a file or folder appeared
  Modify,          // contents changed, or an unspecified modification
  ModifyName,      // renamed or moved; a paired rename carries the old path, then the new one
  ModifyMetadata,  // attributes, times, permissions
  Remove,
  Access,  // opened, read, closed
  Other,
};

struct ChangeEvent {
  ChangeKind kind;
  std::vector<std::string> paths;
};

struct NotifierHandler {
  // A batch of changes of paths that have been quiet for the debounce timeout, in the order
  // they happened. Called on the notifier's own thread.
  std::function<void(const std::vector<ChangeEvent>&)> on_events;
  // The notifier's own failures (lost events, the watched folder gone), as descriptions.
  std::function<void(const std::vector<std::string>&)> on_errors;
};

// The cause of a failed set-up or watch, as the system describes it.
struct NotifierError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Notifier {
 public:
  // Dropping a notifier stops it: its thread ends on its own within one check interval;
  // nobody waits for it.
  virtual ~Notifier() = default;
  // Watches `path` and everything below it, including sub-folders created later.
  // Throws NotifierError.
  virtual void watch(const std::string& path) = 0;
};

// The platform's notifier; handlers run on its thread, every `debounce` / 4.
// Throws NotifierError when it cannot be set up.
std::unique_ptr<Notifier> make_notifier(std::chrono::milliseconds debounce,
                                        NotifierHandler handler);

}  // namespace orvo
