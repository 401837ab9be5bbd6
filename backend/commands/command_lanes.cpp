#include "commands/command_lanes.h"

#include <algorithm>
#include <array>

namespace orvo {
namespace {

struct NamedRule {
  std::string_view command;
  LaneRule rule;
};

constexpr std::array kRules = {
    NamedRule{"file_read", {Lane::Files, false, false}},
    NamedRule{"file_stat", {Lane::Files, false, false}},
    NamedRule{"file_write", {Lane::Files, true, false}},
    NamedRule{"file_create", {Lane::Files, true, false}},
    NamedRule{"folder_create", {Lane::Files, true, false}},
    NamedRule{"path_delete", {Lane::Files, true, false}},
    NamedRule{"path_rename", {Lane::Files, true, false}},
    NamedRule{"file_write_binary", {Lane::Files, true, false}},
    NamedRule{"diagram_export", {Lane::Files, true, false}},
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

}  // namespace

LaneRule lane_rule(std::string_view command) {
  for (const NamedRule& named : kRules) {
    if (named.command == command) return named.rule;
  }
  return {Lane::Files, false, false};
}

std::string query_abandoned_text(std::string_view command, std::chrono::milliseconds limit) {
  const auto seconds = (limit.count() + 999) / 1000;
  return std::string(command) + " did not finish within " + std::to_string(seconds) +
         " s and was abandoned" + kSlowDisk;
}

std::string query_refused_text(std::string_view command, std::size_t stuck) {
  return std::string(command) + " refused: " + std::to_string(stuck) +
         " earlier git queries have not finished" + kSlowDisk;
}

CommandLanes::Id CommandLanes::add(std::string_view command) {
  entries_.push_back({++last_id_, lane_rule(command)});
  return last_id_;
}

bool CommandLanes::may_start(std::size_t index) const {
  const Entry& entry = entries_[index];
  for (std::size_t i = 0; i < index; ++i) {
    const Entry& earlier = entries_[i];
    if (earlier.rule.lane == entry.rule.lane) return false;  // its lane is busy or before it
    // A git or scan command sees the file writes that arrived before it.
    const bool reads_workspace = entry.rule.lane == Lane::Git || entry.rule.lane == Lane::Scan;
    if (reads_workspace && earlier.rule.lane == Lane::Files && earlier.rule.writes) return false;
  }
  return true;
}

CommandLanes::Next CommandLanes::next(Clock::time_point now) {
  Next out;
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
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    entry.running = true;
    entry.started = now;
    out.start.push_back(entry.id);
    ++i;
  }
  return out;
}

void CommandLanes::finish(Id id) {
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
