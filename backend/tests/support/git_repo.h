// Real git repositories for tests, made with the git program in temporary folders and
// isolated from the user's and the system's git configuration.
#pragma once

#include <git2.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orvo::testing {

namespace fs = std::filesystem;

// A fresh folder under the system temp folder, removed with everything in it.
class GitTempDir {
 public:
  GitTempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvo-git-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  GitTempDir(const GitTempDir&) = delete;
  GitTempDir& operator=(const GitTempDir&) = delete;
  ~GitTempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Makes git (the program, and libgit2 in this process) ignore every configuration but the
// repository's own. Idempotent.
inline void isolate_git_config() {
  struct Isolation {
    GitTempDir home;
    Isolation() {
      ::setenv("HOME", home.path().c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (home.path() / "xdg").c_str(), 1);
      ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
      ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
      for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_SSH_COMMAND",
                               "GIT_SSH", "GIT_ASKPASS", "SSH_ASKPASS"}) {
        ::unsetenv(name);
      }
      git_libgit2_init();
      for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL,
                        GIT_CONFIG_LEVEL_PROGRAMDATA}) {
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, home.path().c_str());
      }
    }
  };
  static Isolation isolation;
}

inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

struct GitRun {
  int status;
  std::string output;  // stdout and stderr together
};

// Runs the git program in `cwd`; the output is kept for failure messages.
inline GitRun run_git_program(const fs::path& cwd, std::initializer_list<std::string> args) {
  isolate_git_config();
  std::string command = "cd ";
  command += shell_quote(cwd.string());
  command += " && git";
  for (const std::string& arg : args) {
    command += ' ';
    command += shell_quote(arg);
  }
  command += " </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::string output;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Runs git and throws with its output when it fails: a broken test setup, not a result.
inline std::string git_ok(const fs::path& cwd, std::initializer_list<std::string> args) {
  GitRun run = run_git_program(cwd, args);
  if (run.status != 0) {
    std::string command = "git";
    for (const std::string& arg : args) command += " " + arg;
    throw std::runtime_error(command + " failed in " + cwd.string() + ":\n" + run.output);
  }
  return run.output;
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A working repository on branch main with its own identity, in a temp folder.
class GitRepo {
 public:
  GitRepo() : dir_(temp_.path() / "repo") {
    isolate_git_config();
    fs::create_directories(dir_);
    git_ok(dir_, {"-c", "init.defaultBranch=main", "init", "-q"});
    configure(dir_);
  }

  // The repository's working directory.
  const fs::path& dir() const { return dir_; }
  // An absolute "/"-separated path inside the working directory.
  std::string path(const std::string& relative = "") const {
    return relative.empty() ? dir_.string() : (dir_ / relative).string();
  }
  // The folder that holds the working directory, for siblings such as remotes.
  const fs::path& base() const { return temp_.path(); }

  std::string git(std::initializer_list<std::string> args) const { return git_ok(dir_, args); }
  GitRun try_git(std::initializer_list<std::string> args) const {
    return run_git_program(dir_, args);
  }

  void write(const std::string& relative, const std::string& bytes) const {
    write_file(dir_ / relative, bytes);
  }
  std::string read(const std::string& relative) const { return read_file(dir_ / relative); }

  // Writes the files and commits them all.
  void commit_files(std::initializer_list<std::pair<std::string, std::string>> files,
                    const std::string& message = "commit") const {
    for (const auto& [relative, bytes] : files) write(relative, bytes);
    git({"add", "-A"});
    git({"commit", "-q", "-m", message});
  }

  // A bare repository next to this one, added as "origin", with main pushed and tracked
  // when this repository has commits.
  fs::path add_bare_origin() const {
    const fs::path bare = base() / "origin.git";
    git_ok(base(), {"init", "-q", "--bare", "-b", "main", bare.string()});
    git({"remote", "add", "origin", bare.string()});
    if (try_git({"rev-parse", "--verify", "-q", "HEAD"}).status == 0) {
      git({"push", "-q", "-u", "origin", "main"});
    }
    return bare;
  }

  // A second clone of `bare`, with its own identity, for making remote changes.
  static fs::path clone_into(const fs::path& bare, const fs::path& target) {
    git_ok(bare.parent_path(), {"clone", "-q", bare.string(), target.string()});
    configure(target);
    return target;
  }

  static void configure(const fs::path& dir) {
    git_ok(dir, {"config", "user.name", "Orvo Test"});
    git_ok(dir, {"config", "user.email", "test@orvo.invalid"});
    git_ok(dir, {"config", "commit.gpgsign", "false"});
  }

 private:
  GitTempDir temp_;
  fs::path dir_;
};

}  // namespace orvo::testing
