#include "commands/lane_runner.h"

#include <map>
#include <mutex>
#include <thread>

#include "commands/command_lanes.h"

namespace orvo {
namespace {

// The paths a command names, which order the file commands and exports of one path.
std::vector<std::string> named_paths(const Json& args) {
  std::vector<std::string> paths;
  if (!args.is_object()) return paths;
  for (const char* key : {"path", "from", "to"}) {
    const auto it = args.find(key);
    if (it != args.end() && it->is_string()) paths.push_back(it->get<std::string>());
  }
  return paths;
}

}  // namespace

// Shared with every command thread, which may outlive the runner when abandoned.
struct LaneRunner::State {
  struct Job {
    std::string command;
    Json args;
    bool answering = false;  // finished, its answer on its way before its lane moves on
  };

  State(Run run_command, Deliver deliver_answer, std::chrono::milliseconds limit,
        std::chrono::milliseconds grace)
      : run(std::move(run_command)),
        deliver(std::move(deliver_answer)),
        lanes(limit),
        stop_grace(grace) {}

  Run run;
  Deliver deliver;
  std::mutex mutex;
  std::condition_variable changed;
  CommandLanes lanes;
  std::chrono::milliseconds stop_grace;
  std::map<std::uint64_t, Job> jobs;  // queued or running, not abandoned
  std::size_t running = 0;            // started and not abandoned
  bool stopping = false;              // nothing starts or is delivered any more
  bool timer_done = false;            // ends the timer
  std::thread timer;                  // abandons queries past their limit, also while stopping

  // Under `mutex`: starts, abandons and refuses what the lanes say. Answers to give are
  // collected in `answers` to be delivered outside the lock.
  void pump(const std::shared_ptr<State>& self,
            std::vector<std::pair<std::uint64_t, CommandResult>>& answers) {
    const CommandLanes::Next next = lanes.next(CommandLanes::Clock::now());
    for (const std::uint64_t id : next.abandon) {
      Job& job = jobs[id];
      if (job.answering) continue;  // it has finished just now: its own answer goes out
      CommandResult result;
      result.error = query_abandoned_text(job.command, lanes.query_limit());
      jobs.erase(id);
      --running;
      answers.emplace_back(id, std::move(result));
    }
    for (const std::uint64_t id : next.refuse) {
      CommandResult result;
      result.error = query_refused_text(jobs[id].command, lanes.stuck());
      jobs.erase(id);
      answers.emplace_back(id, std::move(result));
    }
    for (const std::uint64_t id : next.start) {
      ++running;
      const Job& job = jobs[id];
      std::thread([self, id, command = job.command, args = job.args] {
        CommandResult result = self->run(command, args);
        self->finished(self, id, std::move(result));
      }).detach();
    }
    if (!next.abandon.empty() || !next.start.empty()) changed.notify_all();
    if (stopping) answers.clear();
  }

  // A finished command's answer is delivered before its lane counts it as finished, so the
  // next command of that lane (a read after a write of the same file) cannot answer first.
  void finished(const std::shared_ptr<State>& self, std::uint64_t id, CommandResult result) {
    bool answer = false;
    {
      std::lock_guard lock(mutex);
      const auto job = jobs.find(id);
      if (job != jobs.end() && !stopping) answer = job->second.answering = true;
    }
    if (answer) deliver(id, std::move(result));
    std::vector<std::pair<std::uint64_t, CommandResult>> answers;
    {
      std::lock_guard lock(mutex);
      lanes.finish(id);
      if (jobs.erase(id) != 0) --running;  // not abandoned meanwhile
      pump(self, answers);
      changed.notify_all();
    }
    for (auto& [ticket, answer] : answers) deliver(ticket, std::move(answer));
  }

  void watch_deadlines(const std::shared_ptr<State>& self) {
    std::unique_lock lock(mutex);
    while (!timer_done) {
      const std::optional<CommandLanes::Clock::time_point> deadline = lanes.next_deadline();
      if (deadline) {
        changed.wait_until(lock, *deadline);
      } else {
        changed.wait(lock);
      }
      if (timer_done) break;
      std::vector<std::pair<std::uint64_t, CommandResult>> answers;
      pump(self, answers);
      lock.unlock();
      for (auto& [ticket, answer] : answers) deliver(ticket, std::move(answer));
      lock.lock();
    }
  }
};

LaneRunner::LaneRunner(Run run, Deliver deliver, std::chrono::milliseconds query_limit,
                       std::chrono::milliseconds stop_grace)
    : state_(std::make_shared<State>(std::move(run), std::move(deliver), query_limit, stop_grace)) {
  State& state = *state_;
  // The timer holds no reference of its own: stop() joins it before the state can go.
  state.timer = std::thread([raw = state_.get(), self = std::weak_ptr<State>(state_)] {
    if (const std::shared_ptr<State> owner = self.lock()) raw->watch_deadlines(owner);
  });
}

LaneRunner::~LaneRunner() { stop(); }

std::uint64_t LaneRunner::submit(const std::string& command, Json args) {
  std::vector<std::pair<std::uint64_t, CommandResult>> answers;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return 0;
    id = state_->lanes.add(command, named_paths(args));
    state_->jobs[id] = {command, std::move(args)};
    state_->pump(state_, answers);
  }
  for (auto& [ticket, answer] : answers) state_->deliver(ticket, std::move(answer));
  return id;
}

bool LaneRunner::stop() {
  State& state = *state_;
  std::thread timer;
  bool answered = true;
  {
    std::unique_lock lock(state.mutex);
    if (state.stopping) return state.running == 0;
    state.stopping = true;
    for (const std::uint64_t id : state.lanes.drop_queued()) state.jobs.erase(id);
    // A query past its limit is still abandoned meanwhile, so only real work is waited for.
    // What is still running after the grace keeps the state alive on its own thread.
    answered =
        state.changed.wait_for(lock, state.stop_grace, [&state] { return state.running == 0; });
    state.timer_done = true;
    state.changed.notify_all();
    timer = std::move(state.timer);
  }
  if (timer.joinable()) timer.join();
  return answered;
}

}  // namespace orvo
