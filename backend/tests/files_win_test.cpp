// The Windows file services: the path forms a user may give (drive letters with either
// separator, the long-path prefix, UNC), names that only the wide-character APIs can open,
// replacing a file another program holds open, modification times and the portable folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/paths.h"
#include "fs/file_ops.h"
#include "fs/folder_scan.h"
#include "fs/fs_error.h"
#include "search/files_search.h"
#include "support/files_win.h"
#include "support/path_text.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace orvo {
namespace {

using testing::TempDir;

// Calls the Windows file functions directly, not through the command table, on real files in temp
// folders. One shared helper takes a folder through create, write, read, stat, scan, search,
// rename and delete; the drive letter and UNC tests differ in how they spell that folder. The
// other tests cover the path form passed to the system, long paths, error texts, Unicode names,
// files held open by another handle, time conversion and the portable folders. Paths stay narrow
// strings here and are widened for direct Win32 calls, which set up a situation or check a result
// independently.
std::string text_of(const std::filesystem::path& path) { return narrow(path.native()); }

// Changing single bytes is harmless to UTF-8 text, because the byte of a slash never occurs inside
// a longer character.
std::string backslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// "C:\x\y" as the administrative share of its drive: "\\localhost\C$\x\y".
std::string unc_of(const std::string& drive_path) {
  // Needs a path that starts with a drive letter and a colon. substr(2) skips those two and keeps
  // the separator after them.
  return "\\\\localhost\\" + drive_path.substr(0, 1) + "$" + backslashes(drive_path.substr(2));
}

// The label also becomes a folder name in the test below, so labels must be distinct and valid as
// file names. A plain function pointer is enough because the lambdas capture nothing.
struct PathForm {
  const char* label;
  std::string (*spell)(const std::string& drive_path);
};

// The prefix form turns slashes into backslashes first, since Windows does not translate forward
// slashes behind \\?\.
const PathForm kPathForms[] = {
    {"backslashes", [](const std::string& p) { return backslashes(p); }},
    {"forward slashes", [](const std::string& p) { return forward_slashes(p); }},
    {"long-path prefix", [](const std::string& p) { return "\\\\?\\" + backslashes(p); }},
};

// The folder must exist and be empty, because exactly one entry and one search hit are expected;
// it is empty again at the end. A failed ASSERT leaves only this helper, and the calling test goes
// on.
void expect_round_trip(const std::string& folder, const std::string& label) {
  SCOPED_TRACE(label + ": " + folder);
  // Joined with a backslash whatever the folder's own form, and with a forward slash for the
  // renamed file below, so mixed separators are covered too.
  const std::string file = folder + "\\api.c4";
  file_create(file);
  const std::int64_t written = file_write(file, "title API\n");
  EXPECT_EQ(file_read(file).content, "title API\n");
  EXPECT_EQ(file_read(file).mtime_ms, written);
  // file_stat returns an optional, which equals the number only when it holds one. The write, the
  // read and the stat must all agree on the time.
  EXPECT_EQ(file_stat(file), written);

  const FolderScanResult scan = folder_scan(folder);
  // Scan and search answer with forward slashes, whichever form the caller used.
  EXPECT_EQ(scan.root, forward_slashes(folder));
  ASSERT_EQ(scan.tree.children.size(), 1u);
  EXPECT_EQ(scan.tree.children[0].absolute_path, forward_slashes(folder) + "/api.c4");

  const std::vector<SearchHit> hits = files_search(folder, "api", false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].path, forward_slashes(folder) + "/api.c4");
  EXPECT_EQ(hits[0].relative_path, "api.c4");

  path_rename(file, folder + "/renamed.c4");
  EXPECT_FALSE(file_stat(file).has_value());
  path_delete(folder + "/renamed.c4");
  EXPECT_FALSE(file_stat(folder + "/renamed.c4").has_value());
}

TEST(WindowsPaths, EveryDriveLetterFormServesTheFileCommands) {
  const TempDir dir;
  for (const PathForm& form : kPathForms) {
    // Each form works in a subfolder of its own, so the helper finds an empty folder each time.
    const std::string folder = form.spell(text_of(dir.path())) + "\\" + form.label;
    folder_create(folder);
    expect_round_trip(folder, form.label);
  }
}

// What the wide-character APIs receive for each form a path may come in.
TEST(WindowsPaths, EveryFormReachesTheSystemAsOneLongPath) {
  // Each row pairs a given path with the exact text for the wide APIs. For UNC paths the two
  // leading separators give way to the prefix \\?\UNC\, so //server/share becomes
  // \\?\UNC\server\share. A path that already has the prefix does not get a second one.
  struct Case {
    const char* given;
    const wchar_t* passed;
  } const cases[] = {
      {"C:\\ws\\a.c4", L"\\\\?\\C:\\ws\\a.c4"},
      {"C:/ws/a.c4", L"\\\\?\\C:\\ws\\a.c4"},
      {"C:/ws/./sub/../a.c4", L"\\\\?\\C:\\ws\\a.c4"},  // the prefix keeps "..": resolved first
      {"\\\\server\\share\\ws\\a.c4", L"\\\\?\\UNC\\server\\share\\ws\\a.c4"},
      {"//server/share/ws/a.c4", L"\\\\?\\UNC\\server\\share\\ws\\a.c4"},
      {"\\\\?\\C:\\ws\\a.c4", L"\\\\?\\C:\\ws\\a.c4"},
      {"C:/ws/ünï-日本.c4", L"\\\\?\\C:\\ws\\\u00fcn\u00ef-\u65e5\u672c.c4"},
  };
  for (const Case& c : cases) EXPECT_EQ(wide_path(c.given), c.passed) << c.given;
}

TEST(WindowsPaths, PathsBeyondMaxPathWork) {
  const TempDir dir;
  // Each step adds 41 characters until the path passes 300, well over the 260 of MAX_PATH. The
  // single names stay at 40, because the limit on one name still applies to long paths.
  std::string folder = text_of(dir.path());
  while (folder.size() < 300) folder += "\\" + std::string(40, 'd');
  folder_create(folder);
  const std::string file = folder + "/deep.c4";
  file_write(file, "title Deep\n");
  EXPECT_EQ(file_read(file).content, "title Deep\n");
  // The search starts at the short temp path, so its own walk down the folders has to get past the
  // limit.
  EXPECT_EQ(files_search(text_of(dir.path()), "deep", false).size(), 1u);
  // Names the topmost of the nested folders, so the delete must work through the whole chain below
  // it.
  path_delete(text_of(dir.path()) + "\\" + std::string(40, 'd'));
  EXPECT_FALSE(file_stat(file).has_value());
}

TEST(WindowsPaths, UncPathsServeTheFileCommands) {
  const TempDir dir;
  const std::string share = unc_of(text_of(dir.path()));
  // Whether the share can be reached depends on the machine and the account, so the test is
  // skipped, not failed, without it. The probe calls the system directly and does not lean on the
  // functions under test.
  if (::GetFileAttributesW(wide(share).c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no administrative share reachable here: " << share;
  expect_round_trip(share, "UNC");
}

TEST(WindowsPaths, ErrorsNameThePathAsGivenWithTheSystemsMessage) {
  const TempDir dir;
  const std::string missing = forward_slashes(text_of(dir.path())) + "/no/such.c4";
  try {
    file_read(missing);
    FAIL() << "read a missing file";
  } catch (const FsError& e) {
    // rfind with position 0 tests for a prefix. The system's own wording after it varies with the
    // language of Windows, so only the start and the error number are compared.
    EXPECT_EQ(std::string(e.what()).rfind("io error reading " + missing + ": ", 0), 0u) << e.what();
    // Error 3 means the path was not found: the folder "no" is missing already. A file missing
    // from an existing folder would give 2.
    EXPECT_NE(std::string(e.what()).find("(os error 3)"), std::string::npos) << e.what();
  }
  // The temporary sibling is named when the folder is missing, as on every platform.
  EXPECT_THROW(
      {
        try {
          file_write(missing, "x");
        } catch (const FsError& e) {
          EXPECT_EQ(std::string(e.what()).rfind("io error reading " + missing + ".tmp: ", 0), 0u)
              << e.what();
          // Thrown again so that EXPECT_THROW sees it; a write that succeeded would then fail the
          // test as well.
          throw;
        }
      },
      FsError);
}

// Names outside every ANSI code page: the narrow C runtime cannot even open them.
TEST(WindowsNames, OnlyUnicodeApisCanOpenThemAndEveryCommandDoes) {
  const TempDir dir;
  const std::string folder = text_of(dir.path());
  const std::string names[] = {"Ελληνικά", "日本語の図", "Русский-Σ", "ракета-🚀"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string file = folder + "\\" + name + ".c4";
    file_create(file);
    file_write(file, "title " + name + "\n");
    // Asks the system for the name directly. If the functions under test all garbled it in the
    // same way, they would still agree with each other.
    EXPECT_EQ(::GetFileAttributesW(wide(file).c_str()) != INVALID_FILE_ATTRIBUTES, true);
    // Holds while the process uses an ANSI code page other than UTF-8; with UTF-8 as the code page
    // this open would succeed.
    EXPECT_EQ(std::fopen(file.c_str(), "rb"), nullptr);  // the narrow API misreads the name
    EXPECT_EQ(file_read(file).content, "title " + name + "\n");
  }
  const FolderScanResult scan = folder_scan(folder);
  ASSERT_EQ(scan.tree.children.size(), std::size(names));
  std::vector<std::string> listed;
  for (const TreeEntry& e : scan.tree.children) listed.push_back(e.name);
  // Looks each name up, so the test does not depend on the order of the listing; the size check
  // above rules out extra entries.
  for (const std::string& name : names)
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;

  const std::vector<SearchHit> hits = files_search(folder, "日本語の図", true);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].relative_path, "日本語の図.c4");

  const std::string from = folder + "\\" + names[0] + ".c4";
  const std::string to = folder + "\\sub-δ\\" + names[0] + "-2.c4";
  // The target folder does not exist yet, so the rename has to create it, under a Unicode name as
  // well.
  path_rename(from, to);
  EXPECT_EQ(file_read(to).content, "title " + names[0] + "\n");
  path_delete(folder + "\\sub-δ");
  EXPECT_FALSE(file_stat(to).has_value());
}

TEST(WindowsAtomicWrite, AFileAnotherProgramHoldsOpenIsReplacedWholeOrNotAtAll) {
  const TempDir dir;
  const std::string file = text_of(dir.path()) + "\\open.c4";
  file_write(file, "old\n");
  // An editor that reads the file and lets others replace it. Windows 10 replaces it with a
  // POSIX-semantics rename while the handle keeps the old content; a system without that
  // (older Windows, wine) refuses, and then the document must be intact and named.
  const HANDLE reader = ::CreateFileW(wide(file).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  bool replaced = true;
  try {
    file_write(file, "new\n");
  } catch (const FsError& e) {
    replaced = false;
    EXPECT_EQ(std::string(e.what()).rfind("io error reading " + file + ": ", 0), 0u) << e.what();
  }
  char seen[8] = {};
  DWORD n = 0;
  ASSERT_NE(::ReadFile(reader, seen, sizeof seen - 1, &n, nullptr), 0);
  EXPECT_STREQ(seen, "old\n");  // the reader's handle never sees a mix
  ::CloseHandle(reader);
  EXPECT_EQ(file_read(file).content, replaced ? "new\n" : "old\n");
  EXPECT_NO_THROW(file_write(file, "newer\n"));
  EXPECT_EQ(file_read(file).content, "newer\n");
}

TEST(WindowsAtomicWrite, AFileLockedAgainstReplacementKeepsItsContent) {
  const TempDir dir;
  const std::string file = text_of(dir.path()) + "\\locked.c4";
  file_write(file, "old\n");
  // A program that opened the file without letting anyone delete or rename it.
  const HANDLE holder = ::CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  try {
    file_write(file, "new\n");
    // ADD_FAILURE goes on to CloseHandle below. FAIL would return at once and leave the file
    // locked.
    ADD_FAILURE() << "replaced a file held open without delete sharing";
  } catch (const FsError& e) {
    // The rename fails, and its message names the document, not the temporary file.
    EXPECT_EQ(std::string(e.what()).rfind("io error reading " + file + ": ", 0), 0u) << e.what();
  }
  ::CloseHandle(holder);
  EXPECT_EQ(file_read(file).content, "old\n");
  // The next save replaces the temporary file left behind.
  EXPECT_NO_THROW(file_write(file, "new\n"));
  EXPECT_EQ(file_read(file).content, "new\n");
}

// Splits the 64-bit tick count into the two 32-bit halves of a FILETIME. The cast to unsigned
// keeps the shift from copying a sign bit.
FILETIME file_time(std::int64_t ticks_since_1601) {
  return FILETIME{static_cast<DWORD>(ticks_since_1601 & 0xFFFFFFFF),
                  static_cast<DWORD>(static_cast<std::uint64_t>(ticks_since_1601) >> 32)};
}

// A clone's .git/objects holds read-only files only: deleting the folder removes them all,
// as does deleting one read-only file.
TEST(WindowsDelete, ReadOnlyFilesAndFoldersAreDeletedToo) {
  const TempDir dir;
  const std::filesystem::path objects = dir.path() / L"clone" / L".git" / L"objects" / L"ab";
  std::filesystem::create_directories(objects);
  for (const wchar_t* name : {L"cdef01", L"cdef02"}) {
    const std::wstring file = (objects / name).native();
    std::FILE* out = _wfopen(file.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    ASSERT_NE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  }
  ASSERT_NE(::SetFileAttributesW(objects.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  dir.write("single.c4", "x");
  ASSERT_NE(::SetFileAttributesW((dir.path() / L"single.c4").c_str(), FILE_ATTRIBUTE_READONLY), 0);

  path_delete(text_of(dir.path() / L"clone"));
  EXPECT_FALSE(file_stat(text_of(dir.path() / L"clone")).has_value());
  path_delete(text_of(dir.path() / L"single.c4"));
  EXPECT_FALSE(file_stat(text_of(dir.path() / L"single.c4")).has_value());
}

// A save replaces the content and keeps what belongs to the file: its attributes.
TEST(WindowsAtomicWrite, ASaveKeepsTheFilesAttributes) {
  const TempDir dir;
  const std::string file = text_of(dir.path() / L"api.c4");
  file_write(file, "title One\n");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_NE(::SetFileAttributesW(wide(file).c_str(), kept), 0);
  file_write(file, "title Two\n");
  EXPECT_EQ(file_read(file).content, "title Two\n");
  const DWORD attributes = ::GetFileAttributesW(wide(file).c_str());
  EXPECT_EQ(attributes & kept, kept) << std::hex << attributes;
  EXPECT_FALSE(file_stat(text_of(dir.path() / L"api.c4.tmp")).has_value());
}

TEST(WindowsMtime, FileTimesBecomeWholeMillisecondsCutTowardZero) {
  constexpr std::int64_t kEpoch = 116444736000000000;  // 1970 in 100 ns ticks since 1601
  struct Case {
    std::int64_t ticks;
    std::int64_t ms;
  } const cases[] = {
      {kEpoch, 0},          {kEpoch + 9'999, 0},
      {kEpoch + 10'000, 1}, {kEpoch + 19'999'999, 1999},
      {kEpoch - 9'999, 0},  {kEpoch - 15'005'000, -1500},  // 1.5005 s before 1970
  };
  // 10,000 ticks make one millisecond. The last two cases show the direction of the cut: -0.9999
  // ms becomes 0 and -1500.5 ms becomes -1500, where rounding down would give -1 and -1501.
  for (const Case& c : cases) EXPECT_EQ(mtime_ms_of(file_time(c.ticks)), c.ms) << c.ticks;

  const TempDir dir;
  const std::string file = text_of(dir.path()) + "\\timed.c4";
  file_write(file, "x");
  const HANDLE handle = ::CreateFileW(wide(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // 17,000,001,234,567,000 ticks after 1970 are 1,700,000,123,456.7 ms; the 0.7 is dropped in both
  // results below.
  const FILETIME written = file_time(kEpoch + 17'000'001'234'567'000);
  ASSERT_NE(::SetFileTime(handle, nullptr, nullptr, &written), 0);
  ::CloseHandle(handle);
  EXPECT_EQ(file_stat(file), 1'700'000'123'456);
  EXPECT_EQ(file_read(file).mtime_ms, 1'700'000'123'456);
}

TEST(WindowsAppPaths, ThePortableFoldersLieNextToTheExecutable) {
  std::wstring exe(MAX_PATH, L'\0');
  // The call returns the length without the terminator, and resizing to it drops the padding. A
  // path longer than MAX_PATH would come back cut off, and the comparison would fail.
  exe.resize(::GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
  const AppPaths paths = resolve_app_paths();
  EXPECT_EQ(paths.exe_path.native(), exe);
  EXPECT_EQ(paths.exe_dir, std::filesystem::path(exe).parent_path());
  EXPECT_EQ(paths.config_dir, paths.exe_dir / L"config");
  EXPECT_EQ(paths.state_file, paths.exe_dir / L"config" / L"state.json");
  EXPECT_EQ(paths.logs_dir, paths.exe_dir / L"config" / L"logs");
}

}  // namespace
}  // namespace orvo
