// The file commands through the command table, against real files in temp folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/paths.h"
#include "commands/command_table.h"
#include "fs/file_ops.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "watcher/watcher_state.h"

namespace orvo {
namespace {

namespace fs = std::filesystem;

// Runs file commands by name through the standard command table, on real files in a temp folder,
// and compares the JSON value or the exact error text. The fixture builds a fresh context for each
// call, and its two helpers state the outcome a test expects: one records a failure when the call
// resolves, the other when it rejects. Refused arguments are checked as a table of cases, while
// the temp sibling's name and the time conversion are tested by direct calls. Files are read back
// in binary, so line endings count; one that cannot be opened reads as empty text.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FileCommands : public ::testing::Test {
 protected:
  // The callback handed to the context ignores its arguments, so nothing a command reports through
  // it is checked by these tests.
  CommandResult call(const std::string& name, const Json& args) {
    CommandContext ctx{paths_, watcher_, [](const std::string&, const Json&) {}};
    return table_.call(name, args, ctx);
  }
  // The text a call rejected with; fails the test when it resolved.
  std::string error_of(const std::string& name, const Json& args) {
    const CommandResult r = call(name, args);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not compile in
    // a function that returns a string. After a failure the helper still returns, and the caller's
    // comparison runs too.
    EXPECT_FALSE(r.ok) << name << " resolved with " << r.value.dump();
    return r.error;
  }
  // Returns the value even after recording a failure. A caller that drops the result still checks
  // that the command succeeded.
  Json value_of(const std::string& name, const Json& args) {
    const CommandResult r = call(name, args);
    EXPECT_TRUE(r.ok) << name << " rejected: " << r.error;
    return r.value;
  }

  // gtest builds a new fixture object for each test, so tests can reuse names such as a.c4 without
  // meeting each other's files.
  testing::TempDir dir;

 private:
  AppPaths paths_;
  WatcherState watcher_;
  CommandTable table_ = CommandTable::standard();
};

TEST_F(FileCommands, ReadKeepsBytesAndRejectsWhatIsNotUtf8) {
  const std::string bom = dir.write("bom.c4", "\xEF\xBB\xBFtitle A\r\nx").string();
  const Json read = value_of("file_read", {{"path", bom}});
  // The expected time comes from file_stat, so both commands must report the same value for an
  // untouched file. The byte order mark and the CRLF must come back unchanged.
  EXPECT_EQ(read.dump(), Json({{"content", "\xEF\xBB\xBFtitle A\r\nx"},
                               {"mtime_ms", value_of("file_stat", {{"path", bom}})}})
                             .dump());

  // 0xE9 opens a three-byte UTF-8 sequence, but the text ends right after it. The whole read is
  // refused; no replacement character is put in.
  const std::string latin1 = dir.write("latin1.c4", "caf\xE9").string();
  EXPECT_EQ(error_of("file_read", {{"path", latin1}}),
            "io error reading " + latin1 + ": stream did not contain valid UTF-8");
  EXPECT_EQ(error_of("file_read", {{"path", dir.str()}}),
            "io error reading " + dir.str() + ": Is a directory (os error 21)");
  EXPECT_EQ(error_of("file_read", {{"path", "/no/such"}}),
            "io error reading /no/such: No such file or directory (os error 2)");
}

TEST_F(FileCommands, BackslashesAreSeparators) {
  dir.write("sub/a.c4", "x");
  // A backslash is an ordinary character in a POSIX file name. Without the conversion this text
  // would name a single missing entry next to the temp folder, not a file inside it.
  const std::string windows_style = dir.str() + "\\sub\\a.c4";
  EXPECT_EQ(value_of("file_read", {{"path", windows_style}})["content"], "x");
}

TEST_F(FileCommands, WriteReplacesThroughTheTempSiblingAndReportsTheStatTime) {
  const std::string target = dir.write("notes.txt", "old").string();
  // The temp name replaces the extension, so notes.txt is written through notes.c4.tmp. A leftover
  // with that name must neither block the write nor survive it.
  dir.write("notes.c4.tmp", "stale temp from an earlier failure");
  const Json written =
      value_of("file_write", {{"path", target}, {"content", "\xEF\xBB\xBFnew\r\n"}});
  EXPECT_EQ(slurp(target), "\xEF\xBB\xBFnew\r\n");
  EXPECT_FALSE(fs::exists(dir / "notes.c4.tmp"));
  // The write answers with the modification time of the finished file, the same number a later
  // stat gives.
  EXPECT_EQ(written, value_of("file_stat", {{"path", target}}));
}

TEST_F(FileCommands, FailedWriteLeavesTheTargetAlone) {
  // No folder: the temp sibling cannot be created, and it is the path named.
  const std::string missing = dir.str() + "/x/a.c4";
  EXPECT_EQ(
      error_of("file_write", {{"path", missing}, {"content", "x"}}),
      "io error reading " + dir.str() + "/x/a.c4.tmp: No such file or directory (os error 2)");
  // Unlike file_create and file_write_binary, file_write does not make missing parent folders.
  EXPECT_FALSE(fs::exists(dir / "x"));

  // The rename fails onto a non-empty folder: the target is named and keeps its content.
  dir.write("busy.c4/inside.c4", "keep");
  const std::string busy = dir.str() + "/busy.c4";
  EXPECT_EQ(error_of("file_write", {{"path", busy}, {"content", "x"}}),
            "io error reading " + busy + ": Is a directory (os error 21)");
  EXPECT_EQ(slurp(dir / "busy.c4/inside.c4"), "keep");
}

TEST_F(FileCommands, StatFollowsFoldersAndAnswersNullForMissingPaths) {
  EXPECT_TRUE(value_of("file_stat", {{"path", dir.str()}}).is_number_integer());
  // A missing path is an answer here, null, and not a rejection, so a caller can ask whether a
  // file exists without handling an error.
  EXPECT_TRUE(value_of("file_stat", {{"path", dir.str() + "/missing.c4"}}).is_null());
}

TEST_F(FileCommands, CreateMakesMissingFoldersAndRefusesExistingNames) {
  const std::string nested = dir.str() + "/new/sub/a.c4";
  EXPECT_TRUE(value_of("file_create", {{"path", nested}}).is_null());
  EXPECT_EQ(fs::file_size(nested), 0u);
  EXPECT_EQ(error_of("file_create", {{"path", nested}}), "file already exists: " + nested);

  const std::string folder = dir.str() + "/new";
  // Files and folders share one set of names: an existing folder blocks a new file too.
  // folder_create also refuses a folder that is already there, where
  // std::filesystem::create_directories would quietly accept it.
  EXPECT_EQ(error_of("file_create", {{"path", folder}}), "file already exists: " + folder);
  EXPECT_EQ(error_of("folder_create", {{"path", folder}}), "file already exists: " + folder);
  EXPECT_TRUE(value_of("folder_create", {{"path", dir.str() + "/a/b/c"}}).is_null());
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
}

TEST_F(FileCommands, WriteBinaryCreatesParentsAndReplaces) {
  const std::string png = dir.str() + "/out/diagram.png";
  EXPECT_TRUE(
      value_of("file_write_binary", {{"path", png}, {"data", Json::array({137, 80, 0, 255})}})
          .is_null());
  // The length is passed because the third byte is zero and would end a C string early. 137 is
  // \x89, 80 is P and 255 is \xFF.
  EXPECT_EQ(slurp(png), std::string("\x89P\0\xFF", 4));
  // An empty list is valid data and cuts the existing file to zero bytes.
  value_of("file_write_binary", {{"path", png}, {"data", Json::array()}});
  EXPECT_EQ(fs::file_size(png), 0u);
  // The window passes the bytes of an export as they are rather than as a list of numbers.
  value_of("file_write_binary", {{"path", png}, {"data", Json::binary({0, 10, 255})}});
  EXPECT_EQ(slurp(png), std::string("\0\n\xFF", 3));
}

TEST_F(FileCommands, DeleteRemovesSubtreesAndLinksButNeverLinkTargets) {
  dir.write("tree/a/b.c4", "x");
  dir.write("outside/keep.c4", "keep");
  // One link lies inside a folder to be deleted, the other is itself the path to delete. Following
  // either of them would take outside/keep.c4 along.
  fs::create_directory_symlink(dir / "outside", dir / "tree/a/link");
  fs::create_directory_symlink(dir / "outside", dir / "toplink");

  value_of("path_delete", {{"path", dir.str() + "/toplink"}});
  // symlink_status looks at the link itself. Plain fs::exists on the path would follow it and
  // answer for the folder behind it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "toplink")));
  value_of("path_delete", {{"path", dir.str() + "/tree"}});
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_EQ(slurp(dir / "outside/keep.c4"), "keep");

  // Deleting what is already gone is an error, not a silent success.
  EXPECT_EQ(error_of("path_delete", {{"path", dir.str() + "/tree"}}),
            "io error reading " + dir.str() + "/tree: No such file or directory (os error 2)");
}

TEST_F(FileCommands, RenameRefusesExistingTargetsAndCreatesMissingFolders) {
  const std::string a = dir.write("a.c4", "a").string();
  const std::string b = dir.write("b.c4", "b").string();
  // POSIX rename replaces an existing file without asking, so the command has to refuse by other
  // means. The next line checks that b kept its content.
  EXPECT_EQ(error_of("path_rename", {{"from", a}, {"to", b}}), "file already exists: " + b);
  EXPECT_EQ(slurp(b), "b");

  const std::string moved = dir.str() + "/deeper/still/a.c4";
  value_of("path_rename", {{"from", a}, {"to", moved}});
  EXPECT_EQ(slurp(moved), "a");
  // The first rename moved the file away, so the source is now missing and is the path named.
  EXPECT_EQ(error_of("path_rename", {{"from", a}, {"to", dir.str() + "/c.c4"}}),
            "io error reading " + a + ": No such file or directory (os error 2)");
}

// One refused call: the command, its arguments as JSON text in which OUT stands for a path in the
// test's temp folder, and the exact error expected.
struct Refusal {
  const char* command;
  const char* args;  // JSON
  const char* text;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from FileCommands.
class ArgumentRefusals : public FileCommands, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ArgumentRefusals, StopTheCallBeforeItActs) {
  const Refusal& r = GetParam();
  const std::string out = dir.str() + "/out.bin";
  std::string args = r.args;
  // Each search starts again from the front, so the loop ends only when the temp path itself
  // contains no OUT. The path enters the JSON text unescaped and must hold no quotes or
  // backslashes.
  for (size_t at; (at = args.find("OUT")) != std::string::npos;) args.replace(at, 3, out);
  EXPECT_EQ(error_of(r.command, Json::parse(args)), r.text);
  // The arguments must be read completely before the file is opened: in [1,256] the first byte is
  // fine, and writing while reading would leave a one-byte file.
  EXPECT_FALSE(fs::exists(out)) << "a refused call wrote its file";
}

// 256 and -1 lie just outside the range 0 to 255 of a byte. A missing key and a null value are
// told apart: the first is a missing required key, the second an invalid type.
INSTANTIATE_TEST_SUITE_P(
    FileCommands, ArgumentRefusals,
    ::testing::Values(
        Refusal{
            "file_write_binary", R"({"path":"OUT","data":[1,256]})",
            "invalid args `data` for command `file_write_binary`: invalid value: integer `256`, "
            "expected u8"},
        Refusal{"file_write_binary", R"({"path":"OUT","data":[-1]})",
                "invalid args `data` for command `file_write_binary`: invalid value: integer `-1`, "
                "expected u8"},
        Refusal{"file_write_binary", R"({"path":"OUT","data":[1.5]})",
                "invalid args `data` for command `file_write_binary`: invalid type: floating point "
                "`1.5`, expected u8"},
        Refusal{
            "file_write_binary", R"({"path":"OUT","data":"abc"})",
            "invalid args `data` for command `file_write_binary`: invalid type: string \"abc\", "
            "expected a sequence"},
        Refusal{"file_write_binary", R"({"data":[1]})",
                "invalid args `path` for command `file_write_binary`: command file_write_binary "
                "missing required key path"},
        Refusal{"file_write", R"({"path":"OUT","content":7})",
                "invalid args `content` for command `file_write`: invalid type: integer `7`, "
                "expected a string"},
        Refusal{
            "path_rename", R"({"from":"OUT","to":null})",
            "invalid args `to` for command `path_rename`: invalid type: null, expected a string"},
        Refusal{
            "file_read", R"({})",
            "invalid args `path` for command `file_read`: command file_read missing required key "
            "path"}));

TEST_F(FileCommands, UnknownNamesAreRefused) {
  EXPECT_EQ(error_of("file_explode", Json::object()), "command file_explode not found");
}

// A case with two fields takes the document extension; only the state file's case names another.
// The paths are std::string because the long ones are built at run time.
struct TempSiblingCase {
  std::string path;
  std::string temp;
  std::string_view extension = kDocumentTempExtension;
};

class TempSibling : public ::testing::TestWithParam<TempSiblingCase> {};

TEST_P(TempSibling, ReplacesTheExtensionOrAppendsOneAndFitsTheNameLimit) {
  EXPECT_EQ(temp_sibling(GetParam().path, GetParam().extension), GetParam().temp);
}

// Counts units, not bytes: 125 times "é" gives 250 bytes.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// Only the last extension of the file name counts: a leading dot as in .profile starts no
// extension, nor does a dot in a folder name. The limit is 255 bytes, and ".c4.tmp" takes 7, which
// leaves 248 for the stem. In the last case "x" and 123 "é" make 247 bytes; one more would reach
// 249, so the cut falls at 247.
INSTANTIATE_TEST_SUITE_P(
    FileCommands, TempSibling,
    ::testing::Values(
        TempSiblingCase{"/w/api.c4", "/w/api.c4.tmp"},
        TempSiblingCase{"/w/notes.txt", "/w/notes.c4.tmp"},
        TempSiblingCase{"/w/README", "/w/README.c4.tmp"},
        TempSiblingCase{"/w/.profile", "/w/.profile.c4.tmp"},
        TempSiblingCase{"/w.d/README", "/w.d/README.c4.tmp"},
        TempSiblingCase{"/w/a.b.c4", "/w/a.b.c4.tmp"},
        TempSiblingCase{"/c/state.json", "/c/state.json.tmp", kStateTempExtension},
        // Names of 252 to 255 bytes: the stem is cut to what leaves room for ".c4.tmp".
        TempSiblingCase{"/w/" + repeat("x", 248) + ".c4", "/w/" + repeat("x", 248) + ".c4.tmp"},
        TempSiblingCase{"/w/" + repeat("x", 249) + ".c4", "/w/" + repeat("x", 248) + ".c4.tmp"},
        TempSiblingCase{"/w/" + repeat("x", 252) + ".c4", "/w/" + repeat("x", 248) + ".c4.tmp"},
        TempSiblingCase{"/w/" + repeat("x", 255), "/w/" + repeat("x", 248) + ".c4.tmp"},
        // ... never inside a character: "é" is two bytes.
        TempSiblingCase{"/w/x" + repeat("é", 125) + ".c4", "/w/x" + repeat("é", 123) + ".c4.tmp"}));

// The arguments are seconds and nanoseconds, and the nanoseconds count forward even before 1970:
// -2 s and 500,000,000 ns make -1.5 s.
TEST(ModificationTime, TruncatesTowardZero) {
  EXPECT_EQ(mtime_ms_of({1, 999'999}), 1000);
  EXPECT_EQ(mtime_ms_of({0, 999'999'999}), 999);
  EXPECT_EQ(mtime_ms_of({-2, 500'000'000}), -1500);  // 1.5 s before 1970
  // This is -999.000001 ms. Cutting toward zero gives -999, while rounding down would give -1000.
  EXPECT_EQ(mtime_ms_of({-1, 999'999}), -999);
}

}  // namespace
}  // namespace orvo
