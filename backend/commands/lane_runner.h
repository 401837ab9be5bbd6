// Runs commands on the lanes of commands/command_lanes.h, each started command on a thread of
// its own, and hands every answer to `deliver` (on the thread that has it). A query abandoned
// past its limit is answered at once with its error; its thread runs on and its late answer is
// dropped. Portable; a window shell posts the answers to its own thread from `deliver`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "commands/command_table.h"

namespace orvo {

class LaneRunner {
 public:
  // Runs one command (on a lane thread).
  using Run = std::function<CommandResult(const std::string& command, const Json& args)>;
  // Receives the answer for the ticket given to `submit`, exactly once per ticket.
  using Deliver = std::function<void(std::uint64_t ticket, CommandResult result)>;

  // How long a git query may run before it is abandoned.
  static constexpr std::chrono::seconds kQueryLimit{20};
  // How long stop() waits for the running commands.
  static constexpr std::chrono::seconds kStopGrace{5};

  LaneRunner(Run run, Deliver deliver, std::chrono::milliseconds query_limit = kQueryLimit,
             std::chrono::milliseconds stop_grace = kStopGrace);
  LaneRunner(const LaneRunner&) = delete;
  LaneRunner& operator=(const LaneRunner&) = delete;
  // stop()
  ~LaneRunner();

  // Queues a command; returns its ticket.
  std::uint64_t submit(const std::string& command, Json args);

  // Drops the commands not started and waits for the running ones to answer (a write or a
  // commit is not cut off), but not for abandoned ones, and not past the stop grace: a command
  // hung on a dead disk is left to run on its own thread, so that the process can still end.
  // Nothing is delivered afterwards. Returns whether every running command answered.
  bool stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orvo
