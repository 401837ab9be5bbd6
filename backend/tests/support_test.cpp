// The helpers every area shares, and the command registry built from the area lists.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/call_cli.h"
#include "commands/command_table.h"
#include "support/cli_capture.h"
#include "support/diagram_file.h"
#include "support/json.h"
#include "support/utf8.h"

namespace orvo {
namespace {

// The table the TypeScript side reads too, so both sides agree on every name.
TEST(DiagramFile, FollowsTheSharedTableOfNames) {
  std::ifstream in(ORVO_DIAGRAM_FILE_CASES);
  ASSERT_TRUE(in) << "cannot read " << ORVO_DIAGRAM_FILE_CASES;
  const Json table = Json::parse(in);
  ASSERT_FALSE(table["is_diagram_file"].empty());
  for (const Json& c : table["is_diagram_file"]) {
    EXPECT_EQ(is_diagram_file(c["name"].get<std::string>()), c["diagram"].get<bool>()) << c["name"];
  }
  // A name that begins with its only dot has no extension, also below a folder.
  EXPECT_FALSE(is_diagram_file(".c4"));
  EXPECT_FALSE(is_diagram_file("sub/.c4"));
  EXPECT_TRUE(is_diagram_file("sub.d/a.c4"));
  EXPECT_FALSE(is_diagram_file("sub.c4/readme"));
}

TEST(Utf8, FindsTheFirstInvalidByte) {
  const struct {
    std::string text;
    std::size_t at;
  } cases[] = {
      {"", kAllValidUtf8},
      {"plain ascii", kAllValidUtf8},
      {"Шаг é 😀", kAllValidUtf8},
      {"ab\xFF", 2},
      {"caf\xC3", 3},                      // cut short
      {"x\xC0\xAF", 1},                    // overlong "/"
      {"\xED\xA0\x80", 0},                 // a surrogate
      {"0123456789\xF4\x90\x80\x80", 10},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.at) << c.text;
    EXPECT_EQ(is_valid_utf8(c.text), c.at == kAllValidUtf8) << c.text;
  }
}

// The surface in the order the UI documents it; nothing is listed twice, nothing dropped.
TEST(CommandRegistry, IsTheAreaListsInTheirFixedOrder) {
  const std::vector<std::string> expected = {
      "folder_scan",   "file_read",     "file_write",   "file_stat",         "file_create",
      "folder_create", "path_delete",   "path_rename",  "file_write_binary", "diagram_export",
      "files_search",  "watcher_start", "watcher_stop", "state_load",        "state_save",
      "git_status",    "git_diff",      "git_revert",   "git_repo_info",     "git_pull",
      "git_commit",    "git_push",
  };
  const CommandTable table = CommandTable::standard();
  std::vector<std::string> names;
  for (const CommandSpec& spec : table.commands()) {
    names.push_back(spec.name);
    EXPECT_TRUE((spec.run == nullptr) != (spec.run_text == nullptr))
        << spec.name << ": one handler";
  }
  EXPECT_EQ(names, expected);

  std::string listed;
  for (const std::string& name : expected) listed += name + "\n";
  const testing::CliRun list = testing::capture(run_call_cli, {"--list"});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, listed);

  CommandTable twice;
  twice.add(table.commands().front());
  EXPECT_THROW(twice.add(table.commands().front()), std::logic_error);
}

}  // namespace
}  // namespace orvo
