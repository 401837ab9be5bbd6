/*
 * Decides which queued commands may run at a given moment by scanning one list kept in arrival
 * order. An added command gets its lane and flags from a fixed table and its paths in folded form,
 * then waits in that list. The scheduling step first moves overdue queries to the stuck list, then
 * starts or refuses whatever no earlier entry holds back. Finishing removes an entry, but those
 * waiting behind it start only at the next scheduling step. There is no locking here, so callers
 * on several threads must serialise their calls.
 */
#include "commands/command_lanes.h"

#include <algorithm>
#include <array>

namespace orvo {
namespace {

struct NamedRule {
  std::string_view command;
  LaneRule rule;
};

// The two flags are writes, then abandoned. may_start consults writes only for the Files and
// Export lanes. A command left out of this table gets a file-lane read from lane_rule, so a new
// one that changes files would not hold back a later git or scan command.
constexpr std::array kRules = {
    NamedRule{"file_read", {Lane::Files, false, false}},
    NamedRule{"file_stat", {Lane::Files, false, false}},
    NamedRule{"file_write", {Lane::Files, true, false}},
    NamedRule{"file_create", {Lane::Files, true, false}},
    NamedRule{"folder_create", {Lane::Files, true, false}},
    NamedRule{"path_delete", {Lane::Files, true, false}},
    NamedRule{"path_rename", {Lane::Files, true, false}},
    NamedRule{"file_write_binary", {Lane::Files, true, false}},
    NamedRule{"diagram_export", {Lane::Export, true, false}},
    NamedRule{"state_load", {Lane::State, false, false}},
    NamedRule{"state_save", {Lane::State, false, false}},
    NamedRule{"folder_scan", {Lane::Scan, false, false}},
    NamedRule{"files_search", {Lane::Scan, false, false}},
    NamedRule{"watcher_start", {Lane::Scan, false, false}},
    NamedRule{"watcher_stop", {Lane::Scan, false, false}},
    NamedRule{"git_status", {Lane::Git, false, true}},
    NamedRule{"git_repo_info", {Lane::Git, false, true}},
    NamedRule{"git_diff", {Lane::Git, false, true}},
    NamedRule{"git_revert", {Lane::Git, true, false}},
    NamedRule{"git_commit", {Lane::Git, true, false}},
    NamedRule{"git_pull", {Lane::Git, true, false}},
    NamedRule{"git_push", {Lane::Git, true, false}},
};

constexpr const char* kSlowDisk = " (the repository may be on a slow or hung disk)";

// A path as the lanes compare it. Either separator, and letters of either case, since a
// folder may not tell them apart: two names that might be one file keep their order.
std::string comparable_path(std::string_view path) {
  // Runs of separators collapse and a trailing one is dropped, so "C:\Docs\\A.md\" becomes
  // "c:/docs/a.md". Bytes outside ASCII are kept as they are.
  std::string out;
  for (const char c : path) {
    const char folded = c == '\\'                ? '/'
                        : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a')
                                                 : c;
    if (folded == '/' && !out.empty() && out.back() == '/') continue;
    out += folded;
  }
  // The size check keeps the root "/" from becoming empty.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// One is the other or a folder above it.
bool overlap(const std::string& a, const std::string& b) {
  const std::string& shorter = a.size() <= b.size() ? a : b;
  const std::string& longer = a.size() <= b.size() ? b : a;
  if (longer.compare(0, shorter.size(), shorter) != 0) return false;
  // A shared prefix must end at a separator: "/w/a" overlaps "/w/a/b" but not "/w/ab". The test of
  // the shorter path's last character covers the root, which keeps its slash.
  return longer.size() == shorter.size() || shorter.back() == '/' || longer[shorter.size()] == '/';
}

bool share_a_path(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& x : a) {
    for (const std::string& y : b) {
      if (overlap(x, y)) return true;
    }
  }
  return false;
}

}  // namespace

LaneRule lane_rule(std::string_view command) {
  for (const NamedRule& named : kRules) {
    if (named.command == command) return named.rule;
  }
  return {Lane::Files, false, false};
}

std::string query_abandoned_text(std::string_view command, std::chrono::milliseconds limit) {
  // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 20000 ms stays 20.
  const auto seconds = (limit.count() + 999) / 1000;
  return std::string(command) + " did not finish within " + std::to_string(seconds) +
         " s and was abandoned" + kSlowDisk;
}

std::string query_refused_text(std::string_view command, std::size_t stuck) {
  return std::string(command) + " refused: " + std::to_string(stuck) +
         " earlier git queries have not finished" + kSlowDisk;
}

CommandLanes::Id CommandLanes::add(std::string_view command,
                                   const std::vector<std::string>& paths) {
  Entry entry{++last_id_, lane_rule(command), {}};
  for (const std::string& path : paths) entry.paths.push_back(comparable_path(path));
  entries_.push_back(std::move(entry));
  return last_id_;
}

// Only earlier entries can hold a command back, whether running or still queued, so waits never
// form a circle and the first entry can always start. With a file_write of /w/a.md, a git_status
// and a diagram_export to /w/b.svg added in that order, the write and the export start together
// while the status waits for the write.
bool CommandLanes::may_start(std::size_t index) const {
  const Entry& entry = entries_[index];
  for (std::size_t i = 0; i < index; ++i) {
    const Entry& earlier = entries_[i];
    if (earlier.rule.lane == entry.rule.lane) return false;  // its lane is busy or before it
    const bool earlier_files =
        earlier.rule.lane == Lane::Files || earlier.rule.lane == Lane::Export;
    // A git or scan command sees the file writes that arrived before it.
    const bool reads_workspace = entry.rule.lane == Lane::Git || entry.rule.lane == Lane::Scan;
    if (reads_workspace && earlier_files && earlier.rule.writes) return false;
    // Files and exports of one path in arrival order.
    const bool files = entry.rule.lane == Lane::Files || entry.rule.lane == Lane::Export;
    if (files && earlier_files && share_a_path(entry.paths, earlier.paths)) return false;
  }
  return true;
}

CommandLanes::Next CommandLanes::next(Clock::time_point now) {
  Next out;
  // Abandoning comes before starting, so the lane it frees can take its next command in this same
  // call, and the stuck count is current when queries are refused below.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->running && it->rule.abandoned && now - it->started >= query_limit_) {
      out.abandon.push_back(it->id);
      stuck_.push_back(it->id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  for (std::size_t i = 0; i < entries_.size();) {
    Entry& entry = entries_[i];
    if (entry.running || !may_start(i)) {
      ++i;
      continue;
    }
    if (entry.rule.abandoned && stuck_.size() >= kMaxStuck) {
      out.refuse.push_back(entry.id);
      // The index stays put because the next entry slides into this place. A refused query no
      // longer holds its lane, so one pass can refuse several in a row and still start a
      // git_commit queued behind them.
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    entry.running = true;
    // The limit counts from the start, so time spent queued does not use it up.
    entry.started = now;
    out.start.push_back(entry.id);
    ++i;
  }
  return out;
}

void CommandLanes::finish(Id id) {
  // An abandoned id has already left the entries and is found only here. Removing it lowers the
  // stuck count, which lets queries start again once it is below kMaxStuck. An unknown id changes
  // nothing.
  const auto stuck = std::find(stuck_.begin(), stuck_.end(), id);
  if (stuck != stuck_.end()) {
    stuck_.erase(stuck);
    return;
  }
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const Entry& entry) { return entry.id == id; });
  if (it != entries_.end()) entries_.erase(it);
}

std::vector<CommandLanes::Id> CommandLanes::drop_queued() {
  std::vector<Id> dropped;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Running entries stay, so their later finish or abandonment still finds them.
    if (it->running) {
      ++it;
    } else {
      dropped.push_back(it->id);
      it = entries_.erase(it);
    }
  }
  return dropped;
}

std::optional<CommandLanes::Clock::time_point> CommandLanes::next_deadline() const {
  std::optional<Clock::time_point> first;
  for (const Entry& entry : entries_) {
    if (!entry.running || !entry.rule.abandoned) continue;
    const Clock::time_point deadline = entry.started + query_limit_;
    if (!first || deadline < *first) first = deadline;
  }
  return first;
}

}  // namespace orvo
