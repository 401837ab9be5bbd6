// `orvo PATH`: the folder or file the window opens.
#include "app/launch_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace orvo
