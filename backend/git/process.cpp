/*
 * Runs a program as a child process under a time limit and collects its output, error output and
 * exit status. run_process creates two pipes, finds the program through a cache shared by all
 * threads, spawns it in its own session and reads both streams in one poll loop. It then waits for
 * the exit; one deadline covers both stages, and when it passes, the child's process group is
 * killed. A failed pipe, lookup or spawn is thrown as GitError.
 */
#include "git/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "git/git_error.h"
#include "support/os_error.h"

extern char** environ;

namespace orvo {

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read;
  Fd write;
};

void open_pipe(Pipe& pipe) {
  int fds[2];
  // O_CLOEXEC is set as the pipe is made: a child spawned by another thread at that moment could
  // otherwise inherit the write end and keep the stream from ending.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw GitError::io(os_error_text(errno));
  pipe.read.fd = fds[0];
  pipe.write.fd = fds[1];
}

// For the name PATH, "PATH=/bin" matches because '=' stands at index 4, and "PATHX=/bin" does not.
bool names_variable(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         entry.compare(0, name.size(), name) == 0;
}

// Our environment with `overrides` added or replacing ours, and PATH cut down by
// child_search_path.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    const std::string_view name = item.substr(0, item.find('='));
    const bool replaced =
        std::any_of(overrides.begin(), overrides.end(),
                    [name](const std::string& o) { return names_variable(o, name); });
    // Our value is dropped so that the child does not get the name twice; the overrides follow at
    // the end as given.
    if (replaced) continue;
    if (name == "PATH") {
      if (const auto folders = child_search_path(item.substr(name.size() + 1)))
        env.push_back("PATH=" + *folders);
      continue;
    }
    env.emplace_back(item);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers lead into the strings, so items must stay alive and unchanged until the spawn is
// done. The closing null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (std::string& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Reads whatever is available; returns false at end of stream.
bool drain(int fd, std::string& sink) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      sink.append(chunk, static_cast<std::size_t>(n));
      // A short read means the pipe is empty for now: after reads of 65536 and 10 bytes it stops,
      // and poll reports what comes later.
      if (static_cast<std::size_t>(n) < sizeof chunk) return true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;  // a read error ends the stream
  }
}

// The time for one poll, a minute at most: with 150 seconds left and no output, the calls get
// about 60000, 60000 and 30000. The caller checks the clock itself, so a capped wait that runs out
// is no time-out.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 60000 ? 60000 : static_cast<int>(left.count());
}

}  // namespace

std::optional<std::string> find_on_path(const std::string& program, std::string_view search_path) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) return program;
  for (std::string candidate : absolute_folders(search_path)) {
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// The key holds PATH as well as the program, so a changed PATH is searched anew. A miss throws
// before anything is stored, so the next call searches again.
std::string find_program(const std::string& program) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::string> found;
  const char* path_value = std::getenv("PATH");
  std::pair<std::string, std::string> key{program, path_value != nullptr ? path_value : ""};
  std::lock_guard lock(mutex);
  if (const auto it = found.find(key); it != found.end()) return it->second;
  std::optional<std::string> file = find_on_path(program, key.second);
  if (!file) throw GitError::io(program_not_found_text(program));
  return found.emplace(std::move(key), std::move(*file)).first->second;
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  Pipe out_pipe;
  Pipe err_pipe;
  open_pipe(out_pipe);
  open_pipe(err_pipe);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 do not close on exec, so the child keeps them while the original pipe
  // ends close.
  posix_spawn_file_actions_adddup2(&setup.actions_, out_pipe.write.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions_, err_pipe.write.fd, STDERR_FILENO);
  if (!options.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions_, options.cwd.c_str());
  }
  // A new session: no controlling terminal, and one process group to kill on time-out.
  // Signals start at their defaults, whatever this program ignores or blocks.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attr_, &all);
  posix_spawnattr_setsigmask(&setup.attr_, &none);
  posix_spawnattr_setflags(&setup.attr_,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_items;
  argv_items.push_back(program);
  argv_items.insert(argv_items.end(), args.begin(), args.end());
  std::vector<std::string> env_items = child_environment(options.env_set);
  std::vector<char*> argv = pointers(argv_items);
  std::vector<char*> envp = pointers(env_items);

  const std::string executable = find_program(program);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, executable.c_str(), &setup.actions_, &setup.attr_, argv.data(),
                             envp.data());
  if (rc != 0) throw GitError::io(os_error_text(rc));
  // While we hold a write end, the read end cannot reach end of file, and the loop below would run
  // to the deadline.
  out_pipe.write.reset();
  err_pipe.write.reset();
  ::fcntl(out_pipe.read.fd, F_SETFL, O_NONBLOCK);
  ::fcntl(err_pipe.read.fd, F_SETFL, O_NONBLOCK);

  ProcessResult result;
  const Clock::time_point deadline = Clock::now() + options.timeout;
  bool out_open = true;
  bool err_open = true;
  while ((out_open || err_open) && !result.timed_out) {
    // poll skips a descriptor of -1; a stream that has ended would otherwise report its hang-up
    // again in each round.
    pollfd fds[2] = {{out_open ? out_pipe.read.fd : -1, POLLIN, 0},
                     {err_open ? err_pipe.read.fd : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, remaining_ms(deadline));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      // Any event counts, not just POLLIN: a hang-up has to reach drain, whose read of 0 bytes
      // marks the stream as ended.
      if (fds[0].revents != 0) out_open = drain(out_pipe.read.fd, result.out);
      if (fds[1].revents != 0) err_open = drain(err_pipe.read.fd, result.err);
    }
    if ((out_open || err_open) && Clock::now() >= deadline) result.timed_out = true;
  }

  // Both streams are closed; the child normally exits right after.
  int status = 0;
  bool reaped = false;
  // A blocking waitpid has no time limit, so the state is asked for every 2 ms. A child that
  // closes its output but keeps running still meets the deadline.
  while (!result.timed_out) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      reaped = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (result.timed_out) {
    ::kill(-pid, SIGKILL);
    // The killed child is reaped here so that no zombie stays behind; output read before the
    // time-out remains in the result.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else if (reaped && WIFEXITED(status)) {
    // A child ended by a signal leaves exit_status at its initial value.
    result.exit_status = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace orvo
