// Which command may run when. Commands run on lanes: one command at a time per lane, in
// arrival order, and the lanes beside each other, so that a slow or hung command (a status of
// a repository on a dead network disk, a scan of a huge folder) holds up only its own lane and
// the user's typing still reaches the disk.
//
// - Files: the file commands. Never waits for git, a search or a scan. Two writes of one
//   path, or a write and then a read of it, keep their order because the lane keeps arrival
//   order.
// - Export: a diagram drawn to a picture (seconds for a big PNG), so that a save is not queued
//   behind the drawing. It keeps its order with the file commands of the same path (or of a
//   folder above it, or below it): one waits for the other that arrived first.
// - State: the state file, apart from the workspace's disk.
// - Scan: the folder scan, the search and the watcher.
// - Git: every git command. A git or scan command also waits for the file writes and exports
//   that arrived before it, so that it sees them (a status after a save shows the save).
//
// A git query (status, repository info, diff) that runs longer than its limit is abandoned:
// its caller gets query_abandoned_text at once and the lane goes on with the next command;
// the hung call's late answer is dropped. Calls that change something (revert, commit, pull,
// push) are never abandoned: the process commands bound themselves. While kMaxStuck abandoned
// queries have not returned, further queries are refused at once instead of piling up more.
//
// Pure logic without threads: the caller runs what `next` starts and reports `finish`; time
// comes in as arguments.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo {

enum class Lane { Files, Export, State, Scan, Git };

struct LaneRule {
  Lane lane;
  bool writes;     // changes files of the workspace
  bool abandoned;  // a git query that may be abandoned past the limit
};

// The rule of a command by its name; a name outside the table (which the table refuses at
// once) is a file-lane read.
LaneRule lane_rule(std::string_view command);

// "git_status did not finish within 20 s and was abandoned (the repository may be on a slow
// or hung disk)"
std::string query_abandoned_text(std::string_view command, std::chrono::milliseconds limit);
// "git_status refused: 3 earlier git queries have not finished (the repository may be on a
// slow or hung disk)"
std::string query_refused_text(std::string_view command, std::size_t stuck);

class CommandLanes {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = std::uint64_t;

  static constexpr std::size_t kMaxStuck = 3;

  explicit CommandLanes(std::chrono::milliseconds query_limit) : query_limit_(query_limit) {}

  // Queues a command with the paths it names (for the order of the Files and Export lanes);
  // ids count up from 1 in arrival order.
  Id add(std::string_view command, const std::vector<std::string>& paths = {});

  struct Next {
    std::vector<Id> start;    // run these now (they count as running until `finish`)
    std::vector<Id> abandon;  // answer these with query_abandoned_text; their lane goes on
    std::vector<Id> refuse;   // answer these with query_refused_text; never started
  };
  // What to do at `now`. Call after every add and finish, and at next_deadline.
  Next next(Clock::time_point now);

  // A started command has answered, or an abandoned one has at last returned.
  void finish(Id id);

  // Forgets the commands not started yet; returns their ids.
  std::vector<Id> drop_queued();

  // When the first running query reaches its limit; nullopt when none is running.
  std::optional<Clock::time_point> next_deadline() const;

  // Abandoned queries that have not returned yet.
  std::size_t stuck() const { return stuck_.size(); }
  std::chrono::milliseconds query_limit() const { return query_limit_; }

 private:
  struct Entry {
    Id id;
    LaneRule rule;
    std::vector<std::string> paths;  // as compared: "/" separators, ASCII lower case
    bool running = false;
    Clock::time_point started{};
  };

  bool may_start(std::size_t index) const;

  std::chrono::milliseconds query_limit_;
  std::deque<Entry> entries_;  // unfinished and not abandoned, in arrival order
  std::vector<Id> stuck_;      // abandoned, still running
  Id last_id_ = 0;
};

}  // namespace orvo
