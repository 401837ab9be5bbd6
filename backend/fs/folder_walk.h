// A folder tree read ahead on worker threads for a walk that consumes it depth first, in its
// own order: the workers list folders (and do whatever else a folder needs, such as searching
// its files) while the walk takes the results one folder after the other, so the results come
// out exactly as a plain recursive walk would give them.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo {

template <typename Payload>
class FolderWalk {
 public:
  struct Folder {
    std::string path;  // the root joined with the names on the way down
    int depth = 0;
    Payload payload;
    // The sub-folders to descend into, in the order the walk descends; filled with the payload.
    std::vector<std::unique_ptr<Folder>> children;

    // Adds a sub-folder for the walk to descend into.
    void descend_into(std::string child_path) {
      auto child = std::make_unique<Folder>();
      child->path = std::move(child_path);
      child->depth = depth + 1;
      children.push_back(std::move(child));
    }

   private:
    friend class FolderWalk;
    enum class State { Queued, Working, Done } state = State::Queued;
  };

  // `work` fills a folder's payload and children; it runs on any thread, one folder at a time
  // per thread, and must not throw. The root's payload starts as `root_payload` (the workers
  // start at once: a payload set later could be read too late).
  FolderWalk(const std::string& root, std::function<void(Folder&)> work, Payload root_payload = {})
      : work_(std::move(work)) {
    root_.path = root;
    root_.payload = std::move(root_payload);
    stack_.push_back(&root_);
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
  }

  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  // Stops the workers (an early end of the walk leaves the rest unread) and waits for them.
  ~FolderWalk() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  Folder& root() { return root_; }

  // The folder with its payload and children filled: does the work here when no worker has
  // taken it yet, else waits for the worker.
  Folder& ready(Folder& folder) {
    std::unique_lock lock(mutex_);
    if (folder.state == Folder::State::Queued) {
      folder.state = Folder::State::Working;
      lock.unlock();
      work_(folder);
      lock.lock();
      finish(folder);
    }
    waiting_for_ = &folder;
    done_.wait(lock, [&] { return folder.state == Folder::State::Done; });
    waiting_for_ = nullptr;
    return folder;
  }

 private:
  static constexpr unsigned kMaxThreads = 4;

  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      queued_.wait(lock, [&] { return stopping_ || !stack_.empty(); });
      if (stopping_) return;
      Folder* folder = stack_.back();
      stack_.pop_back();
      if (folder->state != Folder::State::Queued) continue;  // the walk took it itself
      folder->state = Folder::State::Working;
      lock.unlock();
      work_(*folder);
      lock.lock();
      finish(*folder);
    }
  }

  // With the lock held: queues the children so that workers take the last one first. The walk
  // lists the folder it needs next itself while the workers read ahead in those it will need
  // later, so the two seldom wait on the same folder.
  void finish(Folder& folder) {
    for (auto& child : folder.children) stack_.push_back(child.get());
    folder.state = Folder::State::Done;
    // Wakes only whom there is something for: a wake-up costs more than listing a small folder.
    if (!folder.children.empty()) queued_.notify_all();
    if (waiting_for_ == &folder) done_.notify_one();
  }

  std::function<void(Folder&)> work_;
  Folder root_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable done_;
  std::vector<Folder*> stack_;     // folders not yet taken, the next one at the back
  Folder* waiting_for_ = nullptr;  // the folder the walk waits for
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace orvo
