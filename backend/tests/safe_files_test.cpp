// The file commands under hostile input: planted links, concurrent writers, odd paths, pipes
// and devices, names at the length limit. Real files, links and FIFOs in temp folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/command_call.h"
#include "support/files.h"
#include "support/git_repo.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

// Reads the file as raw bytes into a string. A file that can't be opened gives "", the same as an
// empty one, so the tests below compare against text that is not empty.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text a call rejected with, or "(resolved)".
std::string refusal(testing::CommandHarness& h, const std::string& name, const Json& args) {
  const CommandResult r = h.result(name, args);
  return r.ok ? "(resolved)" : r.error;
}

// ---- 1. No write through a planted link ----

// Each writer of a whole file meets a link planted at its temporary name, pointing at a file
// of the user's outside the workspace.
TEST(PlantedLink, AtTheTemporaryNameIsReplacedNeverWrittenThrough) {
  // One row per command. The two function pointers take lambdas that capture nothing, so the
  // repository and the harness of the running case are passed in.
  struct Case {
    const char* writer;
    // Makes the document (or state file) and returns it and the temporary name to plant.
    std::pair<fs::path, fs::path> (*prepare)(testing::GitRepo& repo, testing::CommandHarness& h);
    Json (*args)(const fs::path& target);
  };
  const Case cases[] = {
      {"file_write",
       [](testing::GitRepo& repo, testing::CommandHarness&) {
         repo.write("d.c4", "old");
         // The temporary name is the document's full name with ".tmp" added, in the same folder:
         // d.c4 gives d.c4.tmp. A change to that naming in the commands must be followed here, or
         // the link is planted where nobody writes.
         return std::pair{repo.dir() / "d.c4", repo.dir() / "d.c4.tmp"};
       },
       [](const fs::path& target) {
         return Json{{"path", target}, {"content", "new"}};
       }},
      {"git_revert",
       [](testing::GitRepo& repo, testing::CommandHarness&) {
         // The committed text and the edit on disk differ, so the revert has something to write
         // back.
         repo.commit_files({{"d.c4", "new"}});
         repo.write("d.c4", "edited");
         return std::pair{repo.dir() / "d.c4", repo.dir() / "d.c4.tmp"};
       },
       [](const fs::path& target) {
         return Json{{"path", target}};
       }},
      {"state_save",
       [](testing::GitRepo& repo, testing::CommandHarness& h) {
         // `state_save` is given no path: it finds its file through the harness's paths. That is
         // why this row sets them, and why its `args` ignores the target. The folder must exist
         // before the link can be planted in it.
         h.paths.config_dir = repo.dir() / "config";
         h.paths.state_file = h.paths.config_dir / "state.json";
         fs::create_directories(h.paths.config_dir);
         return std::pair{h.paths.state_file, h.paths.config_dir / "state.json.tmp"};
       },
       [](const fs::path&) {
         return Json{{"state", Json::object()}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    // A new repository and harness for each case, so no document, link or path setting carries
    // over to the next.
    testing::GitRepo repo;
    testing::CommandHarness h;
    const fs::path victim = repo.base() / "victim.txt";
    std::ofstream(victim) << "the user's own file";
    const auto [target, temp] = c.prepare(repo, h);
    // Planted after `prepare`, which makes the folder the link goes in. A plain open for writing
    // at this name would follow the link and overwrite the victim.
    fs::create_symlink(victim, temp);

    EXPECT_EQ(refusal(h, c.writer, c.args(target)), "(resolved)");
    EXPECT_EQ(contents(victim), "the user's own file");
    // Renaming the planted link over the document would leave the victim's text intact and still
    // be wrong: the document would then be a link to it. So the type is checked as well as the
    // text.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_regular_file(target));
    // `symlink_status` looks at the link itself, so a leftover link is found whether or not its
    // target exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  }
}

// A dangling link looks absent to a check that follows links, while an open that creates would
// make the file at the far end. The call has to treat the link itself as the existing file, and
// its error names the link, not the target.
TEST(PlantedLink, FileCreateThroughADanglingLinkIsRefused) {
  TempDir ws;
  TempDir outside;
  const fs::path link = ws / "new.c4";
  fs::create_symlink(outside / "x.c4", link);
  testing::CommandHarness h;
  EXPECT_EQ(refusal(h, "file_create", {{"path", link}}), "file already exists: " + link.string());
  EXPECT_FALSE(fs::exists(outside / "x.c4"));
}

// ---- 2. Concurrent writers never tear a file ----

// `writers` threads save one document `rounds` times each, each with its own content of
// `size` bytes, while a reader keeps reading it: every read sees one whole content, every
// save succeeds.
struct TearFigures {
  // Written by the reader thread alone, like `torn_reads`, so neither needs a lock. The writers
  // share the two members below under a mutex, and the caller sees the figures once every thread
  // has been joined.
  int reads = 0;
  int torn_reads = 0;
  int failed_writes = 0;
  std::vector<std::string> failures;
};

TearFigures save_concurrently(int writers, int rounds, std::size_t size) {
  TempDir ws;
  // Starts at full size with a single repeated byte, so a read that comes before the first save
  // also counts as whole.
  const fs::path doc = ws.write("doc.c4", std::string(size, '-'));
  std::atomic<bool> done{false};
  TearFigures figures;
  std::mutex failures_mutex;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    // `w` is captured by value because the loop goes on changing it. Everything else is captured
    // by reference and outlives the threads, which are joined before the function returns.
    threads.emplace_back([&, w] {
      testing::CommandHarness h;
      // Each writer repeats its own letter: writer 0 saves only 'a', writer 3 only 'd'. A mix of
      // two saves therefore shows as a second letter.
      const std::string content(size, static_cast<char>('a' + w));
      for (int r = 0; r < rounds; ++r) {
        const CommandResult result = h.result("file_write", {{"path", doc}, {"content", content}});
        if (!result.ok) {
          std::lock_guard<std::mutex> lock(failures_mutex);
          ++figures.failed_writes;
          figures.failures.push_back(result.error);
        }
      }
    });
  }
  std::thread reader([&] {
    while (!done.load()) {
      const std::string seen = contents(doc);
      ++figures.reads;
      // Whole means the full size and one repeated byte. A truncated file fails on size, as does a
      // missing one, which reads as "". Half 'a' and half 'b' has the right size but fails the
      // search for a byte unlike the first.
      const bool whole =
          seen.size() == size && seen.find_first_not_of(seen[0]) == std::string::npos;
      if (!whole) ++figures.torn_reads;
    }
  });
  // The order matters: the reader loops until `done`, so it must be set before the reader is
  // joined, and set only after the writers finish so that reads cover all the saves.
  for (std::thread& t : threads) t.join();
  done = true;
  reader.join();
  return figures;
}

TEST(ConcurrentWriters, NeverTearTheFileAndAllSucceed) {
  // 4 writers of 25 rounds make 100 saves, each of 100,000 bytes.
  const TearFigures f = save_concurrently(4, 25, 100'000);
  EXPECT_EQ(f.torn_reads, 0) << "of " << f.reads << " reads";
  EXPECT_EQ(f.failed_writes, 0) << (f.failures.empty() ? "" : f.failures.front());
}

// The full load of the report, in separate processes: run with
// --gtest_also_run_disabled_tests --gtest_filter='*Stress*'.
TEST(ConcurrentWriters, DISABLED_StressFourProcessesOfAHundredRounds) {
#ifdef ORVO_BINARY
  if (!fs::exists(ORVO_BINARY)) GTEST_SKIP() << "no executable at " << ORVO_BINARY;
  constexpr int kWriters = 4;
  constexpr int kRounds = 100;
  constexpr std::size_t kSize = 100'000;
  TempDir ws;
  const fs::path doc = ws.write("doc.c4", std::string(kSize, '-'));
  std::vector<fs::path> scripts;
  for (int w = 0; w < kWriters; ++w) {
    const fs::path args = ws / ("args" + std::to_string(w) + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any process reads the file.
    std::ofstream(args) << Json{{"path", doc}, {"content", std::string(kSize, 'a' + w)}}.dump();
    scripts.push_back(args);
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::future<int>> writers;
  for (int w = 0; w < kWriters; ++w) {
    // `std::launch::async` is needed: a deferred task would never report ready to the polling
    // below, and that loop would not end.
    writers.push_back(std::async(std::launch::async, [&, w] {
      int failed = 0;
      const std::string line = std::string(ORVO_BINARY) + " call file_write - < " +
                               testing::shell_quote(scripts[w].string()) + " > /dev/null";
      // `system` gives a status other than 0 when the command fails, and the comparison turns it
      // into one failure per call. The four writers make 400 calls in all.
      for (int r = 0; r < kRounds; ++r) failed += std::system(line.c_str()) != 0;
      return failed;
    }));
  }
  int reads = 0, torn = 0;
  // This thread is the reader. It polls with a zero wait and stops when all writers are ready,
  // leaving each future's value to the single `get` further down.
  while (std::any_of(writers.begin(), writers.end(),
                     [](auto& f) { return f.wait_for(0s) != std::future_status::ready; })) {
    const std::string seen = contents(doc);
    ++reads;
    if (seen.size() != kSize || seen.find_first_not_of(seen[0]) != std::string::npos) ++torn;
  }
  int failed = 0;
  for (auto& f : writers) failed += f.get();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%d writers x %d rounds of %zu bytes: %d calls failed, %d of %d reads torn, %.1f s\n",
              kWriters, kRounds, kSize, failed, torn, reads, seconds);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
#endif
}

// ---- 3. A save keeps what it replaces ----

TEST(SaveKeeps, TheModeAndTheOwner) {
  TempDir ws;
  const fs::path doc = ws.write("private.c4", "old");
  // A replacement file created with common default permissions, such as 0644, would open a private
  // document to others. 0600 makes that visible.
  ASSERT_EQ(::chmod(doc.c_str(), 0600), 0);
  // Giving a file to another user takes root's rights, so the owner and group are set and checked
  // only then. Under any other user the test covers the mode alone.
  const bool privileged = ::geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(::chown(doc.c_str(), 4321, 4321), 0);
  }
  testing::CommandHarness h;
  EXPECT_EQ(refusal(h, "file_write", {{"path", doc}, {"content", "new"}}), "(resolved)");
  struct stat st;
  ASSERT_EQ(::stat(doc.c_str(), &st), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
  // file's 0100600 becomes 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (privileged) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4321u);
  }
  EXPECT_EQ(contents(doc), "new");
}

TEST(SaveKeeps, ALinkedDocumentALinkAndWritesItsTarget) {
  TempDir ws;
  const fs::path shared = ws.write("shared/s.c4", "old");
  const fs::path link = ws / "link.c4";
  // The link's text is relative, so it is resolved from the link's own folder and not from the
  // working directory.
  fs::create_symlink("shared/s.c4", link);
  testing::CommandHarness h;
  EXPECT_EQ(refusal(h, "file_write", {{"path", link}, {"content", "new"}}), "(resolved)");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(shared), "new");
  // The temporary file may be left neither beside the target nor beside the link, the two folders
  // where a save through a link could put it.
  EXPECT_FALSE(fs::exists(ws / "shared/s.c4.tmp"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(ws / "link.c4.tmp")));
}

// ---- 4. Paths are what they say ----

struct PathArgument {
  const char* command;
  const char* key;
  Json others;  // the other arguments, valid
};

// The other arguments of each row are well formed, so a refusal can only concern the key under
// test. A command that gains a path argument needs a row here to be covered.
std::vector<PathArgument> every_path_argument() {
  const std::string ok = fs::temp_directory_path().string();
  return {
      {"folder_scan", "path", Json::object()},
      {"file_read", "path", Json::object()},
      {"file_write", "path", {{"content", "x"}}},
      {"file_stat", "path", Json::object()},
      {"file_create", "path", Json::object()},
      {"folder_create", "path", Json::object()},
      {"path_delete", "path", Json::object()},
      {"path_rename", "from", {{"to", ok + "/orvo-never"}}},
      {"path_rename", "to", {{"from", ok + "/orvo-never"}}},
      {"file_write_binary", "path", {{"data", Json::array({1})}}},
      {"files_search", "root", {{"query", "x"}, {"caseSensitive", false}}},
      {"watcher_start", "path", Json::object()},
      {"git_status", "path", Json::object()},
      {"git_diff", "path", Json::object()},
      {"git_revert", "path", Json::object()},
      {"git_repo_info", "path", Json::object()},
      {"git_pull", "path", Json::object()},
      {"git_commit", "path", {{"message", "m"}}},
      {"git_push", "path", Json::object()},
  };
}

// Every path argument of every command refuses a path with U+0000 and a relative path before
// anything happens; the files those paths would reach stay as they were.
TEST(PathArguments, RefuseNulAndRelativePathsWithoutEffect) {
  TempDir ws;
  const fs::path kept = ws.write("k.txt", "keep");
  const fs::path folder = ws.write("sub/keep.c4", "keep").parent_path();
  std::error_code ec;
  const fs::path saved_cwd = fs::current_path();
  // Inside this folder "." and "keep.c4" name real things, so a command that resolved relative
  // paths would do visible harm. The working directory belongs to the whole process, so it is put
  // back after the loop.
  fs::current_path(folder);
  testing::CommandHarness h;
  // Cut at the U+0000, as C file calls would do, this path names k.txt, while the whole string
  // still ends in .c4. The byte is added as a one-character string because a literal would end at
  // it.
  const std::string nul_path = kept.string() + std::string(1, '\0') + ".c4";
  const std::string windows_nul = ws.str() + "\\k.txt" + std::string(1, '\0');
  for (const PathArgument& p : every_path_argument()) {
    const std::string prefix =
        std::string("invalid args `") + p.key + "` for command `" + p.command + "`: ";
    for (const std::string& bad : {nul_path, windows_nul}) {
      Json args = p.others;
      args[p.key] = bad;
      EXPECT_EQ(refusal(h, p.command, args), prefix + "the path contains U+0000");
    }
    // In turn: the current folder, a file that exists in it, an empty path, and a file that
    // doesn't exist. The error quotes the value as JSON, so the empty path shows as a pair of
    // quotes.
    for (const char* relative : {".", "keep.c4", "", "sub/x.c4"}) {
      Json args = p.others;
      args[p.key] = relative;
      EXPECT_EQ(refusal(h, p.command, args),
                prefix + "expected an absolute path, got " + Json(relative).dump());
    }
  }
  fs::current_path(saved_cwd);
  EXPECT_EQ(contents(kept), "keep");
  EXPECT_EQ(contents(folder / "keep.c4"), "keep");
  // One entry, keep.c4, means that nothing was created beside it, neither a new file or folder nor
  // a temporary one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(PathArguments, ACommitMessageWithNulIsRefused) {
  testing::GitRepo repo;
  repo.commit_files({{"a.c4", "a"}});
  repo.write("a.c4", "b");
  testing::CommandHarness h;
  // As a C string this message would end after "first line" and the rest would be lost unnoticed.
  // The edit to a.c4 gives the commit something to record, so the count of 1 below shows that the
  // refusal prevented it.
  const std::string message = std::string("first line") + '\0' + "hidden";
  EXPECT_EQ(refusal(h, "git_commit", {{"path", repo.path()}, {"message", message}}),
            "invalid args `message` for command `git_commit`: the text contains U+0000");
  EXPECT_EQ(repo.git({"rev-list", "--count", "HEAD"}), "1\n");
}

// ---- 5. No read hangs or eats memory ----

// Runs the call on its own thread; a call still blocked after the deadline fails the test
// and is released by opening the FIFO's other end.
std::string refusal_within_deadline(testing::CommandHarness& h, const std::string& name,
                                    const Json& args, const fs::path& fifo) {
  auto pending = std::async(std::launch::async, [&] { return refusal(h, name, args); });
  if (pending.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << name << " blocked on " << fifo;
    // Opening the write end lets a reader blocked in `open` continue, and closing it gives that
    // reader the end of the file. Without O_NONBLOCK this open would itself wait if no reader were
    // there; with it, the open fails at once.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  // The future refers to this function's arguments, so the call must have ended before returning.
  // After a release this still hands back the call's text.
  return pending.get();
}

TEST(NonRegularFiles, AreRefusedAtOnce) {
  testing::GitRepo repo;
  repo.commit_files({{"a.c4", "a"}});
  const fs::path fifo = repo.dir() / "pipe.c4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero_link = repo.dir() / "zero.c4";
  fs::create_symlink("/dev/zero", zero_link);
  testing::CommandHarness h;
  // `state_load` runs after the calls on the FIFO because it renames the pipe to pipe.c4.bad,
  // after which `fifo` names nothing.
  h.paths.state_file = fifo;

  EXPECT_EQ(refusal_within_deadline(h, "file_read", {{"path", fifo}}, fifo),
            "io error reading " + fifo.string() + ": not a regular file");
  EXPECT_EQ(refusal_within_deadline(h, "git_diff", {{"path", fifo}}, fifo),
            "io error: not a regular file");
  // A state file that is a pipe does not hold up the start either: it is moved aside whole
  // and the defaults load.
  auto loaded = std::async(std::launch::async, [&] { return h.result("state_load", nullptr); });
  ASSERT_EQ(loaded.wait_for(10s), std::future_status::ready) << "state_load blocked on a pipe";
  EXPECT_TRUE(loaded.get().ok);
  EXPECT_TRUE(fs::is_fifo(fifo.string() + ".bad"));
  // /dev/zero opens at once but never comes to an end, so the refusal has to come from the file's
  // type and not from reading it. The link in the next check must be judged by the device it leads
  // to.
  EXPECT_EQ(refusal(h, "file_read", {{"path", "/dev/zero"}}),
            "io error reading /dev/zero: not a regular file");
  EXPECT_EQ(refusal(h, "file_read", {{"path", zero_link}}),
            "io error reading " + zero_link.string() + ": not a regular file");
}

TEST(NonRegularFiles, AFileTooLargeToHoldIsRefusedBeforeReading) {
  TempDir ws;
  const fs::path huge = ws / "huge.c4";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // One byte over the limit is the smallest size that has to be refused. The file has its full
    // length but no data on disk, so making it costs next to nothing.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadBytes) + 1), 0);  // sparse
    ::close(fd);
  }
  testing::CommandHarness h;
  EXPECT_EQ(refusal(h, "file_read", {{"path", huge}}),
            "io error reading " + huge.string() + ": File too large (os error 27)");
}

// ---- 6. Every file that can be created can be saved ----

TEST(LongNames, OfEveryLengthUpToTheLimitCanBeCreatedAndSaved) {
  TempDir ws;
  testing::CommandHarness h;
  // Common file systems allow names of 255 bytes. Adding ".tmp" to 251 bytes gives 255 and still
  // fits; from 252 it gives 256 or more, so a save can't just append the suffix. The name is
  // `length` - 3 letters plus the three of ".c4".
  for (std::size_t length = 250; length <= 255; ++length) {
    SCOPED_TRACE(length);
    const fs::path doc = ws / (std::string(length - 3, 'n') + ".c4");
    EXPECT_EQ(refusal(h, "file_create", {{"path", doc}}), "(resolved)");
    EXPECT_EQ(refusal(h, "file_write", {{"path", doc}, {"content", "saved"}}), "(resolved)");
    EXPECT_EQ(contents(doc), "saved");
  }
  std::size_t leftovers = 0;
  for (const auto& e : fs::directory_iterator(ws.path()))
    leftovers += e.path().string().ends_with(".tmp");
  EXPECT_EQ(leftovers, 0u);
}

// ---- 8. The command line takes any input ----

#ifdef ORVO_BINARY
struct ShellRun {
  // The exit code of the line, or -1 when the shell itself did not exit normally.
  int status;
  std::string out;
  std::string err;
};

// Runs `line` with sh; its output streams are captured through files in `dir`.
ShellRun run_shell(const TempDir& dir, const std::string& line) {
  const fs::path out = dir / "stdout", err = dir / "stderr";
  // The parentheses make the redirections cover the whole line, including several commands joined
  // by ";" and a line with its own "<". Each run in the same `dir` overwrites the output of the
  // one before.
  const std::string full = "(" + line + ") > " + testing::shell_quote(out.string()) + " 2> " +
                           testing::shell_quote(err.string());
  const int status = std::system(full.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(out), contents(err)};
}

TEST(CommandLine, CallReadsArgumentsOfAnySizeFromStandardInput) {
  if (!fs::exists(ORVO_BINARY)) GTEST_SKIP() << "no executable at " << ORVO_BINARY;
  TempDir ws;
  const fs::path doc = ws / "big.c4";
  const std::string content(1'000'000, 'x');
  const fs::path args = ws.write("args.json", Json{{"path", doc}, {"content", content}}.dump());
  const std::string orvo = testing::shell_quote(ORVO_BINARY);
  const ShellRun written =
      run_shell(ws, orvo + " call file_write - < " + testing::shell_quote(args.string()));
  EXPECT_EQ(written.status, 0) << written.err;
  // Compared inside EXPECT_TRUE so that a failure prints this short note and not two strings of a
  // million bytes.
  EXPECT_TRUE(contents(doc) == content) << "the file holds other bytes";

  const fs::path junk = ws.write("junk.json", "{" + std::string(1'000'000, 'y'));
  const ShellRun refused =
      run_shell(ws, orvo + " call file_write - < " + testing::shell_quote(junk.string()));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err.rfind("orvo call: the arguments are not valid JSON: {yyy", 0), 0u);
  // The rejected text is 1,000,001 bytes long, so staying under 400 shows that only its beginning
  // is quoted.
  EXPECT_LT(refused.err.size(), 400u) << "the argument was echoed whole";
}

TEST(CommandLine, ToolsReportRunningOutOfMemoryAndFail) {
  if (!fs::exists(ORVO_BINARY)) GTEST_SKIP() << "no executable at " << ORVO_BINARY;
  TempDir ws;
  const fs::path huge = ws / "huge.c4";  // sparse: larger than the memory the tool may take
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 4 GiB. The shift is done in `off_t` because 4 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
    ::close(fd);
  }
  for (const char* tool : {"parse", "check", "render"}) {
    SCOPED_TRACE(tool);
    // `ulimit -v` counts in KiB, so the tool gets about 117 MiB of address space for a 4 GiB file.
    // The limit is set in the shell that runs the tool and never touches the test's own process.
    const ShellRun run = run_shell(ws, "ulimit -v 120000; " + testing::shell_quote(ORVO_BINARY) +
                                           " " + tool + " " + testing::shell_quote(huge.string()));
    // A tool that reported the failure exits with 1. One killed by an abort would show as 134, the
    // shell's 128 plus signal 6.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("orvo ") + tool + ": out of memory"), std::string::npos)
        << run.err;
  }
}
#endif

}  // namespace
}  // namespace orvo
