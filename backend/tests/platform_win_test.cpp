// The Windows seams beyond the files and the watcher: the git process runner, the console and
// the search's lower-casing without ICU.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "git/git_error.h"
#include "git/process.h"
#include "search/unicode_text.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace orvo {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

std::string self_path() {
  std::wstring exe(MAX_PATH, L'\0');
  exe.resize(::GetModuleFileNameW(nullptr, exe.data(), MAX_PATH));
  return narrow(exe);
}

TEST(WindowsProcess, PassesEveryArgumentWhole) {
  const std::vector<std::string> args = {
      "--orvo-child=echo", "plain",      "two words",       "",
      "quote\"inside",     "trailing\\", "back\\\\\"slash", "Ω-δ"};
  ProcessOptions options;
  options.timeout = 30s;
  const ProcessResult run = run_process(self_path(), args, options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 3);
  std::string expected;
  for (std::size_t i = 1; i < args.size(); ++i) expected += args[i] + "\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "err");
}

TEST(WindowsProcess, TheTimeOutEndsTheWholeTree) {
  const TempDir dir;
  const std::string pid_file = narrow((dir.path() / L"grandchild.pid").native());
  ProcessOptions options;
  options.timeout = 3s;
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult run = run_process(self_path(), {"--orvo-child=tree", pid_file}, options);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.exit_status, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  std::ifstream in(dir.path() / L"grandchild.pid");
  DWORD pid = 0;
  ASSERT_TRUE(in >> pid) << "the child did not start its own child";
  const HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (grandchild != nullptr) {  // gone already when it cannot be opened
    EXPECT_EQ(::WaitForSingleObject(grandchild, 5000), WAIT_OBJECT_0);
    ::CloseHandle(grandchild);
  }
}

// git started from within a job (a build service, a terminal that groups its processes) is
// still bounded by its time-out: it runs in a job of its own, nested or broken away, or it is
// refused with a clear error; it never runs unbounded, where the time-out could not end it.
TEST(WindowsProcess, AChildStartedFromInsideAJobIsStillBoundedByItsTimeOut) {
  ProcessOptions options;
  options.timeout = 30s;
  const ProcessResult run = run_process(self_path(), {"--orvo-child=nested"}, options);
  ASSERT_FALSE(run.timed_out) << "the inner time-out did not end its child";
  EXPECT_TRUE(run.out.starts_with("timed out") || run.out.starts_with("error: cannot put "))
      << run.out;
}

// The console belongs to the shell that started orvo: its code page comes back when orvo ends.
TEST(WindowsConsole, TheOutputCodePageIsUtf8WhileRunningAndRestoredAtTheEnd) {
  if (::GetConsoleOutputCP() == 0 && ::AllocConsole() == 0) GTEST_SKIP() << "no console here";
  const UINT before = ::GetConsoleOutputCP();
  ASSERT_NE(::SetConsoleOutputCP(850), 0);
  const TempDir dir;
  const std::wstring seen = (dir.path() / L"cp.txt").native();
  std::wstring line = L"\"" + wide(self_path()) + L"\" --orvo-child=console \"" + seen + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_NE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process),
            0);
  ::WaitForSingleObject(process.hProcess, 30000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  std::ifstream in{std::filesystem::path(seen)};
  UINT during = 0;
  in >> during;
  EXPECT_EQ(during, CP_UTF8);
  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
  ::SetConsoleOutputCP(before);
}

// A program named without a folder comes from PATH, never from the current folder, where a
// workspace could hold a planted git.exe.
TEST(WindowsProcess, AProgramIsTakenFromPathNotFromTheCurrentFolder) {
  const TempDir dir;
  const std::wstring planted = (dir.path() / L"orvo-planted.exe").native();
  ASSERT_NE(::CopyFileW(wide(self_path()).c_str(), planted.c_str(), TRUE), 0);
  std::wstring old_cwd(MAX_PATH, L'\0');
  old_cwd.resize(::GetCurrentDirectoryW(MAX_PATH, old_cwd.data()));
  std::wstring old_path(32767, L'\0');
  old_path.resize(::GetEnvironmentVariableW(L"PATH", old_path.data(), 32767));
  ASSERT_NE(::SetCurrentDirectoryW(dir.path().c_str()), 0);
  ProcessOptions options;
  options.timeout = 30s;
  EXPECT_THROW(run_process("orvo-planted", {"--orvo-child=echo", "x"}, options), GitError);
  ::SetEnvironmentVariableW(L"PATH", (dir.path().native() + L";" + old_path).c_str());
  try {
    const ProcessResult run = run_process("orvo-planted", {"--orvo-child=echo", "x"}, options);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "x\n");
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not found on PATH: " << e.what();
  }
  ::SetEnvironmentVariableW(L"PATH", old_path.c_str());
  ::SetCurrentDirectoryW(old_cwd.c_str());
}

// Git hands PATH on to what it runs (ssh, credential helpers, hooks): its children get only
// the absolute folders, so that none of them is taken from the workspace either.
TEST(WindowsProcess, AChildGetsOnlyTheAbsoluteFoldersOfPath) {
  const TempDir dir;
  const std::string tools = narrow((dir.path() / L"tools").native());
  const std::string share = "\\\\server\\share\\bin";
  std::wstring old_path(32767, L'\0');
  old_path.resize(::GetEnvironmentVariableW(L"PATH", old_path.data(), 32767));
  struct Case {
    std::string path;
    std::string child;  // the child's PATH
  } const cases[] = {
      {".;;bin;..\\up;\"" + tools + "\";C:relative;" + share, tools + ";" + share},
      {tools + "/;.", tools + "/"},
      {".;bin", ""},  // none left: no PATH at all, never an empty one
  };
  ProcessOptions options;
  options.timeout = 30s;
  for (const Case& c : cases) {
    ::SetEnvironmentVariableW(L"PATH", wide(c.path).c_str());
    const ProcessResult run = run_process(self_path(), {"--orvo-child=env", "PATH"}, options);
    EXPECT_EQ(run.out, c.child) << c.path;
  }
  ::SetEnvironmentVariableW(L"PATH", old_path.c_str());
}

// A workspace deeper than 260 characters: CreateProcessW takes no such working folder, so the
// child starts in a short one (git is told the workspace with -C).
TEST(WindowsProcess, RunsWithAWorkingFolderBeyond260Characters) {
  const TempDir dir;
  std::wstring deep = L"\\\\?\\" + dir.path().native();
  for (int i = 0; i < 8; ++i) {
    deep += L"\\segment-" + std::to_wstring(i) + L"-abcdefghijklmnopqrstuvwxyz";
    ASSERT_NE(::CreateDirectoryW(deep.c_str(), nullptr), 0);
  }
  ProcessOptions options;
  options.timeout = 30s;
  options.cwd = narrow(deep.substr(4));
  ASSERT_GT(options.cwd.size(), 260u);
  try {
    const ProcessResult run = run_process(self_path(), {"--orvo-child=echo", "deep"}, options);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "deep\n");
  } catch (const std::exception& e) {
    ADD_FAILURE() << "did not start: " << e.what();
  }
}

TEST(WindowsProcess, AProgramThatIsNotThereIsAnIoError) {
  ProcessOptions options;
  options.timeout = 5s;
  EXPECT_THROW(run_process("orvo-no-such-program", {}, options), std::exception);
}

// The tables come from the Linux build's ICU; these are ICU's answers.
TEST(WindowsLowerCase, MatchesIcusFullMappingWithTheFinalSigma) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"ABC", "abc"},
      {"ÀÉÎ Ünï", "àéî ünï"},
      {"ΟΔΟΣ", "οδος"},  // final sigma at the end of a word
      {"ΟΔΟΣ ΟΔΟΣ.", "οδος οδος."},
      {"ΣΑ", "σα"},              // a sigma that starts a word is no final one
      {"Σ", "σ"},                // nor one that stands alone
      {"ΑΣ'Α", "ασ'α"},          // case-ignorable characters are looked through
      {"İstanbul", "i̇stanbul"},  // U+0130 lowers to two characters
      {"ДОКУМЕНТ Ωμέγα", "документ ωμέγα"},
      {"𐐀𐐁", "𐐨𐐩"},  // outside the basic plane
      {"日本語", "日本語"},
  };
  for (const Case& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orvo
