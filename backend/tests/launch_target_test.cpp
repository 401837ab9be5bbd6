// `orvo PATH`: the folder or file the window opens, and what a bad path does.
#include "app/launch_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;

// The target as one line: "folder | file", "folder | -" for a folder, "error: text".
std::string resolved(const std::string& argument, const fs::path& base) {
  try {
    const LaunchTarget target = resolve_launch_target(argument, base);
    return target.folder + " | " + target.file.value_or("-");
  } catch (const LaunchTargetError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(LaunchTarget, ResolvesFoldersAndFiles) {
  testing::TempDir dir;
  const std::string ws = dir.str() + "/ws";
  dir.write("ws/sub/api.c4", "title API\n");
  dir.write("ws/notes.txt", "");
  fs::create_directory_symlink(ws + "/sub", ws + "/link");
  ::mkfifo((ws + "/pipe").c_str(), 0600);

  const struct {
    std::string argument;
    std::string base;
    std::string expected;
  } cases[] = {
      {ws, "/", ws + " | -"},
      {ws + "/", "/", ws + " | -"},
      {"ws", dir.str(), ws + " | -"},
      {"./ws/sub/../", dir.str(), ws + " | -"},
      {".", ws, ws + " | -"},
      {"/", "/tmp", "/ | -"},
      {"ws/sub/api.c4", dir.str(), ws + "/sub | " + ws + "/sub/api.c4"},
      {ws + "//sub/./api.c4", "/", ws + "/sub | " + ws + "/sub/api.c4"},
      // The folder the user named, not where its link points.
      {ws + "/link", "/", ws + "/link | -"},
      {ws + "/link/api.c4", "/", ws + "/link | " + ws + "/link/api.c4"},
      // Any regular file: the page decides what it shows.
      {"notes.txt", ws, ws + " | " + ws + "/notes.txt"},
      {"missing", ws, "error: cannot open " + ws + "/missing: no such file or folder"},
      {ws + "/sub/api.c4/x", "/",
       "error: cannot open " + ws + "/sub/api.c4/x: no such file or folder"},
      {"pipe", ws, "error: cannot open " + ws + "/pipe: not a folder or a file"},
      {"", ws, "error: cannot open an empty path"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolved(c.argument, c.base), c.expected) << c.argument << " in " << c.base;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Without a display the window cannot open, which shows how far the start got.
TEST(LaunchTarget, BadPathIsReportedAndTheWindowStillOpens) {
  testing::TempDir dir;
  fs::copy_file(ORVO_BINARY, dir / "orvo");
  const auto run = [&](const std::string& arguments) {
    const std::string line = "cd " + dir.str() + " && env -u DISPLAY -u WAYLAND_DISPLAY ./orvo " +
                             arguments + " >.out 2>.err";
    const int status = std::system(line.c_str());
    return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / ".err"));
  };

  auto [code, err] = run("no/such");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "orvo: cannot open " + dir.str() +
                     "/no/such: no such file or folder\n"
                     "error while running orvo: failed to initialize GTK: cannot open display\n");

  std::tie(code, err) = run(". --automation");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "error while running orvo: failed to initialize GTK: cannot open display\n");

  std::tie(code, err) = run(". ..");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err.rfind("orvo: more than one folder or file given: '..'\n", 0), 0u) << err;
}

}  // namespace
}  // namespace orvo
