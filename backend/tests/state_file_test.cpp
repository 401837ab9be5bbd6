/*
 * Tests how the application state is written to disk, read back and served by the state commands.
 * Saves are compared byte for byte, while loads are driven by a table that pairs file contents
 * with the state to recover and the kind of warning to give. The later tests cover what happens to
 * the file itself: a damaged one is copied to a .bad name, an unreadable one is moved there, and a
 * failed save leaves the old one in place. Loading forgives bad fields and reports them on the
 * stream passed in, whereas the save command refuses them before anything is written. The tests
 * work inside their own temporary folder, so they share no files.
 */
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/workspace_commands.h"
#include "state/app_state.h"
#include "state/state_file.h"
#include "support/command_call.h"
#include "support/os_error.h"
#include "support/temp_dir.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Binary mode keeps line endings as they are, which the byte-exact comparisons need. A file that
// cannot be opened gives an empty string, so a missing file shows up as a mismatch and not as an
// exception.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Fixes the key order, the two-space indent, null for unset values, the ".0" on whole numbers and
// the lack of a newline after the last brace. A change to a default or to the order of fields has
// to be made here too.
const char* kDefaultFile = R"({
  "folder_path": null,
  "open_tabs": [],
  "active_tab_path": null,
  "theme": "light",
  "view_mode": "split",
  "single_tab_mode": false,
  "sidebar_width": 256.0,
  "split_ratio": 0.5,
  "export_background": "theme",
  "window": null
})";

TEST(StateSave, WritesTheDefaultStateByteExact) {
  TempDir dir;
  const fs::path file = dir / "config/state.json";
  // The config folder does not exist yet, so this also checks that saving creates the parent
  // folder.
  save_state(file, AppState{});
  EXPECT_EQ(read_file(file), kDefaultFile);
  // The text goes to a .tmp neighbour that is then renamed over the real name, so none may be left
  // after a successful save.
  EXPECT_FALSE(fs::exists(dir / "config/state.json.tmp"));
}

TEST(StateSave, WritesTabsWindowAndEscapesByteExact) {
  TempDir dir;
  const fs::path file = dir / "state.json";
  AppState s;
  s.folder_path = "C:/ws/\xC3\xA9t\xC3\xA9";
  s.open_tabs = {{"C:/ws/a.c4", "a", false}, {"C:/ws/q\"b\\.c4", "tab\x01\n", true}};
  s.active_tab_path = "C:/ws/a.c4";
  s.theme = "dark";
  s.view_mode = "code";
  s.single_tab_mode = true;
  s.sidebar_width = 300;
  s.split_ratio = 0.3;
  s.export_background = "transparent";
  // y is the largest signed 32-bit value and height the largest unsigned one, so a narrower type
  // or a wrong sign anywhere on the way would change the text.
  s.window = WindowState{-8, 2147483647, 1280, 4294967295u, true};
  save_state(file, s);
  // The expected text is spliced from three literals because a raw string would keep \xC3 as four
  // characters; the middle piece is an ordinary literal, so its escapes become bytes.
  EXPECT_EQ(read_file(file), R"({
  "folder_path": "C:/ws/)"
                             "\xC3\xA9t\xC3\xA9"
                             R"(",
  "open_tabs": [
    {
      "path": "C:/ws/a.c4",
      "name": "a",
      "preview": false
    },
    {
      "path": "C:/ws/q\"b\\.c4",
      "name": "tab\u0001\n",
      "preview": true
    }
  ],
  "active_tab_path": "C:/ws/a.c4",
  "theme": "dark",
  "view_mode": "code",
  "single_tab_mode": true,
  "sidebar_width": 300.0,
  "split_ratio": 0.3,
  "export_background": "transparent",
  "window": {
    "x": -8,
    "y": 2147483647,
    "width": 1280,
    "height": 4294967295,
    "maximized": true
  }
})");
  // Loading the same file must give back an equal state without a warning, which shows that the
  // escapes and limits survive both directions.
  std::ostringstream warnings;
  EXPECT_EQ(load_state(file, warnings), s);
  EXPECT_EQ(warnings.str(), "");
}

struct NumberCase {
  double value;
  const char* text;
};

class StateNumber : public ::testing::TestWithParam<NumberCase> {};

// The cases pin where the notation changes: 1e15 is still written out as 1000000000000000.0 but
// 1e16 gets an exponent, and 0.00001 stays plain while 1e-6 does not. The sign of negative zero is
// kept, and 0.1 + 0.2 needs all 17 digits to read back as the same double.
TEST_P(StateNumber, IsShortestRoundTripWithPointZeroForWholeValues) {
  EXPECT_EQ(format_state_number(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateNumber,
                         ::testing::Values(NumberCase{256, "256.0"}, NumberCase{0.5, "0.5"},
                                           NumberCase{0, "0.0"}, NumberCase{-0.0, "-0.0"},
                                           NumberCase{-12.25, "-12.25"},
                                           NumberCase{0.1 + 0.2, "0.30000000000000004"},
                                           NumberCase{1.0 / 3, "0.3333333333333333"},
                                           NumberCase{1e15, "1000000000000000.0"},
                                           NumberCase{1e16, "1e16"}, NumberCase{1.5e17, "1.5e17"},
                                           NumberCase{0.0001, "0.0001"},
                                           NumberCase{0.00001, "0.00001"}, NumberCase{1e-6, "1e-6"},
                                           NumberCase{2.5e-7, "2.5e-7"}, NumberCase{1e300, "1e300"},
                                           NumberCase{123456.789, "123456.789"}));

// What a load says about a file: nothing, which fields fell back, what was recovered from a
// text broken part way (and which fields fell back), or that none could be read.
enum class Damage { None, Fields, Broken, Whole };

// One row of the load table: the bytes of the file, the kind of damage, which selects the expected
// start of the warning, and the state that must come out.
struct LoadCase {
  const char* label;
  std::string content;
  Damage damage;
  AppState expected;
  std::string said = "";  // a part of the warning

  // GoogleTest finds this by argument-dependent lookup and prints the label in place of the whole
  // struct, whose content may hold invalid UTF-8.
  friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }
};

// Starts from the default state, so a case lists only the fields that should differ and the
// comparison also proves that the rest fell back to their defaults.
AppState with(std::function<void(AppState&)> f) {
  AppState s;
  f(s);
  return s;
}

class StateLoad : public ::testing::TestWithParam<LoadCase> {};

// A damaged file keeps what reads well, is copied to state.json.bad as it was, and is
// reported in one line.
TEST_P(StateLoad, KeepsWhatReadsWellAndCopiesADamagedFile) {
  TempDir dir;
  const fs::path file = dir.write("state.json", GetParam().content);
  const fs::path bad = dir / "state.json.bad";
  std::ostringstream warnings;
  EXPECT_EQ(load_state(file, warnings), GetParam().expected);
  const std::string text = warnings.str();
  // The last branch serves Damage::Fields; Damage::None lands there as well, but that case returns
  // before the prefix is used.
  const std::string prefix = GetParam().damage == Damage::Whole
                                 ? "warning: ignoring unreadable state file " + file.string() + ": "
                             : GetParam().damage == Damage::Broken
                                 ? "warning: state file " + file.string() + ": parse error at line "
                                 : "warning: state file " + file.string() +
                                       ": using the defaults for what could not be read (";
  if (GetParam().damage == Damage::None) {
    EXPECT_EQ(text, "");
    EXPECT_FALSE(fs::exists(bad));
    return;
  }
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test. The prefix ends where the cause begins, and the next check makes sure that some cause
  // follows it.
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
  EXPECT_GT(text.size(), prefix.size() + 1);
  EXPECT_NE(text.find(GetParam().said), std::string::npos) << text;
  // The single newline must be the one that ends the message, so line breaks in the damaged
  // content, as in the only_spaces case, may not leak into the warning.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_TRUE(text.ends_with("; kept it as " + bad.string() + "\n")) << text;
  EXPECT_EQ(read_file(bad), GetParam().content);
  EXPECT_EQ(read_file(file), GetParam().content);  // replaced only by the next save
}

// Mixes good and bad values to show how far damage spreads. Tabs without a usable path and name
// are dropped, but a bad preview or maximized flag only falls back to false and keeps its tab or
// window. A bad top-level value such as theme 7 returns to its default without touching its
// neighbours.
const char* kPartlyDamaged = R"({
  "folder_path": "/ws",
  "open_tabs": [
    {"path": "/ws/a.c4", "name": "a", "preview": true},
    {"path": 1, "name": "b"},
    {"name": "c"},
    {"path": "/ws/d.c4", "name": "d", "preview": "yes"}
  ],
  "active_tab_path": "/ws/d.c4",
  "theme": 7,
  "view_mode": "code",
  "single_tab_mode": "on",
  "sidebar_width": "wide",
  "split_ratio": 0.25,
  "export_background": ["white"],
  "window": {"x": 320.5, "y": -7.25, "width": 1280.0, "height": 800, "maximized": "no"}
})";

// A state with every field set.
AppState full_state() {
  // Each value differs from its default, for example 300 against 256.0 and "code" against "split",
  // so a field lost in recovery cannot go unnoticed. Designated initializers must follow the order
  // in which the struct declares its members.
  return AppState{
      .folder_path = "/ws",
      .open_tabs = {{"/ws/a.c4", "a", false}, {"/ws/b.c4", "b", true}, {"/ws/c.c4", "c", false}},
      .active_tab_path = "/ws/b.c4",
      .theme = "dark",
      .view_mode = "code",
      .single_tab_mode = true,
      .sidebar_width = 300,
      .split_ratio = 0.25,
      .export_background = "white",
      .window = WindowState{-8, 40, 1280, 800, true},
  };
}

// full_state() as the program saves it, cut short at the end of `up_to`'s first occurrence, as
// a crash or a full disk leaves it.
std::string saved_up_to(std::string_view up_to) {
  const std::string text = serialize_app_state(full_state());
  const std::size_t at = text.find(up_to);
  // A marker that no longer occurs, say after a change of format, stops with an error here;
  // otherwise the case would quietly test a different cut.
  if (at == std::string::npos) throw std::logic_error("not in the saved file");
  // The marker itself is kept: for "sidebar_width": 30 the text ends after the 30 of 300.0.
  return text.substr(0, at + up_to.size());
}

// The full state with only the fields before `field` (in file order) kept.
AppState full_state_before(std::string_view field) {
  // Walks the keys in file order and copies values until it meets the given one. For
  // "sidebar_width" it copies the six fields from folder_path to single_tab_mode and leaves the
  // rest at their defaults. The key list must match the order in which the state is serialized, or
  // the expected states of the cut cases would be wrong.
  const AppState full = full_state();
  AppState s;
  for (const std::string_view key :
       {"folder_path", "open_tabs", "active_tab_path", "theme", "view_mode", "single_tab_mode",
        "sidebar_width", "split_ratio", "export_background", "window"}) {
    // Leaves before copying, so the named field itself stays at its default. For "window" this
    // gives the nine fields ahead of it, which is why window has no copy line below.
    if (key == field) break;
    if (key == "folder_path") s.folder_path = full.folder_path;
    if (key == "open_tabs") s.open_tabs = full.open_tabs;
    if (key == "active_tab_path") s.active_tab_path = full.active_tab_path;
    if (key == "theme") s.theme = full.theme;
    if (key == "view_mode") s.view_mode = full.view_mode;
    if (key == "single_tab_mode") s.single_tab_mode = full.single_tab_mode;
    if (key == "sidebar_width") s.sidebar_width = full.sidebar_width;
    if (key == "split_ratio") s.split_ratio = full.split_ratio;
    if (key == "export_background") s.export_background = full.export_background;
  }
  return s;
}

// Labels become part of the test names, so they must be unique and use only letters, digits and
// underscores. The window is taken or dropped as a unit when one of its four numbers is missing or
// does not fit: a width of -3 or an x of 2147483648.5 loses the whole window, yet a theme beside
// it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateLoad,
    ::testing::Values(
        LoadCase{"empty_object", "{}", Damage::None, AppState{}},
        LoadCase{"one_key", R"({"theme":"dark"})", Damage::None,
                 with([](AppState& s) { s.theme = "dark"; })},
        LoadCase{"unknown_keys_ignored", R"({"future":{"x":1},"split_ratio":1,"window":null})",
                 Damage::None, with([](AppState& s) { s.split_ratio = 1; })},
        LoadCase{"window_without_maximized", R"({"window":{"x":-1,"y":2,"width":3,"height":4}})",
                 Damage::None, with([](AppState& s) {
                   // A missing maximized flag counts as false and is not damage, so no warning is
                   // expected.
                   s.window = WindowState{-1, 2, 3, 4, false};
                 })},
        LoadCase{"tab_without_preview", R"({"open_tabs":[{"path":"/a.c4","name":"a","x":1}]})",
                 Damage::None, with([](AppState& s) {
                   // A missing preview flag means false, and the unknown key x inside the tab is
                   // ignored just as unknown top-level keys are.
                   s.open_tabs = {{"/a.c4", "a", false}};
                 })},
        // A scaled display can give a window position with a fraction: rounded, not refused.
        LoadCase{"fractional_window_numbers",
                 R"({"window":{"x":320.5,"y":1.4,"width":3.0,"height":4,"maximized":true}})",
                 Damage::None, with([](AppState& s) {
                   // 320.5 becomes 321 and 1.4 becomes 1.
                   s.window = WindowState{321, 1, 3, 4, true};
                 })},
        LoadCase{"one_field_of_each_kind_damaged", kPartlyDamaged, Damage::Fields,
                 with([](AppState& s) {
                   s.folder_path = "/ws";
                   // Of the four tabs, the one whose path is a number and the one without a path
                   // are gone; the last stays, with its unreadable preview set to false.
                   s.open_tabs = {{"/ws/a.c4", "a", true}, {"/ws/d.c4", "d", false}};
                   s.active_tab_path = "/ws/d.c4";
                   s.view_mode = "code";
                   s.split_ratio = 0.25;
                   // -7.25 rounds to -7, and the unreadable maximized flag gives false. The theme,
                   // tab mode, sidebar width and export background are not set here because their
                   // values were bad and the defaults apply.
                   s.window = WindowState{321, -7, 1280, 800, false};
                 })},
        LoadCase{"window_without_height", R"({"theme":"dark","window":{"x":1,"y":2,"width":3}})",
                 Damage::Fields, with([](AppState& s) { s.theme = "dark"; })},
        LoadCase{"tab_without_name",
                 R"({"open_tabs":[{"path":"/a.c4"},{"path":"/b.c4","name":"b"}]})", Damage::Fields,
                 with([](AppState& s) {
                   s.open_tabs = {{"/b.c4", "b", false}};
                 })},
        LoadCase{"negative_width", R"({"window":{"x":1,"y":2,"width":-3,"height":4}})",
                 Damage::Fields, AppState{}},
        LoadCase{"x_out_of_range",
                 R"({"window":{"x":2147483648.5,"y":2,"width":3,"height":4},"theme":"dark"})",
                 Damage::Fields, with([](AppState& s) { s.theme = "dark"; })},
        LoadCase{"export_background", R"({"export_background":"white"})", Damage::None,
                 with([](AppState& s) { s.export_background = "white"; })},
        LoadCase{"export_background_not_string", R"({"export_background":false,"theme":"dark"})",
                 Damage::Fields, with([](AppState& s) { s.theme = "dark"; })},
        LoadCase{"theme_not_string", R"({"theme":1,"view_mode":"diagram"})", Damage::Fields,
                 with([](AppState& s) { s.view_mode = "diagram"; })},
        LoadCase{"null_tabs", R"({"open_tabs":null})", Damage::Fields, AppState{}},
        LoadCase{"cut_after_the_folder", saved_up_to("\"folder_path\": \"/ws\",\n  \"open_t"),
                 Damage::Broken, full_state_before("open_tabs"),
                 "missing closing quote; last read: '\"open_t'; expected string literal; "
                 "recovered what was read before it: folder_path; kept it as"},
        // A tab half written is left out, even with its path and name: its preview flag, or
        // more, is lost; the tabs before it are whole and kept.
        LoadCase{"cut_inside_the_tabs_keeps_the_whole_tabs", saved_up_to("\"name\": \"c\","),
                 Damage::Broken, with([](AppState& s) {
                   s.folder_path = "/ws";
                   // The cut comes after the third tab's name, so two of the three tabs survive,
                   // and the warning gives that count.
                   s.open_tabs = {{"/ws/a.c4", "a", false}, {"/ws/b.c4", "b", true}};
                 }),
                 "recovered what was read before it: folder_path, open_tabs (2 complete "
                 "entries); kept it as"},
        // "30" may be the start of "300.0": a number at the very end of the text is left out.
        LoadCase{"cut_inside_a_number_drops_it", saved_up_to("\"sidebar_width\": 30"),
                 Damage::Broken, full_state_before("sidebar_width")},
        // Like a tab: a window cut before `maximized` is left out, though its numbers are whole.
        LoadCase{"cut_inside_the_window_drops_it", saved_up_to("\"height\": 800,"), Damage::Broken,
                 full_state_before("window")},
        LoadCase{"cut_after_a_number_and_space_keeps_it", R"({"theme":"dark","split_ratio":0.25 )",
                 Damage::Broken, with([](AppState& s) {
                   s.theme = "dark";
                   // The space after 0.25 proves that the number had ended, so it is kept even
                   // though the object is never closed.
                   s.split_ratio = 0.25;
                 })},
        // Two writers, the second shorter: the leftover end of the first after a whole object.
        LoadCase{"garbage_after_the_object",
                 serialize_app_state(full_state()) + "\n    \"maximized\": false\n  }\n}",
                 Damage::Broken, full_state(),
                 "recovered what was read before it: folder_path, open_tabs, active_tab_path, "
                 "theme, view_mode, single_tab_mode, sidebar_width, split_ratio, "
                 "export_background, window; kept it as"},
        LoadCase{"invalid_utf8_in_a_tab_name",
                 "{\"folder_path\":\"/ws\",\"open_tabs\":[{\"path\":\"/a.c4\",\"name\":\"a\"},"
                 "{\"path\":\"/b.c4\",\"name\":\"b\xFF\"}],\"theme\":\"dark\"}",
                 Damage::Broken, with([](AppState& s) {
                   s.folder_path = "/ws";
                   // Recovery stops at the bad byte: the second tab is lost, and so is the theme,
                   // although it is well formed, because it comes after the damage. The warning
                   // shows the byte as the UTF-8 replacement character, so the message itself
                   // stays valid text.
                   s.open_tabs = {{"/a.c4", "a", false}};
                 }),
                 "ill-formed UTF-8 byte; last read: '\"b\xEF\xBF\xBD'"},
        // A number too large for a double is a bad value of its field alone.
        LoadCase{
            "number_overflow_is_a_bad_value",
            R"({"theme":"dark","window":{"x":1e400,"y":2,"width":3,"height":4},)"
            R"("sidebar_width":-1e400,"future":[1e999,2],"split_ratio":0.25})",
            Damage::Fields, with([](AppState& s) {
              // The sidebar width keeps its default and the window is dropped for its x alone. The
              // overflow inside the unknown key future is not reported, and the two causes come in
              // the order of the state's fields, not in the order of the file.
              s.theme = "dark";
              s.split_ratio = 0.25;
            }),
            "(invalid value: a number out of range, expected a finite number at `sidebar_width`; "
            "invalid value: a number out of range, expected i32 at `window.x`); kept it as"},
        LoadCase{"overflow_and_a_cut", R"({"sidebar_width":1e400,"theme":"dark","view_mode":)",
                 Damage::Broken, with([](AppState& s) { s.theme = "dark"; }),
                 "recovered what was read before it: sidebar_width, theme; using the defaults "
                 "for what could not be read (invalid value: a number out of range"},
        LoadCase{"utf8_byte_order_mark", "\xEF\xBB\xBF{\"theme\":\"dark\"}", Damage::None,
                 with([](AppState& s) { s.theme = "dark"; })},
        LoadCase{"not_json", "{\"theme\": ", Damage::Whole, AppState{}},
        LoadCase{"nothing_before_the_damage", "{\"open_tabs\": [{\"path\": \"/a.c4\"",
                 Damage::Whole, AppState{}},
        LoadCase{"only_spaces", " \n ", Damage::Whole, AppState{}},
        LoadCase{"not_an_object", "[]", Damage::Whole, AppState{}},
        LoadCase{"not_utf8", "{\"theme\":\"\xFF\"}", Damage::Whole, AppState{}},
        LoadCase{"empty_file", "", Damage::Whole, AppState{}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

// One copy: a later damaged file replaces the earlier copy; a sound file leaves it alone.
TEST(StateLoadDamage, KeepsOneCopyOfTheLastDamagedFile) {
  TempDir dir;
  const fs::path file = dir.write("state.json", "{\"theme\": 1}");
  std::ostringstream warnings;
  load_state(file, warnings);
  dir.write("state.json", "not json");
  load_state(file, warnings);
  EXPECT_EQ(read_file(dir / "state.json.bad"), "not json");
  // Replaces the damaged file with a sound one, so the load that follows must neither warn nor
  // touch the copy.
  save_state(file, AppState{});
  load_state(file, warnings);
  EXPECT_EQ(read_file(dir / "state.json.bad"), "not json");
  const std::string said = warnings.str();
  // Three loads, but only the two of damaged files add a line each.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    files.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, hence the sort. The exact list also rules out a
  // leftover .tmp file or further numbered copies.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"state.json", "state.json.bad"}));
}

#ifndef _WIN32
// A file that cannot be read is moved aside whole, so the next save cannot overwrite it.
TEST(StateLoadDamage, MovesAFileThatCannotBeReadAside) {
  // Uses two files whose contents cannot be had: a FIFO, where a plain blocking open for reading
  // would wait for a writer and hang the test, and a regular file without any permissions.
  TempDir dir;
  const fs::path fifo = dir / "fifo/state.json";
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path locked = dir.write("locked/state.json", R"({"theme":"dark"})");
  fs::permissions(locked, fs::perms::none);
  const bool root = ::geteuid() == 0;  // root reads it anyway
  for (const fs::path& file : {fifo, locked}) {
    if (root && file == locked) continue;
    std::ostringstream warnings;
    EXPECT_EQ(load_state(file, warnings), AppState{}) << file;
    EXPECT_EQ(warnings.str().rfind("warning: ignoring unreadable state file " + file.string(), 0),
              0u)
        << warnings.str();
    // symlink_status looks at the directory entry without opening it, so it works for both files.
    // The old name must be gone, since the file is renamed and not copied: copying would need the
    // very read that failed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
    EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".bad"))) << file;
    // The save puts a new file under the old name, and the one moved aside must still be there
    // afterwards.
    save_state(file, AppState{});
    EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".bad"))) << file;
  }
  if (!root) {
    // A rename keeps the permissions, so access has to be given back before the contents can be
    // compared.
    fs::permissions(locked.string() + ".bad", fs::perms::owner_all);
    EXPECT_EQ(read_file(locked.string() + ".bad"), R"({"theme":"dark"})");
  }
}
#endif

TEST(StateLoadFailure, MissingFileIsTheFirstStart) {
  TempDir dir;
  std::ostringstream warnings;
  // Neither the file nor its folder exists; that gives the defaults in silence, unlike an
  // unreadable file, which is reported.
  EXPECT_EQ(load_state(dir / "config/state.json", warnings), AppState{});
  EXPECT_EQ(warnings.str(), "");
}

TEST(StateLoadFailure, RejectsAFolderInTheFilesPlace) {
  TempDir dir;
  const fs::path folder = dir.mkdir("folder/state.json");
  // Reading a folder as a file: the system's own refusal.
#ifdef _WIN32
  const std::string kFolderReadCause = os_error_text(5);  // ERROR_ACCESS_DENIED
#else
  const std::string kFolderReadCause = "Is a directory (os error 21)";
#endif
  std::ostringstream warnings;
  try {
    load_state(folder, warnings);
    // Reached only if no exception was thrown. ADD_FAILURE records the failure without throwing,
    // so the handler below cannot swallow it.
    ADD_FAILURE() << "no error for " << folder;
  } catch (const StateFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "read state file " + folder.string() + ": " + kFolderReadCause);
  }
  // A folder is not moved aside like an unreadable file: it stays where it was, and the caller
  // gets an exception instead of defaults and a warning.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(warnings.str(), "");
}

TEST(StateSaveFailure, ReportsTheStepAndKeepsTheOldFile) {
  TempDir dir;
  // The state file's name is taken by a folder that is not empty: the rename must fail.
  const fs::path blocked = dir.mkdir("locked/state.json");
  dir.write("locked/state.json/keep", "");
  try {
    save_state(blocked, AppState{});
    ADD_FAILURE() << "rename over a folder succeeded";
  } catch (const StateFileError& e) {
    const fs::path tmp = dir / "locked/state.json.tmp";
    // Only the start of the message is compared, because the system's own cause follows and may
    // differ between platforms.
    EXPECT_EQ(
        std::string(e.what()).rfind("rename " + tmp.string() + " -> " + blocked.string() + ": ", 0),
        0u)
        << e.what();
  }
  EXPECT_TRUE(fs::is_directory(blocked));

  // "plain" is a regular file, so the folder config cannot be created below it and the save fails
  // at its first step, before there is any temporary file to rename.
  const fs::path under_file = dir.write("plain", "") / "config" / "state.json";
  try {
    save_state(under_file, AppState{});
    ADD_FAILURE() << "saved below a file";
  } catch (const StateFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "ensure parent dir " + under_file.parent_path().string() + ": ", 0),
              0u)
        << e.what();
  }

  AppState bad;
  bad.theme = "\xFF";
  const fs::path file = dir / "ok/state.json";
  // Puts a good file in place first. The byte 0xFF cannot occur in UTF-8, so the second save fails
  // while building the text, and the comparison at the end shows that the good file was left
  // alone.
  save_state(file, AppState{});
  try {
    save_state(file, bad);
    ADD_FAILURE() << "invalid UTF-8 serialized";
  } catch (const StateFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("serialize state: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(read_file(file), kDefaultFile);
}

// Gives each test a fresh temporary folder and command harness. SetUp only sets the paths and
// creates nothing, so a test can tell from the config folder whether a command wrote to disk.
class StateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    h.paths.config_dir = dir.path() / "config";
    h.paths.state_file = h.paths.config_dir / "state.json";
  }
  Json call(const std::string& name, const Json& args) { return h.call(name, args); }
  TempDir dir;
  testing::CommandHarness h;
};

TEST_F(StateCommands, SaveThenLoadRoundTripsAndDropsUnknownKeys) {
  // With no file saved yet the command answers with the defaults. Comparing the dumped text, not
  // the parsed value, also checks the key order and that 256.0 keeps its fraction.
  EXPECT_EQ(call("state_load", Json::object()).dump(),
            R"({"folder_path":null,"open_tabs":[],"active_tab_path":null,"theme":"light",)"
            R"("view_mode":"split","single_tab_mode":false,"sidebar_width":256.0,)"
            R"("split_ratio":0.5,"export_background":"theme","window":null})");
  // Leaves out active_tab_path, theme and other fields, which must come back as defaults, and
  // gives the sidebar width as the integer 300, which must be stored as 300.0.
  const Json state = Json::parse(
      R"({"future":true,"folder_path":"/ws","open_tabs":[{"path":"/ws/a.c4","name":"a"}],)"
      R"("sidebar_width":300,"export_background":"white",)"
      R"("window":{"x":-5,"y":0,"width":800,"height":600}})");
  EXPECT_TRUE(call("state_save", Json{{"state", state}}).is_null());
  const std::string text = read_file(h.paths.state_file);
  EXPECT_EQ(text.find("future"), std::string::npos);
  EXPECT_NE(text.find("\"sidebar_width\": 300.0,"), std::string::npos);
  // Passing null instead of an object works for a command that needs no arguments. The reply
  // carries the preview and maximized flags that the saved input lacked, both false.
  EXPECT_EQ(call("state_load", nullptr).dump(),
            R"({"folder_path":"/ws","open_tabs":[{"path":"/ws/a.c4","name":"a","preview":false}],)"
            R"("active_tab_path":null,"theme":"light","view_mode":"split","single_tab_mode":false,)"
            R"("sidebar_width":300.0,"split_ratio":0.5,"export_background":"white",)"
            R"("window":{"x":-5,"y":0,"width":800,"height":600,"maximized":false}})");
}

TEST_F(StateCommands, SaveRecreatesADeletedConfigFolder) {
  call("state_save", Json{{"state", Json::object()}});
  // Removes the folder between two saves of the same session, so the second save has to create it
  // again and cannot rely on the first having done so.
  fs::remove_all(h.paths.config_dir);
  call("state_save", Json{{"state", Json{{"theme", "dark"}}}});
  EXPECT_EQ(call("state_load", Json::object())["theme"], "dark");
}

TEST_F(StateCommands, RefusesWrongTypesBeforeWriting) {
  // The command is stricter than loading a file: a window x of 1.5 is rounded when read from disk
  // but refused here, and one bad field rejects the whole state instead of falling back to its
  // default. The last entry is a JSON string where an object is needed.
  const char* bad_states[] = {
      R"({"window":{"x":1.5,"y":0,"width":1,"height":1}})",
      R"({"window":{"x":0,"y":0,"width":-1,"height":1}})",
      R"({"theme":7})",
      R"({"open_tabs":[{"path":"/a.c4"}]})",
      R"({"sidebar_width":"wide"})",
      R"({"export_background":null})",
      R"("state")",
  };
  for (const char* bad : bad_states) {
    try {
      call("state_save", Json{{"state", Json::parse(bad)}});
      ADD_FAILURE() << "accepted " << bad;
    } catch (const CommandError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("invalid args `state` for command `state_save`: ", 0),
                0u)
          << e.what();
    }
  }
  // Leaving out the state argument altogether is refused too, not taken as a request to save the
  // defaults.
  EXPECT_THROW(call("state_save", Json::object()), CommandError);
  // The folder is created as part of a save, so its absence proves that the refusals came before
  // any step of writing.
  EXPECT_FALSE(fs::exists(h.paths.config_dir));
}

}  // namespace
}  // namespace orvo
