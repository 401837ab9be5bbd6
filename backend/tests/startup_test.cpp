// The built program: its portable folders, its fatal start and the headless command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;

// code is the exit status, or -1 when the shell did not exit normally.
struct ProgramRun {
  int code;
  std::string out;
  std::string err;
};

// A file that cannot be opened yields an empty string, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command line with the display removed, so nothing can open a window.
ProgramRun run(const testing::TempDir& dir, const std::string& command) {
  // The command goes to a shell, so callers quote their JSON arguments themselves. The shell opens
  // both output files before the program starts, so a program running as another user can still
  // write to them. Each run overwrites the files of the previous one in the same folder, which is
  // why their text is read into the result at once.
  const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY " + command + " >" + dir.str() +
                           "/.out 2>" + dir.str() + "/.err";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / ".out"), slurp(dir / ".err")};
}

// A copy of the program in its own folder, the way a user unpacks it.
fs::path install_copy(const testing::TempDir& dir) {
  const fs::path home = dir.mkdir("app");
  // copy_file throws if the target exists, so call this once per TempDir. The program creates its
  // config folder beside its own binary, and the copy keeps that inside the temporary folder.
  fs::copy_file(ORVO_BINARY, home / "orvo");
  return home;
}

// The exact match on stderr proves the order: had the program gone on to open a window, the GTK
// display error would follow the folder error.
TEST(Startup, ReadOnlyFolderFailsBeforeAnyWindow) {
  testing::TempDir dir;
  const fs::path home = install_copy(dir);
  // Gives mode 0755, so another user can enter the outer folder but not write to it.
  fs::permissions(dir.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  // Mode 0555: the program can be read and run, but config cannot be created next to it.
  fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // Root writes anywhere: run as the unprivileged user then.
  const std::string prefix =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const ProgramRun r = run(dir, prefix + (home / "orvo").string());
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.err, "ensure portable dirs: create directory " + (home / "config").string() +
                       ": Permission denied (os error 13)\n");
  EXPECT_FALSE(fs::exists(home / "config"));
}

// A start adds the missing logs folder inside config but must leave the bytes of state.json as
// they were.
TEST(Startup, ExistingConfigIsReusedUnchanged) {
  testing::TempDir dir;
  const fs::path home = install_copy(dir);
  dir.write("app/config/state.json", "{\"theme\":\"dark\"}");
  const ProgramRun r = run(dir, (home / "orvo").string() + " call file_stat '{\"path\":\"/\"}'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(slurp(home / "config/state.json"), "{\"theme\":\"dark\"}");
  EXPECT_TRUE(fs::is_directory(home / "config/logs"));
}

// Pins the exit codes: 0 with the result on stdout, 1 with the rejection on stderr and nothing on
// stdout, and 2 when the arguments are not JSON.
TEST(CommandLine, CallPrintsTheResultOrTheRejection) {
  testing::TempDir dir;
  const fs::path home = install_copy(dir);
  const std::string orvo = (home / "orvo").string();

  ProgramRun r = run(dir, orvo + " call file_read '{\"path\":\"/no/such\"}'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "io error reading /no/such: No such file or directory (os error 2)\n");

  const std::string file = dir.write("a.c4", "title Ω").string();
  r = run(dir, orvo + " call file_read '{\"path\":\"" + file + "\"}'");
  EXPECT_EQ(r.code, 0) << r.err;
  // Only the start of the output is compared, since the modification time after it differs on each
  // run.
  EXPECT_EQ(r.out.rfind("{\"content\":\"title Ω\",\"mtime_ms\":", 0), 0u) << r.out;

  r = run(dir, orvo + " --version");
  EXPECT_EQ(r.out, "orvo 0.0.1\n");
  r = run(dir, orvo + " call file_read 'not json'");
  EXPECT_EQ(r.code, 2);
}

// Without a display the window cannot open, which shows how far the start got.
TEST(CommandLine, UnusablePathIsReportedAndTheWindowStillOpens) {
  testing::TempDir dir;
  const fs::path home = install_copy(dir);
  const std::string orvo = (home / "orvo").string();
  const std::string no_display =
      "error while running orvo: failed to initialize GTK: cannot open display\n";

  // Both messages are expected in this order: the bad path is reported, then the start goes on
  // until GTK finds no display.
  ProgramRun r = run(dir, orvo + " " + dir.str() + "/no/such");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "orvo: cannot open " + dir.str() + "/no/such: no such file or folder\n" + no_display);

  // An existing folder adds no message of its own, so the display error stands alone.
  r = run(dir, orvo + " " + home.string() + " --automation");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, no_display);

  // Two paths are a usage error with code 2, and the message names the second one.
  r = run(dir, orvo + " " + home.string() + " " + dir.str());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.rfind("orvo: more than one folder or file given: '" + dir.str() + "'\n", 0), 0u)
      << r.err;
}

}  // namespace
}  // namespace orvo
